/*
 * Turns the list's bytes into entries, and entries into lines with the line end of their kind. An
 * append changes the file in place and cuts it back on failure. A rewrite goes to a new file that
 * replaces the old one only on Commit. Both write through WriteItems, so a test's writer can stop
 * either part way.
 */
#include "app/core/camera_images/image_list.h"

#include <cstdlib>

#include "port/port.h"

#if defined(_WIN32)
#include <share.h>
#endif

namespace camimg {

std::vector<std::string> SplitImageListLines(const char* data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!line.empty())
                lines.push_back(std::move(line));
            // A moved-from string has no promised content, so it is emptied before the next line;
            // "1\tA\r\n\r\n2\tB" gives "1\tA" and "2\tB".
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool ParseImageListLine(const std::string& line, ImageListEntry* entry)
{
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return false;
    // strtol rather than atoi: the same digits, without atoi's overflow.
    const std::string number = line.substr(0, tab);
    const long id = std::strtol(number.c_str(), nullptr, 10);
    // strtol reads the leading digits ("12x" gives 12), gives 0 for none and saturates on
    // overflow, so each of these cases fails this range test, which also keeps the cast below in
    // range.
    if (id < 1 || id > kLastThumbnailId)
        return false;
    entry->id = static_cast<int32_t>(id);
    // Later tabs stay in the path, and an empty path is accepted.
    entry->path = line.substr(tab + 1);
    return true;
}

std::vector<ImageListEntry> ParseImageList(const char* data, size_t size)
{
    std::vector<ImageListEntry> entries;
    for (const std::string& line : SplitImageListLines(data, size)) {
        ImageListEntry entry;
        if (ParseImageListLine(line, &entry))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string FormatImageListLine(const ImageListEntry& entry, bool appended)
{
    return std::to_string(entry.id) + "\t" + entry.path + (appended ? "\n" : "\r\n");
}

port::WholeFileRead ReadImageListFile(const char* path, std::vector<ImageListEntry>* entries)
{
    // Emptied first, so every failure answers no entries.
    entries->clear();
    std::vector<uint8_t> bytes;
    const port::WholeFileRead read = port::ReadWholeFile(path, &bytes, kImageListMaxBytes);
    if (read == port::WholeFileRead::kRead)
        *entries = ParseImageList(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return read;
}

bool AppendImageListLine(const char* path, const ImageListEntry& entry, const FileWrite& write)
{
#if defined(_WIN32)
    std::FILE* file = _fsopen(path, "a+b", _SH_DENYWR);
#else
    std::FILE* file = std::fopen(path, "a+b");
#endif
    if (!file)
        return false;
    // Unbuffered: a write that failed leaves nothing for the close to write
    // after the cut.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::string line = FormatImageListLine(entry, true);
    // end is the old length, or -1 when it cannot be found, and then nothing is written.
    const long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    bool written = end >= 0;
    // For a file ending in "3\tA", the byte before end is 'A', so appending id 4 with path B
    // writes "\n4\tB\n"; an empty file skips this check.
    if (written && end > 0 && std::fseek(file, end - 1, SEEK_SET) == 0 && std::fgetc(file) != '\n')
        line.insert(0, "\n");
    // Appending mode writes at the end whatever was read; the seek lets it write after a read.
    if (written)
        written = std::fseek(file, 0, SEEK_END) == 0 &&
                  WriteItems(write, line.data(), 1, line.size(), file) == line.size() &&
                  port::WrittenWhole(file, static_cast<uint64_t>(end) + line.size());
    // Asked before the cut gives the disk its room back.
    const int cause = written ? errno : port::WriteFailureCause(path, line.size(), errno);
    if (!written && end >= 0) {
#if defined(_WIN32)
        port::FileChsize(_fileno(file), end);
#else
        port::FileChsize(fileno(file), end);
#endif
    }
    if (std::fclose(file) != 0)
        written = false;
    // The cut and fclose may change errno, so the caller gets the cause taken before them.
    errno = cause;
    return written;
}

bool WriteImageListFile(const char* path, const std::vector<ImageListEntry>& entries, const FileWrite& write)
{
    port::ReplacingFile out;
    if (!out.Open(path))
        return false;
    for (const ImageListEntry& entry : entries) {
        const std::string line = FormatImageListLine(entry, false);
        if (WriteItems(write, line.data(), 1, line.size(), out.File()) != line.size())
            return false;  // the old list stays; the new file goes with `out`
    }
    return out.Commit();
}

}  // namespace camimg
