/*
 * Hands saved files to two outside programs. The external editor is spawned without waiting, with
 * the file paths as arguments, and its failure is shown here. For the cataloguing application, the
 * program associated with the catalogue file is launched first and then reached by automation. The
 * files go to the open catalogue with that path, else to one it opens. Failures return a string
 * id, or formatted text, for the caller to show.
 */
#include "app/shell/handoff/outside_applications.h"

#include <windows.h>

#include <process.h>
#include <shellapi.h>

#include <cerrno>

#include "app/shell/handoff/cumulus_automation.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/wnd.h"
#include "clx/resources.h"

namespace {

// Preference ids; they are read afresh on each hand-off, so changed preferences apply at the next
// call.
constexpr shell::SettingId kOpenExternalName = 1048;
constexpr shell::SettingId kOpenExternalPath = 1049;
constexpr shell::SettingId kDatabaseFile = 1070;

// String resource ids: the int32_t ones are returned by AddToCumulusCatalog, and the UINT ones are
// formatted and shown in this file.
constexpr UINT kEditorFailed = 16395;
constexpr UINT kEditorNoMemory = 16396;
constexpr int32_t kCumulusNotFound = 16576;
constexpr int32_t kCumulusNoConnection = 16577;
constexpr int32_t kCumulusTransferFailed = 16578;
constexpr int32_t kCatalogNotFound = 16579;
constexpr int32_t kCumulusNoMemory = 16580;
constexpr UINT kCatalogNotOpened = 16581;

std::string StringSetting(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

// The running application of the class, else a new one.
bool Connect(REFCLSID clsid, CCumulusApplication& app)
{
    IUnknown* running = nullptr;
    // The IUnknown of a running instance is released after the query, since the IDispatch holds
    // its own reference, which AttachDispatch gives to app.
    if (SUCCEEDED(::GetActiveObject(clsid, nullptr, &running)) && running) {
        IDispatch* dispatch = nullptr;
        const HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        running->Release();
        if (SUCCEEDED(hr) && dispatch) {
            app.AttachDispatch(dispatch);
            return true;
        }
    }
    // With no running instance, or none offering IDispatch, CreateDispatch starts a new one; false
    // when that fails too.
    return app.CreateDispatch(clsid) != FALSE;
}

void AddAll(CCumulusCatalog& catalog, const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        catalog.AddFile(file.c_str());
}

// The open catalogue whose file is `path` (any letter case) gets the files;
// false when none is open.
bool AddToOpenCatalog(CCumulusApplication& app, const std::string& path, const std::vector<std::string>& files)
{
    // Each returned pointer is wrapped at once in a driver, which becomes responsible for
    // releasing it.
    CCumulusCatalogs catalogs(app.GetCatalogs());
    if (!catalogs.m_lpDispatch)
        return false;
    const long count = catalogs.GetCount();
    // Indexes run from 0 to count-1 as VARIANTs holding a long; a null catalogue or info object is
    // skipped rather than ending the search.
    for (long i = 0; i < count; ++i) {
        clx::Variant index(i);
        CCumulusCatalog catalog(catalogs.GetItem(index));
        if (!catalog.m_lpDispatch)
            continue;
        CCumulusCatalogInfo info(catalog.GetInfo());
        if (!info.m_lpDispatch)
            continue;
        const CString open = info.GetPath();
        // Only the first match gets the files; the comparison ignores letter case, so "C:\Cat.crd"
        // matches "c:\cat.crd".
        if (::lstrcmpiA(open, path.c_str()) == 0) {
            AddAll(catalog, files);
            return true;
        }
    }
    return false;
}

}  // namespace

bool OpenFilesInExternalEditor(const std::vector<std::string>& files)
{
    const std::string program = StringSetting(kOpenExternalPath);
    // _spawnv joins the arguments with spaces into the child's command line, so the program path
    // is quoted to stay one argument even with spaces in it.
    const std::string quoted = "\"" + program + "\"";
    std::vector<const char*> arguments;
    arguments.push_back(quoted.c_str());
    for (const std::string& file : files)
        arguments.push_back(file.c_str());
    // The list must end with a null pointer; its pointers point into quoted and files, which
    // outlive the call.
    arguments.push_back(nullptr);
    // With _P_NOWAIT the result is the new process's handle, or -1 with errno set.
    const intptr_t process = ::_spawnv(_P_NOWAIT, program.c_str(), arguments.data());
    if (process != -1) {
        // The editor runs on its own; its handle is not ours to keep.
        ::CloseHandle(reinterpret_cast<HANDLE>(process));
        return true;
    }
    // ENOMEM selects the out-of-memory text and any other failure the general one; both take the
    // editor's name from the preferences.
    const UINT message = errno == ENOMEM ? kEditorNoMemory : kEditorFailed;
    CString text;
    AfxFormatString1(text, message, StringSetting(kOpenExternalName).c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

int32_t AddToCumulusCatalog(const std::vector<std::string>& files, std::string& text)
{
    // Cleared first so that text holds a message only when -1 is returned.
    text.clear();
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(L"Cumulus5.Application", &clsid)))
        return kCumulusNotFound;

    const std::string catalogPath = StringSetting(kDatabaseFile);
    char program[MAX_PATH] = "";
    // FindExecutableA and ShellExecuteA both return a value above 32 on success and an error code
    // otherwise, so one test below covers either failing.
    INT_PTR result = reinterpret_cast<INT_PTR>(::FindExecutableA(catalogPath.c_str(), "", program));
    if (result > 32) {
        CWnd* main = AfxGetMainWnd();
        // Starts the associated program without taking focus; the catalogue itself is reached
        // later through automation.
        result = reinterpret_cast<INT_PTR>(::ShellExecuteA(main ? main->m_hWnd : nullptr, "open", program, nullptr,
                                                           "", SW_SHOWNOACTIVATE));
    }
    if (result <= 32) {
        // 2 and 3 mean the catalogue file or its folder is missing; 0 means out of memory or
        // resources; other codes give text naming the catalogue's path.
        if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND)
            return kCatalogNotFound;
        if (result == 0)
            return kCumulusNoMemory;
        CString formatted;
        AfxFormatString1(formatted, kCatalogNotOpened, catalogPath.c_str());
        text = static_cast<const char*>(formatted);
        return -1;
    }

    CCumulusApplication app;
    // Connect runs outside the try, so its failure is reported separately as no connection.
    if (!Connect(clsid, app))
        return kCumulusNoConnection;
    try {
        if (!AddToOpenCatalog(app, catalogPath, files)) {
            clx::Variant empty("");
            // The option is passed as an empty string; a null catalogue coming back counts as a
            // failed transfer.
            CCumulusCatalog catalog(app.OpenCatalog(catalogPath.c_str(), empty));
            if (!catalog.m_lpDispatch)
                return kCumulusTransferFailed;
            AddAll(catalog, files);
        }
    } catch (const COleDispatchException&) {
        return kCumulusTransferFailed;
    } catch (const COleException&) {
        return kCumulusTransferFailed;
    }
    return 0;
}
