// The hand-off to outside applications: the external editor against a small
// program that writes its arguments to a file, and the cataloguing
// application against a fake automation server, registered under the
// catalogue's program id while a test runs, that records every call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/handoff/cumulus_automation.h"
#include "app/shell/handoff/outside_applications.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "clx/ole.h"
#include "testing/fake_automation.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace fs = std::filesystem;

namespace {

// The tests store the editor's path and name and the catalogue file under these setting ids before
// they call the hand-off functions.
constexpr shell::SettingId kOpenExternalName = 1048;
constexpr shell::SettingId kOpenExternalPath = 1049;
constexpr shell::SettingId kDatabaseFile = 1070;

std::string Absolute(const fs::path& path)
{
    // make_preferred turns forward slashes into the platform's backslashes, so these paths compare
    // equal to the backslash-joined strings in the expectations.
    return fs::absolute(path).make_preferred().string();
}

// ---------------------------------------------------------------- the fake catalogue application

struct Catalogue {
    // The test, the server's factory and every FakeObject share this one Catalogue. open lists the
    // catalogues the collection reports, by index.
    std::vector<std::string> open;  // paths of the catalogues it has open
    // When set, each add to a catalog is logged and then refused with DISP_E_EXCEPTION.
    bool failAdd = false;
    // One entry per call, in call order. A test compares the whole vector, so an extra or
    // unexpected call makes it fail.
    std::vector<std::string> log;
    // Counts FakeObjects constructed and not yet destroyed; 0 after a call means every object
    // given out has gone.
    int alive = 0;
};

// One class plays every object of the fake application. kind_ selects which calls it answers
// ("app", "catalogs", "catalog" or "info"), and path_ is the catalogue a catalog or info object
// stands for.
class FakeObject final : public clx::test::CFakeDispatch {
public:
    FakeObject(Catalogue& app, std::string kind, std::string path = {})
        : app_(app), kind_(std::move(kind)), path_(std::move(path))
    {
        ++app_.alive;
    }
    ~FakeObject() override { --app_.alive; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT*) override
    {
        std::vector<VARIANT> args;
        // IDispatch passes arguments last-first in rgvarg. Counting i from cArgs-1 down to 0 puts
        // the first argument at args[0].
        for (UINT i = params->cArgs; i-- > 0;)
            args.push_back(params->rgvarg[i]);
        const auto text = [](const VARIANT& v) {
            // An argument that is not a BSTR, or a null BSTR, is logged as "?".
            return v.vt == VT_BSTR && v.bstrVal ? std::string(clx::BstrToAnsi(v.bstrVal)) : std::string("?");
        };
        // Each object handed out is a new FakeObject of the given kind and path that shares app_,
        // so it counts toward alive.
        const auto give = [&](const char* kind, const std::string& path) {
            auto* child = new FakeObject(app_, kind, path);
            result->vt = VT_DISPATCH;
            result->pdispVal = child;
            return S_OK;
        };
        // Calls are matched on kind_, dispatch id, the property-get flag and the argument count.
        // Anything else falls through to the unknown entry at the end.
        const bool get = (flags & DISPATCH_PROPERTYGET) != 0;
        if (kind_ == "app" && id == 10 && get) {
            app_.log.push_back("GetCatalogs");
            return give("catalogs", {});
        }
        if (kind_ == "app" && id == 15 && args.size() == 2) {
            // The second argument is logged as "" only when it is an empty BSTR, so the log shows
            // whether the caller passed an empty option string.
            const bool emptyOption = args[1].vt == VT_BSTR && ::SysStringLen(args[1].bstrVal) == 0;
            app_.log.push_back("OpenCatalog(" + text(args[0]) + (emptyOption ? ", \"\")" : ", ?)"));
            // The returned catalog carries the opened path, so the adds that follow are logged
            // under that path.
            return give("catalog", text(args[0]));
        }
        if (kind_ == "catalogs" && id == 3 && get) {
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(app_.open.size());
            return S_OK;
        }
        // Only an index inside app_.open is answered. Example: with open = {"C:\\Other.tcatalog",
        // upper}, index 1 gives a catalog whose path_ is upper, and index 2 falls through to the
        // unknown entry.
        if (kind_ == "catalogs" && id == 7 && get && args.size() == 1 && args[0].vt == VT_I4 && args[0].lVal >= 0 &&
            static_cast<size_t>(args[0].lVal) < app_.open.size())
            return give("catalog", app_.open[static_cast<size_t>(args[0].lVal)]);
        if (kind_ == "catalog" && id == 16 && get)
            return give("info", path_);
        if (kind_ == "info" && id == 8 && get) {
            // The path is returned through VariantCopy, so the caller gets its own copy of the
            // string.
            clx::Variant path(path_.c_str());
            return ::VariantCopy(result, &path);
        }
        if (kind_ == "catalog" && id == 30 && args.size() == 1) {
            // The entry is logged before failAdd is checked, so a refused file still appears in
            // the log.
            app_.log.push_back(path_ + " <- " + text(args[0]));
            if (app_.failAdd) {
                *info = EXCEPINFO{};
                info->scode = E_FAIL;
                return DISP_E_EXCEPTION;
            }
            return S_OK;
        }
        // Unexpected calls are logged as "<kind> unknown <id>", so the log comparison shows them.
        app_.log.push_back(kind_ + " unknown " + std::to_string(id));
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    Catalogue& app_;
    std::string kind_;
    std::string path_;
};

// {6B0D4A1E-2C57-4F83-9E6A-0D41B7C3E925}
const CLSID kFakeCatalogueClsid = {0x6b0d4a1e, 0x2c57, 0x4f83, {0x9e, 0x6a, 0x0d, 0x41, 0xb7, 0xc3, 0xe9, 0x25}};
// The same class id in text form, as the program id registration takes it.
constexpr char kFakeCatalogueClsidText[] = "{6B0D4A1E-2C57-4F83-9E6A-0D41B7C3E925}";

bool SetDefaultValue(const std::string& keyPath, const std::string& value)
{
    HKEY key = nullptr;
    // Creates the key under HKEY_CLASSES_ROOT, or opens it if it exists, and writes its unnamed
    // default value. The size counts the terminating null, as REG_SZ data requires.
    bool ok = ::RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                nullptr) == ERROR_SUCCESS &&
              ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    // The key is closed whether or not the value was written. The result is false if either step
    // failed.
    if (key)
        ::RegCloseKey(key);
    return ok;
}

// The catalogue's program id and class object while registered.
class FakeCatalogueServer {
public:
    // Revoking in the destructor also ends the registration when an assertion leaves a test case
    // early.
    ~FakeCatalogueServer() { Revoke(); }
    bool Register()
    {
        // The program id is registered against the class id first. Then the factory is registered
        // as a multiple-use local server, so every creation gets a new "app" object from factory_.
        registration_.emplace(kCumulusProgId, kFakeCatalogueClsidText);
        return registration_->ok && ::CoRegisterClassObject(kFakeCatalogueClsid, &factory_, CLSCTX_LOCAL_SERVER,
                                                            REGCLS_MULTIPLEUSE, &cookie_) == S_OK;
    }
    void Revoke()
    {
        // Revoke can run twice: a zero cookie skips the revoke, and resetting an empty optional
        // does nothing.
        if (cookie_)
            ::CoRevokeClassObject(cookie_);
        cookie_ = 0;
        registration_.reset();
    }
    // Public so a test can set open and failAdd before the call and read log and alive after it.
    Catalogue app;

private:
    clx::test::CFakeClassFactory factory_{[this](IDispatch** made) {
        *made = new FakeObject(app, "app");
        return S_OK;
    }};
    DWORD cookie_ = 0;
    std::optional<clx::test::CProgIdRegistration> registration_;
};

// ---------------------------------------------------------------- fixture

class OutsideApplicationsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // COM must be initialised before the class object is registered and before the automation
        // calls are made.
        ASSERT_TRUE(AfxOleInit());
        shell::GetRegistryStore().SetNames("Korva", "TessalineHandoffTests", "2.0");
        // A folder of each test's own: a program the shell started may still hold the last one's.
        static int count = 0;
        // The folder name joins the process id and a per-process counter. Example: the third test
        // in process 4120 uses handoff_4120_3.
        scratch_ = fs::absolute(fs::path(TESS_SCRATCH_DIR) / ("handoff_" + std::to_string(::GetCurrentProcessId()) +
                                                              "_" + std::to_string(++count)));
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
        // The folder and the program both have blanks in their names, so the writer's path
        // contains blanks. This lets a test check that argument 0 is not split at them.
        fs::create_directories(scratch_ / "Edit Tool");
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        writer_ = Absolute(scratch_ / "Edit Tool" / "args writer.exe");
        fs::copy_file(fs::path(self).parent_path() / "handoff_args_writer.exe", writer_);
        argsFile_ = Absolute(scratch_ / "args.txt");
        // Set in this process's environment, which the programs it starts inherit.
        _putenv_s("HANDOFF_ARGS_FILE", argsFile_.c_str());
    }
    void TearDown() override
    {
        // The keys are deleted deepest first, because RegDeleteKeyA does not delete a key that
        // still has subkeys.
        _putenv_s("HANDOFF_ARGS_FILE", "");
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "TessHandoffCatalog\\shell\\open\\command");
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "TessHandoffCatalog\\shell\\open");
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "TessHandoffCatalog\\shell");
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, "TessHandoffCatalog");
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, ".tcatalog");
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
        GuiTest::TearDown();
    }

    // The lines the stand-in editor wrote, once it has run (bounded wait: it
    // runs on its own). The file appears whole, but for a moment after its
    // rename it may still refuse to open.
    std::vector<std::string> WrittenArguments() const
    {
        std::vector<std::string> lines;
        // Polls every 25 ms for up to 20 seconds until at least one line is read. On timeout it
        // returns an empty vector, which the callers' size assertions report.
        for (clx::test::FairClock waited; waited.Seconds() < 20 && lines.empty();) {
            std::ifstream in(argsFile_, std::ios::binary);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            if (lines.empty())
                ::Sleep(25);
        }
        return lines;
    }

    // A catalogue file whose type opens with the stand-in program (which ends at once).
    std::string AssociatedCatalogue()
    {
        const std::string path = Absolute(scratch_ / "Studio.tcatalog");
        // The file must exist and have content for the shell to open it.
        std::ofstream(path) << "catalogue";
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(SetDefaultValue(".tcatalog", "TessHandoffCatalog"));
        // Opening a .tcatalog file through the shell runs the args writer with the file's path
        // quoted as its one argument.
        EXPECT_TRUE(SetDefaultValue("TessHandoffCatalog\\shell\\open\\command", "\"" + writer_ + "\" \"%1\""));
        return path;
    }

    fs::path scratch_;
    std::string writer_;
    std::string argsFile_;
};

TEST_F(OutsideApplicationsTest, TheEditorGetsItsQuotedPathAsArgumentZeroAndTheFilesInOrder)
{
    shell::SetStringSetting(kOpenExternalPath, writer_.c_str());
    shell::SetStringSetting(kOpenExternalName, "Args Writer");
    // The first file arrives already quoted and the second bare. Both must come back as single
    // arguments with no quotes.
    const std::vector<std::string> files = {"\"C:\\Images\\first image.tif\"", "C:\\Images\\second.jpg"};
    MessageBoxScript none{};
    ASSERT_TRUE(OpenFilesInExternalEditor(files));
    const std::vector<std::string> lines = WrittenArguments();
    ASSERT_EQ(4u, lines.size()) << testing::PrintToString(lines);
    // As it came: the program's path in quotes, then the files as given.
    EXPECT_EQ(0u, lines[0].rfind("\"" + writer_ + "\" ", 0)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("\"C:\\Images\\first image.tif\" C:\\Images\\second.jpg")) << lines[0];
    EXPECT_EQ(writer_, lines[1]) << "the blanks of the path did not split argument 0";
    EXPECT_EQ("C:\\Images\\first image.tif", lines[2]);
    EXPECT_EQ("C:\\Images\\second.jpg", lines[3]);
}

TEST_F(OutsideApplicationsTest, AnEditorThatCannotBeStartedIsNamedInMessage16395)
{
    // The editor path points into a folder that does not exist, so starting it must fail.
    shell::SetStringSetting(kOpenExternalPath, Absolute(scratch_ / "missing" / "editor.exe").c_str());
    shell::SetStringSetting(kOpenExternalName, "My Editor");
    MessageBoxScript boxes{{"An error occurred opening My Editor.  Please check the path", IDOK}};
    EXPECT_FALSE(OpenFilesInExternalEditor({"C:\\a.tif"}));
    // Exactly one message box, the scripted one that names the editor, was shown.
    EXPECT_EQ(1u, boxes.shown.size());
}

TEST_F(OutsideApplicationsTest, WithoutTheCataloguesProgramIdNothingIsStarted)
{
    shell::SetStringSetting(kDatabaseFile, AssociatedCatalogue().c_str());
    std::string text = "left over";
    // No server is registered here. The call still clears text, and the absence of the args file
    // shows that the catalogue's open command did not run.
    EXPECT_EQ(16576, AddToCumulusCatalog({"C:\\a.tif"}, text));
    EXPECT_EQ("", text);
    EXPECT_FALSE(fs::exists(argsFile_));
}

TEST_F(OutsideApplicationsTest, TheFilesGoToTheOpenCatalogueOrToTheOneItOpens)
{
    const std::string catalogue = AssociatedCatalogue();
    shell::SetStringSetting(kDatabaseFile, catalogue.c_str());
    // An upper-case copy of the path, for the case where the open catalogue differs from the
    // setting only in letter case.
    std::string upper = catalogue;
    for (char& c : upper)
        c = static_cast<char>(::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::string> files = {"C:\\Out\\one.tif", "C:\\Out\\two.jpg"};

    const struct {
        const char* name;
        std::vector<std::string> open;
        bool failAdd;
        int32_t result;
        std::vector<std::string> log;
    } cases[] = {
        {"open in another letter case",
         {"C:\\Other.tcatalog", upper},
         false,
         0,
         {"GetCatalogs", upper + " <- C:\\Out\\one.tif", upper + " <- C:\\Out\\two.jpg"}},
        {"not open",
         {"C:\\Other.tcatalog"},
         false,
         0,
         {"GetCatalogs", "OpenCatalog(" + catalogue + ", \"\")", catalogue + " <- C:\\Out\\one.tif",
          catalogue + " <- C:\\Out\\two.jpg"}},
        {"the application refuses a file",
         {},
         true,
         16578,
         {"GetCatalogs", "OpenCatalog(" + catalogue + ", \"\")", catalogue + " <- C:\\Out\\one.tif"}},
    };
    // Each case gets its own server, so log and alive start empty, and the registration ends with
    // the iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCatalogueServer server;
        ASSERT_TRUE(server.Register());
        server.app.open = c.open;
        server.app.failAdd = c.failAdd;
        std::string text;
        // In the last case, no catalogue is open and the first add is refused. The log stops after
        // that add, so the second file is never tried.
        EXPECT_EQ(c.result, AddToCumulusCatalog(files, text));
        EXPECT_EQ("", text);
        EXPECT_EQ(c.log, server.app.log);
        // The count is checked after the call returns, so every object given out during the call
        // has already been destroyed.
        EXPECT_EQ(0, server.app.alive) << "every dispatch was released";
    }
}

TEST_F(OutsideApplicationsTest, ACatalogueFileThatCannotBeOpenedGivesItsMessage)
{
    FakeCatalogueServer server;
    ASSERT_TRUE(server.Register());
    // No file at all: "file not found" from the shell.
    shell::SetStringSetting(kDatabaseFile, Absolute(scratch_ / "gone.tcatalog").c_str());
    std::string text;
    EXPECT_EQ(16579, AddToCumulusCatalog({"C:\\a.tif"}, text));
    EXPECT_EQ("", text);

    // A file of a type no program opens: the formatted message, naming the file.
    const std::string unknown = Absolute(scratch_ / "Studio.nocatalogtype");
    std::ofstream(unknown) << "catalogue";
    shell::SetStringSetting(kDatabaseFile, unknown.c_str());
    // This time the result is -1, and text carries the message that names the file.
    EXPECT_EQ(-1, AddToCumulusCatalog({"C:\\a.tif"}, text));
    EXPECT_EQ("Could not open \"" + unknown +
                  "\".  Please make sure that a valid catalog file is specified on the \"File Locations\" page in "
                  "the Preferences Dialog.",
              text);
    // In neither case did the call reach the automation server, and it created no objects.
    EXPECT_TRUE(server.app.log.empty());
    EXPECT_EQ(0, server.app.alive);
}

}  // namespace
