#include "updater/journal.h"

namespace fixwell {

namespace {

const char* const kFirstLine = "Fixwell journal";

}  // namespace

std::string Journal::Format() const
{
    std::string text = std::string(kFirstLine) + "\r\n";
    text += phase == kInstalled ? "phase installed\r\n" : "phase installing\r\n";
    for (const std::string& path : retired)
        text += "retired " + path + "\r\n";
    for (const JournalFile& file : files) {
        text += "file " + file.target + "\r\n";
        text += "new " + file.newMark + "\r\n";
        text += "old " + file.oldMark + "\r\n";
        text += "none " + file.absentMark + "\r\n";
        if (file.present)
            text += "present\r\n";
        if (file.atRestart)
            text += "restart\r\n";
    }
    return text + "end\r\n";
}

std::optional<Journal> Journal::Parse(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return std::nullopt;  // the last line is ended too
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    if (lines.size() < 3 || lines.front() != kFirstLine || lines.back() != "end")
        return std::nullopt;

    Journal journal;
    bool phaseSeen = false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        const bool hasValue = space != std::string::npos && !value.empty();
        JournalFile* file = journal.files.empty() ? nullptr : &journal.files.back();
        if (key == "phase" && !phaseSeen && (value == "installing" || value == "installed")) {
            journal.phase = value == "installed" ? kInstalled : kInstalling;
            phaseSeen = true;
        } else if (key == "retired" && hasValue && journal.files.empty()) {
            journal.retired.push_back(value);
        } else if (key == "file" && hasValue) {
            journal.files.push_back({value, "", "", "", false, false});
        } else if (key == "new" && hasValue && file && file->newMark.empty()) {
            file->newMark = value;
        } else if (key == "old" && hasValue && file && file->oldMark.empty()) {
            file->oldMark = value;
        } else if (key == "none" && hasValue && file && file->absentMark.empty()) {
            file->absentMark = value;
        } else if (line == "restart" && file && !file->atRestart) {
            file->atRestart = true;
        } else if (line == "present" && file && !file->present) {
            file->present = true;
        } else {
            return std::nullopt;
        }
    }
    if (!phaseSeen)
        return std::nullopt;
    for (const JournalFile& file : journal.files)
        if (file.newMark.empty() || file.oldMark.empty() || file.absentMark.empty())
            return std::nullopt;
    return journal;
}

}  // namespace fixwell
