// The update tool's record of its own work, kept beside the installed
// program while it changes anything, so that a run cut off is undone or
// finished from what it wrote and never from names it happens to find.
//
// "Fixwell.jnl", plain text, one record a line, a keyword, a space and its
// value; replaced whole on every write:
//   Fixwell journal             the first line
//   phase installing|installed  installing: undone by the next run;
//                               installed: finished by the next run
//   retired <path>              deleted once installed
//   file <target>               a target, then the names beside it:
//   new <path>                    the new copy
//   old <path>                    the old file, renamed
//   none <path>                   an empty file: the target did not exist
//   present                       the target was there when the run began
//   restart                       the new copy takes the target's place at
//                                 the next restart
//   end                         the last line; a journal without it is not read
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fixwell {

constexpr const char* kJournalName = "Fixwell.jnl";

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
    std::vector<JournalFile> files;

    std::string Format() const;
    // Null for anything but a whole journal in the format above.
    static std::optional<Journal> Parse(const std::string& text);
};

}  // namespace fixwell
