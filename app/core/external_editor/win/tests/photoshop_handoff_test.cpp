// "Open in Photoshop" against a fake editor: an automation server written
// here, registered under the editor's program id in the test prefix while a
// test runs, that logs every call it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/external_editor/win/photoshop_handoff.h"
#include "app/core/external_editor/win/tests/fake_editor_server.h"
#include "testing/gui_test.h"

namespace {

using namespace fake_editor;

// Stands in for the program around the hand-off and records what it is asked instead of showing
// any UI. Its fields set its answers or hold what it saw.
class RecordingHost : public IPhotoshopHandoffHost {
public:
    std::vector<uint32_t> messages;
    int firstUseAnswer = IDYES;
    bool warningDone = true;
    std::string folder;
    int32_t developResult = 0;
    std::string developedPath;
    // Each ShowProgress(true) adds one and each ShowProgress(false) takes one away, so 0 after a
    // run means every progress window shown was ended.
    int progress = 0;  // shows minus ends

    int ShowMessage(uint32_t textId, uint32_t) override
    {
        messages.push_back(textId);
        // The first-use question gets firstUseAnswer; every other message gets IDOK.
        return textId == kMsgPhotoshopFirstUse ? firstUseAnswer : IDOK;
    }
    std::string LoadText(uint32_t textId) override { return textId == kStrPhotoshopUntitled ? "Untitled" : "?"; }
    bool IsFirstUseWarningDone() override { return warningDone; }
    void SetFirstUseWarningDone() override { warningDone = true; }
    std::string GetTempFolder() override { return folder; }
    void ShowProgress(bool show) override { progress += show ? 1 : -1; }
    bool failIfExists = false;  // as a save that cannot replace a read-only file

    int32_t DevelopToTiff(const char* path) override
    {
        developedPath = path;
        // With failIfExists set, any file already at the path fails the develop with -236. A
        // hand-off that did not delete a stale read-only file first would therefore fail.
        if (failIfExists && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            return -236;
        // A failed develop may still leave a file behind.
        HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, "II*\0", 4, &written, nullptr);
            ::CloseHandle(file);
        }
        // The result is returned only after the file is written, so even a failing develop leaves
        // a file that the hand-off must remove.
        return developResult;
    }
    std::string profileFault;  // what the develop's failure names
    std::vector<std::string> texts;
    std::string ProfileFaultOfDevelop(int32_t) override { return profileFault; }
    int ShowText(const std::string& text, uint32_t) override
    {
        texts.push_back(text);
        return IDOK;
    }
};

class PhotoshopHandoffTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // OLE must be initialised on this thread before the class object can be registered.
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(server_.Register());
        // The temporary folder, as a full path, without a trailing backslash.
        char full[MAX_PATH];
        // Resolves the scratch folder to a full path. A length of 0, or one that does not fit the
        // buffer, fails the setup.
        const DWORD length = ::GetFullPathNameA(TESS_SCRATCH_DIR, sizeof full, full, nullptr);
        ASSERT_TRUE(length > 0 && length < sizeof full);
        ::CreateDirectoryA(TESS_SCRATCH_DIR, nullptr);
        host_.folder = full;
        // Trailing backslashes are stripped so that appending "\\PSXfer.tif" gives exactly one
        // separator. This matches the path the tests expect the hand-off to build and develop to.
        while (!host_.folder.empty() && host_.folder.back() == '\\')
            host_.folder.pop_back();
        transferPath_ = host_.folder + "\\PSXfer.tif";
    }
    void TearDown() override
    {
        EXPECT_TRUE(server_.Revoke());
        EXPECT_EQ(editor_.alive, 0) << "every automation object was released";
        const COleMessageFilter* filter = AfxOleGetMessageFilter();
        ASSERT_NE(filter, nullptr);
        // These are the values PatientMessageFilter writes back in its destructor: 8000, 5000 and
        // the busy dialog on.
        EXPECT_EQ(filter->GetMessagePendingDelay(), 8000u);
        EXPECT_EQ(filter->GetRetryReply(), 5000u);
        EXPECT_TRUE(filter->IsBusyDialogEnabled());
        GuiTest::TearDown();
    }
    bool TransferFileExists() const { return ::GetFileAttributesA(transferPath_.c_str()) != INVALID_FILE_ATTRIBUTES; }

    FakeEditorServer server_;
    // Bound to the server's Editor. This is valid because server_ is declared, and so built,
    // before this reference.
    Editor& editor_ = server_.editor;
    RecordingHost host_;
    std::string transferPath_;
};

TEST_F(PhotoshopHandoffTest, HandsTheDevelopedFileOverInTheEditorsOrderAndDeletesIt)
{
    ASSERT_TRUE(OpenInPhotoshop(host_));
    EXPECT_TRUE(host_.messages.empty());
    // Nothing is registered as running, so the editor comes from the class factory.
    EXPECT_EQ(editor_.made, 1) << "none was running";
    EXPECT_EQ(editor_.log, kHandOverCalls);
    EXPECT_EQ(host_.developedPath, transferPath_);
    EXPECT_EQ(editor_.openedPath, transferPath_);
    EXPECT_TRUE(editor_.openedReadOnly) << "the editor gets the file read-only";
    EXPECT_EQ(host_.progress, 0) << "the progress window was ended";
    EXPECT_FALSE(TransferFileExists());

    // A read-only transfer file left behind by an earlier run does not block the next.
    HANDLE stale = ::CreateFileA(transferPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(stale, INVALID_HANDLE_VALUE);
    ::CloseHandle(stale);
    // With a read-only file already in place and failIfExists set, this run succeeds only if the
    // hand-off removes the file before developing.
    host_.failIfExists = true;
    EXPECT_TRUE(OpenInPhotoshop(host_));
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_FALSE(TransferFileExists());
}

TEST_F(PhotoshopHandoffTest, AttachesToARunningEditorInsteadOfStartingOne)
{
    auto* running = new FakeObject(editor_, "app");
    DWORD activeCookie = 0;
    // A strong registration in the running object table holds its own reference until
    // RevokeActiveObject.
    const HRESULT registered = ::RegisterActiveObject(running, kFakeEditorClsid, ACTIVEOBJECT_STRONG, &activeCookie);
    ASSERT_EQ(registered, S_OK) << std::hex << registered;
    EXPECT_TRUE(OpenInPhotoshop(host_));
    EXPECT_EQ(editor_.made, 0) << "no second editor";
    ASSERT_FALSE(editor_.log.empty());
    EXPECT_EQ(editor_.log.back(), "document.Close");
    EXPECT_EQ(::RevokeActiveObject(activeCookie, nullptr), S_OK);
    // Drops the test's own reference after revoking, so TearDown's alive check sees zero.
    running->Release();
}

TEST_F(PhotoshopHandoffTest, DrivesOnlyEditorsFromVersionFive)
{
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {{"4.0.1", false}, {"5.0", true}, {"10.0", true}, {"14.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        editor_.version = c.version;
        editor_.log.clear();
        host_.messages.clear();
        EXPECT_EQ(OpenInPhotoshop(host_), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(host_.messages.empty());
        } else {
            EXPECT_EQ(host_.messages, std::vector<uint32_t>{kMsgPhotoshopWrongVersion});
            EXPECT_EQ(editor_.log, (std::vector<std::string>{"app.SetVisible(false)", "app.GetVersion", "app.Quit"}));
            EXPECT_TRUE(host_.developedPath.empty()) << "nothing developed for an editor too old";
        }
        EXPECT_FALSE(TransferFileExists());
        // Cleared so that the next case's develop check is not fooled by this one.
        host_.developedPath.clear();
    }
}

TEST_F(PhotoshopHandoffTest, EveryFailureShowsItsMessageAndLeavesNoFile)
{
    // Each row gives a creation code, a develop result, the editor's behaviour, the one message
    // expected and whether the editor should quit. RPC_E_SERVERCALL_RETRYLATER maps to the busy
    // message; another creation failure, such as E_OUTOFMEMORY, gives "not found".
    struct Case {
        const char* what;
        HRESULT refuseCreation;
        int32_t developResult;
        bool showable, failOpen, failDuplicate;
        uint32_t message;
        bool quit;
    } cases[] = {
        {"busy server", RPC_E_SERVERCALL_RETRYLATER, 0, true, false, false, kMsgPhotoshopBusy, false},
        {"server fails", E_OUTOFMEMORY, 0, true, false, false, kMsgPhotoshopNotFound, false},
        {"develop fails", S_OK, -242, true, false, false, kMsgPhotoshopPrepareFailed, false},
        {"cannot be shown", S_OK, 0, false, false, false, kMsgPhotoshopCannotShow, true},
        {"open fails", S_OK, 0, true, true, false, kMsgPhotoshopOpenFailed, false},
        {"duplicate fails", S_OK, 0, true, false, true, kMsgPhotoshopDuplicateFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor_.refuseCreation = c.refuseCreation;
        editor_.showable = c.showable;
        editor_.failOpen = c.failOpen;
        editor_.failDuplicate = c.failDuplicate;
        // Only the log and messages are cleared per case. made carries over, while alive must be
        // back to 0 after each case.
        editor_.log.clear();
        host_.developResult = c.developResult;
        host_.messages.clear();
        EXPECT_FALSE(OpenInPhotoshop(host_));
        EXPECT_EQ(host_.messages, std::vector<uint32_t>{c.message});
        bool quit = false, closed = false;
        for (const std::string& call : editor_.log) {
            quit |= call == "app.Quit";
            closed |= call == "document.Close";
        }
        EXPECT_EQ(quit, c.quit) << "the editor quits only when it cannot be shown";
        // document.Close appears only when the duplicate fails. A failed open attaches no
        // document, and the earlier failures never reach Open.
        EXPECT_EQ(closed, c.failDuplicate) << "a temporary document left open is closed";
        EXPECT_FALSE(TransferFileExists());
        EXPECT_EQ(editor_.alive, 0);
        EXPECT_EQ(host_.progress, 0);
    }
}

TEST_F(PhotoshopHandoffTest, AsksOnFirstUseAndNoLeavesTheQuestionForNextTime)
{
    host_.warningDone = false;
    host_.firstUseAnswer = IDNO;
    EXPECT_FALSE(OpenInPhotoshop(host_));
    EXPECT_EQ(host_.messages, std::vector<uint32_t>{kMsgPhotoshopFirstUse});
    EXPECT_FALSE(host_.warningDone);
    // Refusing the first-use question returns before any connection is made, so the fake editor
    // logs nothing.
    EXPECT_TRUE(editor_.log.empty()) << "the editor is not touched";

    host_.messages.clear();
    host_.firstUseAnswer = IDYES;
    EXPECT_TRUE(OpenInPhotoshop(host_));
    EXPECT_EQ(host_.messages, std::vector<uint32_t>{kMsgPhotoshopFirstUse});
    EXPECT_TRUE(host_.warningDone);
}

TEST_F(PhotoshopHandoffTest, ATransferPathThatWouldNotFitIsRefused)
{
    // A 300-character folder makes the transfer path too long to build. The develop is never
    // called, yet the progress window is still shown and ended.
    host_.folder = "C:\\" + std::string(300, 'x');
    EXPECT_FALSE(OpenInPhotoshop(host_));
    EXPECT_EQ(host_.messages, std::vector<uint32_t>{kMsgPhotoshopPrepareFailed});
    EXPECT_TRUE(host_.developedPath.empty()) << "nothing developed without a path";
    EXPECT_EQ(host_.progress, 0);
}

TEST_F(PhotoshopHandoffTest, ADevelopThatFailsOnAProfileNamesIt)
{
    host_.developResult = -242;
    // With a profile named, the failure is shown through ShowText with that text, and no
    // string-table message is shown.
    host_.profileFault = "The color profile C:\\QZsRGB.icm could not be read.";
    EXPECT_FALSE(OpenInPhotoshop(host_));
    EXPECT_TRUE(host_.messages.empty()) << "no bare failure beside it";
    EXPECT_EQ(host_.texts, std::vector<std::string>{host_.profileFault});
    EXPECT_EQ(host_.progress, 0);
}

}  // namespace
