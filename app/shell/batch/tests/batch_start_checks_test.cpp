/*
 * Drives CheckBatchStart through a fake file system to pin down which start choices are refused,
 * in what order, with which message argument, and when the run must ask before overwriting or
 * deleting. FakeDisk holds the folders, files and flags the checks see. The lambdas in kFakeFs
 * capture nothing and read the disk through g_disk, so g_disk must point at a live disk whenever
 * Check runs. Each table case starts from FolderRun, which passes every check, and changes one
 * thing. SourceNamedTarget, which builds a target path from a folder, a source name and a file
 * type, is tested on its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/shell/batch/batch_start_checks.h"
#include "port/port.h"

namespace {

using shell::BatchStartChoices;
using shell::BatchStartResult;

// A disk of a few folders and files; what each check asked is recorded.
struct FakeDisk {
    // A folder listed here exists; membership in readOnly or shortNames changes what the other
    // callbacks report for it.
    std::set<std::string> folders{"C:\\In", "D:\\Out"};
    std::set<std::string> files{"C:\\Neutral.set"};
    std::set<std::string> damagedSettings;
    std::set<std::string> readOnly;
    std::set<std::string> shortNames;
    std::vector<std::string> sources{"C:\\In\\a.jpg", "C:\\In\\b.xqv"};
};
// Every fake callback dereferences this, so it is set before any Check and repointed by the table
// loop.
FakeDisk* g_disk = nullptr;

// In order the callbacks answer from folders, files, folders minus readOnly, absence from
// shortNames, the fixed source list, the port's own SameFile and absence from damagedSettings.
const shell::BatchStartFileSystem kFakeFs{
    [](const char* folder) { return g_disk->folders.count(folder) != 0; },
    [](const char* path) { return g_disk->files.count(path) != 0; },
    [](const char* folder) { return g_disk->folders.count(folder) != 0 && g_disk->readOnly.count(folder) == 0; },
    [](const char* folder) { return g_disk->shortNames.count(folder) == 0; },
    [](const char*, bool) { return g_disk->sources; },
    port::SameFile,
    [](const char* path) { return g_disk->damagedSettings.count(path) == 0; },
};

// Passes every check as it is: both folders exist, method 1 names an existing settings file, type
// 5 writes .tif, and the numbered name Img plus 4 digits is 7 characters.
BatchStartChoices FolderRun()
{
    BatchStartChoices c;
    c.sourceIsFolder = true;
    c.sourceFolder = "C:\\In";
    c.destinationFolder = "D:\\Out";
    c.settingsMethod = 1;
    c.settingsFile = "C:\\Neutral.set";
    c.fileType = 5;
    c.prefix = "Img";
    c.length = 4;
    return c;
}

class BatchStartChecks : public ::testing::Test {
protected:
    void SetUp() override { g_disk = &disk_; }
    void TearDown() override { g_disk = nullptr; }
    BatchStartResult Check(const BatchStartChoices& c) { return shell::CheckBatchStart(c, kFakeFs); }
    FakeDisk disk_;
};

TEST_F(BatchStartChecks, RefusalsComeInTheirOrderWithTheirMessages)
{
    const std::string tooLong(260, 'x');
    struct Case {
        const char* what;
        void (*change)(BatchStartChoices&, FakeDisk&);
        uint32_t refusal;
    } cases[] = {
        {"all fine", [](BatchStartChoices&, FakeDisk&) {}, 0},
        {"delete onto itself",
         [](BatchStartChoices& c, FakeDisk&) {
             // Source folder, source names and type 0 put each output on its own source while
             // sources are deleted.
             c.useSourceFolder = c.useSourceFileName = c.deleteSources = true;
             c.fileType = 0;
             c.sourceFolder = "C:\\Gone";  // check 1 comes before the folder test
         },
         9645},
        // The source folder chosen as the destination, "Use source folder" clear.
        {"delete onto itself through the destination",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.useSourceFileName = c.deleteSources = true;
             c.fileType = 0;
             // Another spelling of C:\In; it is added to the fake folders so the destination
             // passes its existence check and only the delete rule can refuse.
             c.destinationFolder = "c:\\IN";
             d.folders.insert("c:\\IN");
         },
         9645},
        {"another destination: delete allowed",
         [](BatchStartChoices& c, FakeDisk&) {
             c.useSourceFileName = c.deleteSources = true;
             c.fileType = 0;
         },
         0},
        {"same output, another type: delete allowed",
         [](BatchStartChoices& c, FakeDisk&) {
             c.useSourceFolder = c.useSourceFileName = c.deleteSources = true;
             c.fileType = 3;
         },
         0},
        {"missing source folder",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.sourceFolder = "C:\\Gone";
             // The read-only destination would be refused too, yet the source folder's refusal
             // comes out, so the source is checked first.
             d.readOnly.insert("D:\\Out");
         },
         9648},
        {"empty source folder", [](BatchStartChoices& c, FakeDisk&) { c.sourceFolder.clear(); }, 9648},
        {"camera ignores the source folder",
         [](BatchStartChoices& c, FakeDisk&) {
             // With the camera as source the folder is never looked at, so even a missing one
             // passes.
             c.sourceIsFolder = false;
             c.sourceFolder = "C:\\Gone";
         },
         0},
        {"read-only destination", [](BatchStartChoices&, FakeDisk& d) { d.readOnly.insert("D:\\Out"); }, 9644},
        {"missing destination", [](BatchStartChoices& c, FakeDisk&) { c.destinationFolder = "E:\\None"; }, 9644},
        {"source folder is the target",
         [](BatchStartChoices& c, FakeDisk& d) {
             // Outputs go beside the sources, so the writable check moves to C:\In and fails there
             // while D:\Out is fine.
             c.useSourceFolder = true;
             d.readOnly.insert("C:\\In");
         },
         9644},
        {"short names: 3 + 2 + 4 characters",
         [](BatchStartChoices& c, FakeDisk& d) {
             // Short names allow 8 characters: prefix 3 + suffix 2 + 4 digits = 9 is refused,
             // while the next case's 3 + 1 + 4 = 8 fits.
             c.suffix = "ab";
             d.shortNames.insert("D:\\Out");
         },
         9641},
        {"short names: 8 characters fit",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.suffix = "a";
             d.shortNames.insert("D:\\Out");
         },
         0},
        {"short names: a blank",
         [](BatchStartChoices& c, FakeDisk& d) {
             // Under short names a blank, and in the next case a comma, are forbidden characters
             // with their own message; long names accept a comma and semicolon but refuse a
             // question mark.
             c.prefix = "I g";
             d.shortNames.insert("D:\\Out");
         },
         9643},
        {"short names: a comma in the suffix",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.prefix = "I";
             c.suffix = ",";
             d.shortNames.insert("D:\\Out");
         },
         9643},
        {"long names: a comma is fine", [](BatchStartChoices& c, FakeDisk&) { c.suffix = ",;"; }, 0},
        {"long names: a question mark", [](BatchStartChoices& c, FakeDisk&) { c.suffix = "?"; }, 9642},
        {"source names skip the naming test",
         [](BatchStartChoices& c, FakeDisk& d) {
             // With source names the prefix is never used, so even a* b under short names passes.
             c.useSourceFileName = true;
             c.prefix = "a*b";
             d.shortNames.insert("D:\\Out");
         },
         0},
        {"missing settings file",
         [](BatchStartChoices& c, FakeDisk&) {
             c.settingsMethod = 2;
             c.settingsFile = "C:\\Other.set";
         },
         9649},
        {"damaged settings file",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.settingsMethod = 2;
             d.damagedSettings.insert(c.settingsFile);
         },
         10260},
        {"missing and damaged settings file: missing first",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.settingsMethod = 2;
             c.settingsFile = "C:\\Other.set";
             d.damagedSettings.insert(c.settingsFile);
         },
         9649},
        {"damaged settings file, and a naming refusal before it",
         [](BatchStartChoices& c, FakeDisk& d) {
             c.settingsMethod = 2;
             // The naming refusal comes out before the damaged-file one, as does the missing-file
             // refusal in the case above.
             c.suffix = "?";
             d.damagedSettings.insert(c.settingsFile);
         },
         9642},
        {"settings file not used by method 1",
         [](BatchStartChoices& c, FakeDisk& d) {
             // Method 1 never checks the settings file, so one that is both absent and damaged
             // passes.
             c.settingsFile = "C:\\Other.set";
             d.damagedSettings.insert(c.settingsFile);
         },
         0},
    };
    for (const Case& c : cases) {
        // A fresh disk per case keeps one case's changes out of the next; g_disk goes back to the
        // fixture's disk after the loop.
        FakeDisk disk;
        g_disk = &disk;
        BatchStartChoices choices = FolderRun();
        c.change(choices, disk);
        EXPECT_EQ(Check(choices).refusal, c.refusal) << c.what;
    }
    g_disk = &disk_;

    // Stored values too long for the run's record are refused, never cut.
    BatchStartChoices choices = FolderRun();
    // The source folder is put on the disk, as the settings file is below, so only its length can
    // cause the refusal.
    disk_.folders.insert("C:\\" + tooLong);
    choices.sourceFolder = "C:\\" + tooLong;
    EXPECT_EQ(Check(choices).refusal, 9648u);
    choices = FolderRun();
    choices.destinationFolder = "C:\\" + tooLong;
    EXPECT_EQ(Check(choices).refusal, 9644u);
    choices = FolderRun();
    choices.settingsMethod = 2;
    choices.settingsFile = "C:\\" + tooLong + ".set";
    disk_.files.insert(choices.settingsFile);
    EXPECT_EQ(Check(choices).refusal, 9649u);
}

TEST_F(BatchStartChecks, ForbiddenCharacterMessagesListTheCharactersEachWithABlank)
{
    BatchStartChoices choices = FolderRun();
    choices.prefix = "a|b";
    BatchStartResult result = Check(choices);
    EXPECT_EQ(result.refusal, 9642u);
    // Each forbidden character is followed by one blank, the last one too.
    EXPECT_EQ(result.argument, "\\ / : * ? \" < > | ");

    disk_.shortNames.insert("D:\\Out");
    choices.prefix = "a:";
    // Prefix a: plus 2 digits is 4 characters, within 8, so the character rule refuses it rather
    // than the length rule; the short-name list adds comma and semicolon.
    choices.length = 2;
    result = Check(choices);
    EXPECT_EQ(result.refusal, 9643u);
    EXPECT_EQ(result.argument, "\\ / : , ; * ? \" < > | ");
}

TEST_F(BatchStartChecks, AsksBeforeOverwritingAndBeforeDeleting)
{
    struct Case {
        const char* what;
        bool useSourceFolder;
        bool useSourceFileName;
        int32_t fileType;
        bool deleteSources;
        bool hideWarning;
        bool askOverwrite;
        bool askDelete;
    } cases[] = {
        // Same folder, same names, same type: every source is its own target.
        {"same folder and type", true, true, 0, false, false, true, false},
        // a.jpg becomes a.tif, b.xqv b.tif: neither exists in the source folder.
        {"same folder, TIFF", true, true, 5, false, false, false, false},
        {"destination holds b.tif", false, true, 5, false, false, true, false},
        {"numbered names never ask", false, false, 5, false, false, false, false},
        {"delete warning", false, false, 5, true, false, false, true},
        {"delete warning hidden", false, false, 5, true, true, false, false},
        {"both questions", false, true, 5, true, false, true, true},
    };
    // The sources now exist as files, and D:\Out holds b.tif, the target of b.xqv when source
    // names are kept with type 5.
    disk_.files.insert({"C:\\In\\a.jpg", "C:\\In\\b.xqv", "D:\\Out\\b.tif"});
    for (const Case& c : cases) {
        BatchStartChoices choices = FolderRun();
        choices.useSourceFolder = c.useSourceFolder;
        choices.useSourceFileName = c.useSourceFileName;
        choices.fileType = c.fileType;
        choices.deleteSources = c.deleteSources;
        choices.hideDeleteWarning = c.hideWarning;
        const BatchStartResult result = Check(choices);
        EXPECT_EQ(result.refusal, 0u) << c.what;
        EXPECT_EQ(result.askOverwrite, c.askOverwrite) << c.what;
        EXPECT_EQ(result.askDelete, c.askDelete) << c.what;
    }
    // The camera has no source files to delete.
    BatchStartChoices camera = FolderRun();
    camera.sourceIsFolder = false;
    camera.deleteSources = true;
    EXPECT_FALSE(Check(camera).askDelete);
}

TEST(SourceNamedTarget, ReplacesTheTextAfterTheLastDot)
{
    struct Case {
        const char* folder;
        const char* source;
        int32_t type;
        const char* target;
    } cases[] = {
        {"D:\\Out", "C:\\In\\a.b.jpg", 5, "D:\\Out\\a.b.tif"},
        {"D:\\Out\\", "C:\\In\\Sub\\x.XQV", 1, "D:\\Out\\x.xqv"},
        {"D:\\Out", "C:\\In\\x.tif", 0, "D:\\Out\\x.tif"},
        {"D:\\Out", "C:\\In\\x.tif", 2, "D:\\Out\\x.bmp"},
        {"D:\\Out", "C:\\In\\x.tif", 4, "D:\\Out\\x.jpg"},
        {"D:\\Out", "C:\\In\\noext", 3, "D:\\Out\\noext.jpg"},
    };
    // The folder gets exactly one separator, the source's own folder is dropped, and the text
    // after the last dot is replaced, or an extension is appended when there is no dot; type 0
    // keeps tif, type 1 turns XQV into xqv, 2 gives bmp, 3 and 4 give jpg, 5 gives tif.
    for (const Case& c : cases)
        EXPECT_EQ(shell::SourceNamedTarget(c.folder, c.source, c.type), c.target) << c.source;
}

}  // namespace
