// "Image.lst": the camera image window's list of received images, one line
// an image ("<id>\t<path>"), kept in the program folder from one run to the
// next. Appended lines end in a line feed, a whole rewrite's in CR LF; both
// occur in one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/camera_images/file_write.h"
#include "port/port.h"

namespace camimg {

// Thumbnail ids of the list run 1 to 99999999.
inline constexpr int32_t kLastThumbnailId = 99999999;

struct ImageListEntry {
    int32_t id = 0;
    std::string path;
};

// Line feeds end lines, carriage returns are dropped wherever they are, the
// end of the data ends the last line, empty lines are skipped. Lines of any
// length are kept whole: a cut path could name another file.
std::vector<std::string> SplitImageListLines(const char* data, size_t size);

// The id is the decimal number before the first tab, the path everything
// after it; false for a line without a tab or whose id is outside
// 1..99999999 (a damaged line).
bool ParseImageListLine(const std::string& line, ImageListEntry* entry);

std::vector<ImageListEntry> ParseImageList(const char* data, size_t size);

// "%d\t%s\n" for an appended line, "%d\t%s\r\n" for a rewrite's.
std::string FormatImageListLine(const ImageListEntry& entry, bool appended);

// The most a list holds: a line is an id, a tab and a path (some tens of
// bytes, 270 at the longest path Windows takes); 16 MiB is some 60,000
// thumbnails at the longest paths, and a list is rewritten whole in memory.
inline constexpr uint64_t kImageListMaxBytes = uint64_t{16} << 20;

// The entries of the whole file, or none: kAbsent when there is no list
// yet, another failure when the file is there but was not read whole (it
// could not be opened, or its reads gave less than its size at open; a list
// beyond kImageListMaxBytes is kTooLarge).
port::WholeFileRead ReadImageListFile(const char* path, std::vector<ImageListEntry>* entries);

// Adds one line at the end, making the file when it is missing; other
// writers are shut out meanwhile. A list whose last line has no line feed
// (cut by a crash) gets one first, so that the new line stands alone; a
// failed write (a full disk), or a file that does not hold the line after it
// is flushed, is cut back to its old length and answers false.
bool AppendImageListLine(const char* path, const ImageListEntry& entry, const FileWrite& write = nullptr);

// Rewrites the whole list into a new file beside it, which replaces the old
// one only when it holds every byte: a failed write (a full disk) keeps the
// old list and answers false.
bool WriteImageListFile(const char* path, const std::vector<ImageListEntry>& entries,
                        const FileWrite& write = nullptr);

}  // namespace camimg
