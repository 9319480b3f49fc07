// The update tool's record of its own work, kept beside the installed
// program while it changes anything, so that a run cut off is undone or
// finished from what it wrote and never from names it happens to find.
//
// "Fixwell.jnl", plain text, one record a line, a keyword, a space and its
// value; replaced whole on every write:
//   Fixwell journal 3           the first line
//   phase installing|installed  installing: undone by the next run;
//                               installed: finished by the next run
//   retired <path>              deleted once installed
//   kept <target>               a target of the update the run leaves as
//                               it is (as new already, or not for this
//                               installation): with the file blocks, every
//                               target of the update is named once
//   file <target>               a target, then the names beside it:
//   new <path>                    the new copy
//   old <path>                    the old file, renamed
//   none <path>                   an empty file: the target did not exist
//   present                       the target was there when the run began
//   restart                       the new copy takes the target's place at
//                                 the next restart
//   end <lines> <check>         the last line: the record's number of lines,
//                               this one included, and the CRC-32 of every
//                               byte before <check>, eight hex digits. Any
//                               change of the record shows in them.
// Earlier updaters wrote "Fixwell journal 2" first and no `kept` lines;
// before that "Fixwell journal" first and "end" alone last, and the first of
// them no `present`: nothing in such a record shows a change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixwell {

constexpr const char* kJournalName = "Fixwell.jnl";
// The most a journal (or a copy of one) holds: a line of a few hundred
// bytes at most for each of the few names of each target of the update.
constexpr uint64_t kJournalMaxBytes = uint64_t{1} << 20;

struct JournalFile {
    std::string target;
    std::string newMark;
    std::string oldMark;
    std::string absentMark;
    bool atRestart = false;
    bool present = false;
};

struct Journal {
    enum Phase { kInstalling, kInstalled };
    Phase phase = kInstalling;
    std::vector<std::string> retired;
    std::vector<std::string> kept;
    std::vector<JournalFile> files;
    // 3 as this updater writes it; 2 sealed without `kept`; 1 with a bare
    // "end" (an earlier updater's).
    int version = 3;

    std::string Format() const;
    // `body`, whole lines from the first line on, with its last line added.
    static std::string Sealed(const std::string& body);
    // Null for anything but a whole journal in the format above, or in an
    // earlier updater's.
    static std::optional<Journal> Parse(const std::string& text);
    // What a write of a journal in the format above can leave when it is cut
    // off: no bytes, zeros where the disk had not been given them yet, or a
    // start of such a journal, its first line whole or cut.
    static bool MayBeCutCopy(const std::string& bytes);
};

}  // namespace fixwell
