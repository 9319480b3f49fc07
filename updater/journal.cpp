/*
 * Builds and reads the update journal as text: Format writes the lines in a fixed order and passes
 * them to Sealed, which appends an "end" line holding the line count and a CRC-32 of everything
 * before the checksum. Parse accepts a text only if sealing its body again gives back the same
 * bytes, then checks each line's keyword, order and uniqueness. Parse also accepts two earlier
 * layouts, which it tells apart by their first line. MayBeCutCopy recognises what an interrupted
 * write of such a text may leave behind.
 */
#include "updater/journal.h"

#include <cstdint>
#include <cstdio>

namespace fixwell {

namespace {

const char* const kFirstLine = "Fixwell journal 3";
const char* const kSealedFirstLine = "Fixwell journal 2";
const char* const kEarlierFirstLine = "Fixwell journal";

// CRC-32 as zlib and PNG compute it (reflected, polynomial 0xEDB88320).
struct CrcTable {
    uint32_t entries[256];
    // constexpr, so the table is built at compile time; each entry is the CRC of one byte value
    // after eight shifts.
    constexpr CrcTable() : entries()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t crc = n;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            entries[n] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes)
        crc = kCrcTable.entries[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

}  // namespace

std::string Journal::Sealed(const std::string& body)
{
    // Starts at 1 to count the end line itself: a body of two lines ending in "\n" gives "end 3".
    size_t lines = 1;
    for (const char c : body)
        lines += c == '\n';
    // The checksum covers the count and the space after it, so editing either changes the
    // checksum.
    std::string text = body + "end " + std::to_string(lines) + " ";
    char check[9];
    // Nine bytes hold eight zero-padded hex digits and the terminator.
    std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(Crc32(text)));
    return text + check + "\r\n";
}

std::string Journal::Format() const
{
    std::string text = std::string(kFirstLine) + "\r\n";
    text += phase == kInstalled ? "phase installed\r\n" : "phase installing\r\n";
    for (const std::string& path : retired)
        text += "retired " + path + "\r\n";
    for (const std::string& target : kept)
        text += "kept " + target + "\r\n";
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
    return Sealed(text);
}

bool Journal::MayBeCutCopy(const std::string& bytes)
{
    // An empty input, or one made only of zero bytes, counts as a cut copy.
    if (bytes.find_first_not_of('\0') == std::string::npos)
        return true;
    const std::string first = std::string(kFirstLine) + "\r\n";
    // True when bytes is a prefix of the first line, such as "Fixwell j", or when bytes begins
    // with the whole first line.
    return first.compare(0, bytes.size(), bytes, 0, first.size()) == 0;
}

std::optional<Journal> Journal::Parse(const std::string& text)
{
    // Checked before anything in it is read: the count, the check and every
    // byte of the last line as they are written.
    const std::string first = std::string(kFirstLine) + "\r\n";
    const std::string sealedFirst = std::string(kSealedFirstLine) + "\r\n";
    const bool whole = text.compare(0, first.size(), first) == 0;
    const bool sealed = whole || text.compare(0, sealedFirst.size(), sealedFirst) == 0;
    // The body runs through the newline that ends the next-to-last line; the size - 2 skips the
    // final newline. Sealing that body again must reproduce the text byte for byte.
    if (sealed && (text.size() < 2 || Sealed(text.substr(0, text.rfind('\n', text.size() - 2) + 1)) != text))
        return std::nullopt;

    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Text after the last newline makes the whole journal invalid.
        if (end == std::string::npos)
            return std::nullopt;  // the last line is ended too
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    // The first line, the phase line and the end line are the fewest a journal can have.
    if (lines.size() < 3)
        return std::nullopt;
    Journal journal;
    journal.version = whole ? 3 : 2;
    if (!sealed) {
        if (lines.front() != kEarlierFirstLine || lines.back() != "end")
            return std::nullopt;
        journal.version = 1;
    }

    bool phaseSeen = false;
    // Only the lines between the first and the last are records.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        // Also false for "key " with an empty value.
        const bool hasValue = space != std::string::npos && !value.empty();
        // The most recent file block. It is taken again on each line because push_back may move
        // the vector's elements.
        JournalFile* file = journal.files.empty() ? nullptr : &journal.files.back();
        if (key == "phase" && !phaseSeen && (value == "installing" || value == "installed")) {
            journal.phase = value == "installed" ? kInstalled : kInstalling;
            phaseSeen = true;
        } else if (key == "retired" && hasValue && journal.files.empty()) {
            journal.retired.push_back(value);
        } else if (key == "kept" && hasValue && journal.version == 3 && journal.files.empty()) {
            journal.kept.push_back(value);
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
    // Every block must name all three marks.
    for (const JournalFile& file : journal.files)
        if (file.newMark.empty() || file.oldMark.empty() || file.absentMark.empty())
            return std::nullopt;
    return journal;
}

}  // namespace fixwell
