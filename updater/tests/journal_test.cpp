#include "updater/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace fixwell {
namespace {

Journal TwoFiles()
{
    Journal journal;
    journal.phase = Journal::kInstalled;
    journal.retired = {"C:\\Tess\\Quarnite.dll"};
    journal.files = {{"C:\\Tess\\QRV3.dll", "C:\\Tess\\QRV3.dll.fixwell-new", "C:\\Tess\\QRV3.dll.fixwell-old2",
                      "C:\\Tess\\QRV3.dll.fixwell-none", false, true},
                     {"C:\\Program Files\\Tess\\Tessaline.exe", "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-new",
                      "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-old",
                      "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-none", true, false}};
    return journal;
}

bool Same(const Journal& a, const Journal& b)
{
    if (a.phase != b.phase || a.retired != b.retired || a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i) {
        const JournalFile &x = a.files[i], &y = b.files[i];
        if (x.target != y.target || x.newMark != y.newMark || x.oldMark != y.oldMark ||
            x.absentMark != y.absentMark || x.atRestart != y.atRestart || x.present != y.present)
            return false;
    }
    return true;
}

TEST(UpdateJournalTest, ReadsBackWhatItWrote)
{
    const Journal journal = TwoFiles();
    const std::optional<Journal> read = Journal::Parse(journal.Format());
    ASSERT_TRUE(read);
    EXPECT_TRUE(Same(journal, *read));

    Journal empty;
    ASSERT_TRUE(Journal::Parse(empty.Format()));
    EXPECT_EQ(Journal::kInstalling, Journal::Parse(empty.Format())->phase);
}

TEST(UpdateJournalTest, RefusesAnythingButAWholeJournal)
{
    const std::string whole = TwoFiles().Format();
    const size_t file = whole.find("file ");
    const size_t present = whole.find("present\r\n");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut before its end", whole.substr(0, whole.size() - 5)},
        {"cut within the last line", whole.substr(0, whole.size() - 2)},
        {"other first line", "Fixwell journal 2" + whole.substr(whole.find('\r'))},
        {"no phase", "Fixwell journal\r\nend\r\n"},
        {"unknown phase", "Fixwell journal\r\nphase copying\r\nend\r\n"},
        {"two phases", "Fixwell journal\r\nphase installed\r\nphase installing\r\nend\r\n"},
        {"unknown record", whole.substr(0, file) + "moved C:\\x\r\n" + whole.substr(file)},
        {"a mark before any file", "Fixwell journal\r\nphase installing\r\nnew C:\\x\r\nend\r\n"},
        {"restart before any file", "Fixwell journal\r\nphase installed\r\nrestart\r\nend\r\n"},
        {"present before any file", "Fixwell journal\r\nphase installing\r\npresent\r\nend\r\n"},
        {"present twice", whole.substr(0, present) + "present\r\n" + whole.substr(present)},
        {"a file without its marks", "Fixwell journal\r\nphase installing\r\nfile C:\\x\r\nnew C:\\y\r\nend\r\n"},
        {"a mark without a path",
         "Fixwell journal\r\nphase installing\r\nfile C:\\x\r\nnew \r\nold C:\\o\r\nnone C:\\n\r\nend\r\n"},
        {"a mark twice",
         "Fixwell journal\r\nphase installing\r\nfile C:\\x\r\nnew C:\\y\r\nnew C:\\z\r\nold C:\\o\r\nnone C:\\n\r\n"
         "end\r\n"},
        {"end not last", whole + "phase installed\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Journal::Parse(c.text)) << c.name;
}

}  // namespace
}  // namespace fixwell
