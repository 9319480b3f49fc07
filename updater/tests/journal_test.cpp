/*
 * Tests for Journal's text record, which Format writes as a header line with the format version, a
 * phase line, then kept, retired and per-file lines, closed by an end line carrying the line count
 * and a CRC-32. Parse returns a journal only for a whole, unchanged record. Sealed appends a valid
 * end line to any body, so tests can build records whose checksum passes but whose contents break
 * a rule. The tests also cover records of the two earlier formats: version 2 has no kept lines,
 * and version 1 has a bare header and a bare end. MayBeCutCopy tells the leftovers of an
 * interrupted write apart from any other file.
 */
#include "updater/journal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace fixwell {
namespace {

// Sets every field to a value other than its default. The two files carry opposite
// atRestart/present flags, and the first file's old mark does not follow the target-plus-suffix
// pattern, so a round trip catches any field that is dropped, swapped or rebuilt from the target.
Journal TwoFiles()
{
    Journal journal;
    journal.phase = Journal::kInstalled;
    journal.retired = {"C:\\Tess\\Quarnite.dll"};
    journal.kept = {"C:\\Tess\\Vorlat2.dll", "C:\\Program Files\\Common\\KavoMods\\M4_Mod.kv3"};
    journal.files = {{"C:\\Tess\\QRV3.dll", "C:\\Tess\\QRV3.dll.fixwell-new", "C:\\Tess\\QRV3.dll.fixwell-old2",
                      "C:\\Tess\\QRV3.dll.fixwell-none", false, true},
                     {"C:\\Program Files\\Tess\\Tessaline.exe", "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-new",
                      "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-old",
                      "C:\\Program Files\\Tess\\Tessaline.exe.fixwell-none", true, false}};
    return journal;
}

// Compares field by field, and files in order, so the same files in another order count as
// different.
bool Same(const Journal& a, const Journal& b)
{
    if (a.phase != b.phase || a.version != b.version || a.retired != b.retired || a.kept != b.kept ||
        a.files.size() != b.files.size())
        return false;
    for (size_t i = 0; i < a.files.size(); ++i) {
        const JournalFile &x = a.files[i], &y = b.files[i];
        if (x.target != y.target || x.newMark != y.newMark || x.oldMark != y.oldMark ||
            x.absentMark != y.absentMark || x.atRestart != y.atRestart || x.present != y.present)
            return false;
    }
    return true;
}

// In the empty journal below, the header, the phase and the end line itself make the count 3.
TEST(UpdateJournalTest, ReadsBackWhatItWrote)
{
    // The last line as a stored record holds it: the line count and zlib's CRC-32.
    EXPECT_EQ("Fixwell journal 3\r\nphase installing\r\nend 3 ac6f573c\r\n", Journal().Format());
    // One an updater stored before the targets it kept were named is read as it was written.
    const std::optional<Journal> stored = Journal::Parse("Fixwell journal 2\r\nphase installing\r\nend 3 c2e34c7d\r\n");
    // A version 2 record keeps its version after parsing, so later code can tell which format it
    // came from.
    ASSERT_TRUE(stored);
    EXPECT_EQ(2, stored->version);
    EXPECT_TRUE(stored->kept.empty());

    const Journal journal = TwoFiles();
    const std::optional<Journal> read = Journal::Parse(journal.Format());
    ASSERT_TRUE(read);
    EXPECT_TRUE(Same(journal, *read));

    // A default journal is in the installing phase, and that phase survives the round trip.
    Journal empty;
    ASSERT_TRUE(Journal::Parse(empty.Format()));
    EXPECT_EQ(Journal::kInstalling, Journal::Parse(empty.Format())->phase);
}

TEST(UpdateJournalTest, RefusesAnythingButAWholeJournal)
{
    const std::string whole = TwoFiles().Format();
    // body is everything before the end line. Cases edit it and reseal it with Sealed, so each
    // refusal comes from the contents, never from a bad checksum.
    const std::string body = whole.substr(0, whole.rfind("end "));
    // These are the offsets of the first file line and the first present line, where the cases
    // splice in extra lines.
    const size_t file = body.find("file ");
    const size_t present = body.find("present\r\n");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut before its end", whole.substr(0, whole.size() - 5)},
        {"cut within the last line", whole.substr(0, whole.size() - 2)},
        {"other first line", "Fixwell journal 4" + whole.substr(whole.find('\r'))},
        {"kept in the format before it was written",
         Journal::Sealed("Fixwell journal 2" + body.substr(body.find('\r')))},
        {"kept after a file", Journal::Sealed(body + "kept C:\\Tess\\Neutral.set\r\n")},
        {"kept without a path", Journal::Sealed("Fixwell journal 3\r\nphase installing\r\nkept \r\n")},
        {"no phase", Journal::Sealed("Fixwell journal 2\r\n")},
        {"unknown phase", Journal::Sealed("Fixwell journal 2\r\nphase copying\r\n")},
        {"two phases", Journal::Sealed("Fixwell journal 2\r\nphase installed\r\nphase installing\r\n")},
        {"unknown record", Journal::Sealed(body.substr(0, file) + "moved C:\\x\r\n" + body.substr(file))},
        {"a mark before any file", Journal::Sealed("Fixwell journal 2\r\nphase installing\r\nnew C:\\x\r\n")},
        {"restart before any file", Journal::Sealed("Fixwell journal 2\r\nphase installed\r\nrestart\r\n")},
        {"present before any file", Journal::Sealed("Fixwell journal 2\r\nphase installing\r\npresent\r\n")},
        {"present twice", Journal::Sealed(body.substr(0, present) + "present\r\n" + body.substr(present))},
        {"a file without its marks",
         Journal::Sealed("Fixwell journal 2\r\nphase installing\r\nfile C:\\x\r\nnew C:\\y\r\n")},
        {"a mark without a path",
         Journal::Sealed("Fixwell journal 2\r\nphase installing\r\nfile C:\\x\r\nnew \r\nold C:\\o\r\nnone C:\\n\r\n")},
        {"a mark twice", Journal::Sealed("Fixwell journal 2\r\nphase installing\r\nfile C:\\x\r\nnew C:\\y\r\nnew "
                                         "C:\\z\r\nold C:\\o\r\nnone C:\\n\r\n")},
        {"end not last", whole + "phase installed\r\n"},
        {"an earlier updater's without its end", "Fixwell journal\r\nphase installing\r\n"},
    };
    // Each case names itself, so a failure shows which rule Parse let through.
    for (const Case& c : cases)
        EXPECT_FALSE(Journal::Parse(c.text)) << c.name;
}

// Any change shows: the record is refused before anything in it is read.
TEST(UpdateJournalTest, RefusesARecordChangedInAnyWay)
{
    const std::string whole = TwoFiles().Format();
    const size_t end = whole.rfind("end ");
    std::vector<std::pair<std::string, std::string>> changed;
    // Every byte is replaced in turn by each of four characters it does not already hold, which
    // gives up to four variants per byte.
    for (size_t at = 0; at < whole.size(); ++at)
        for (const char c : {'2', 'x', '\n', ' '})
            if (whole[at] != c)
                changed.push_back({"byte " + std::to_string(at) + " made " + c, whole.substr(0, at) + c + whole.substr(at + 1)});
    // Each line before the end line is removed once and doubled once. The loop steps to the byte
    // after the next '\n'.
    for (size_t at = 0; at < end; at = whole.find('\n', at) + 1) {
        const size_t next = whole.find('\n', at) + 1;
        changed.push_back({"line at " + std::to_string(at) + " removed", whole.substr(0, at) + whole.substr(next)});
        changed.push_back({"line at " + std::to_string(at) + " twice", whole.substr(0, next) + whole.substr(at)});
    }
    // Bare LF line ends are refused, so the CR is part of the checked text.
    changed.push_back({"line ends without CR", [&] {
                           std::string text;
                           for (const char c : whole)
                               if (c != '\r')
                                   text += c;
                           return text;
                       }()});
    // Upper-casing the end line changes both the word end and the hex digits of the check, and
    // either change must be refused.
    changed.push_back({"check in capitals", whole.substr(0, end) + [&] {
                           std::string last = whole.substr(end);
                           for (char& c : last)
                               c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                           return last;
                       }()});
    for (const auto& [what, text] : changed)
        EXPECT_FALSE(Journal::Parse(text)) << what;
    // This guards against the loops above generating too few variants to mean anything.
    EXPECT_GT(changed.size(), 1000u);
}

// Every record cut short, at any byte, in this updater's format or an
// earlier one's, is refused.
TEST(UpdateJournalTest, RefusesARecordCutAtAnyByte)
{
    // The three journals are installed, installing, and default (empty).
    Journal installing = TwoFiles();
    installing.phase = Journal::kInstalling;
    const std::string current[] = {TwoFiles().Format(), installing.Format(), Journal().Format()};
    for (const std::string& whole : current) {
        // The earlier format has no kept targets.
        std::string earlier = "Fixwell journal\r\n";
        // This builds the version 1 form of the same journal by copying every line between the
        // header and the end line except kept lines, then closing with a bare end.
        for (size_t at = whole.find('\n') + 1; at < whole.rfind("end "); at = whole.find('\n', at) + 1)
            if (whole.compare(at, 5, "kept ") != 0)
                earlier += whole.substr(at, whole.find('\n', at) + 1 - at);
        earlier += "end\r\n";
        // The earlier record must parse whole, so the refusals below can only come from cutting
        // it.
        ASSERT_TRUE(Journal::Parse(earlier));
        // The sizes run from 0 to one byte short, so every strict prefix is tested and the whole
        // text never is.
        for (const std::string& text : {whole, earlier})
            for (size_t size = 0; size < text.size(); ++size)
                EXPECT_FALSE(Journal::Parse(text.substr(0, size))) << text.substr(0, size);
    }
}

// A copy of the record whose write was cut off is told by its bytes: what
// such a write can leave, and nothing else.
TEST(UpdateJournalTest, TellsWhatACutWriteOfARecordLeavesFromAnyOtherFile)
{
    // Every prefix, including the empty one and the whole record, counts as something a cut write
    // can leave.
    const std::string whole = TwoFiles().Format();
    for (size_t size = 0; size <= whole.size(); ++size)
        EXPECT_TRUE(Journal::MayBeCutCopy(whole.substr(0, size))) << size;
    // A block of zeros is treated as a possible leftover of a cut write.
    EXPECT_TRUE(Journal::MayBeCutCopy(std::string(700, '\0')));
    const struct {
        const char* name;
        std::string bytes;
    } others[] = {
        {"notes", "Remember to back up the photos"},
        {"a record of the format before", Journal::Sealed("Fixwell journal 2\r\nphase installing\r\n")},
        {"an earlier updater's record", "Fixwell journal\r\nphase installing\r\nend\r\n"},
        {"a first line in another case", "fixwell journal 3\r\n"},
        {"zeros, then text", std::string(8, '\0') + "text"},
        {"the first line's start, then other text", "Fixwell journal notes"},
    };
    for (const auto& other : others)
        EXPECT_FALSE(Journal::MayBeCutCopy(other.bytes)) << other.name;
}

// Version 1 records are read into the same Journal, with version set to 1.
TEST(UpdateJournalTest, ReadsAnEarlierUpdatersRecordAsItsOwn)
{
    const std::string earlier =
        "Fixwell journal\r\nphase installing\r\nfile C:\\Tess\\QRV3.dll\r\nnew C:\\Tess\\QRV3.dll.fixwell-new\r\n"
        "old C:\\Tess\\QRV3.dll.fixwell-old\r\nnone C:\\Tess\\QRV3.dll.fixwell-none\r\nend\r\n";
    const std::optional<Journal> read = Journal::Parse(earlier);
    ASSERT_TRUE(read);
    EXPECT_EQ(1, read->version);
    ASSERT_EQ(1u, read->files.size());
    // A version 1 record has no present line, so the file reads as not present.
    EXPECT_FALSE(read->files[0].present);
    EXPECT_EQ(3, Journal::Parse(TwoFiles().Format())->version);
    // Nor with what only this one writes.
    EXPECT_FALSE(Journal::Parse("Fixwell journal\r\nphase installing\r\nkept C:\\Tess\\Neutral.set\r\nend\r\n"));
    // Only in its own format: this updater's first line with a bare end is neither.
    EXPECT_FALSE(Journal::Parse("Fixwell journal 2" + earlier.substr(earlier.find('\r'))));
}

}  // namespace
}  // namespace fixwell
