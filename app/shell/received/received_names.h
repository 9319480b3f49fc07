// Where a received file goes: the extension its numbered name in the
// thumbnail folder keeps, and the volume roots that the storage watch
// observes.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The extension of the file name with its dot: the last dot after the last
// "\", "/" or ":", empty when the name has none (a dot in a folder name is
// not an extension).
std::string ReceivedFileExtension(std::string_view path);

// The root of the volume that holds a folder, as the storage watch sees it:
// a network path "\\server\share" up to the end of the share name, with a
// backslash; else the text up to the first backslash, or the whole path
// with a backslash when it has none.
std::string WatchedVolumeRoot(std::string_view folder);

}  // namespace shell
