/*
 * Pulls two pieces out of path text by scanning for separators: a file's extension with its dot,
 * and the root of the volume that holds a folder, each returned as a new string.
 */
#include "app/shell/received/received_names.h"

namespace shell {

std::string ReceivedFileExtension(std::string_view path)
{
    const size_t separator = path.find_last_of("\\/:");
    const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return {};
    return std::string(path.substr(dot));
}

std::string WatchedVolumeRoot(std::string_view folder)
{
    if (folder.substr(0, 2) == "\\\\") {
        // The backslash that ends the share name: the second after the pair.
        const size_t serverEnd = folder.find('\\', 2);
        // For \\server there is no backslash after the server name, so both ends stay npos and the
        // whole text plus a backslash is returned.
        const size_t shareEnd = serverEnd == std::string_view::npos ? serverEnd : folder.find('\\', serverEnd + 1);
        std::string root(shareEnd == std::string_view::npos ? folder : folder.substr(0, shareEnd));
        if (root.back() != '\\')
            root += '\\';
        return root;
    }
    const size_t first = folder.find('\\');
    if (first == std::string_view::npos)
        return std::string(folder) + "\\";
    return std::string(folder.substr(0, first + 1));
}

}  // namespace shell
