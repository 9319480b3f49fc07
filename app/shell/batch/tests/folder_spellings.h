// Spellings of one existing folder that the system takes for it: separators
// turned, doubled or trailing, "." and "..", a trailing dot, other letter
// case, and its short name (its identity alone tells that one). The batch
// tests give them where the source folder is meant.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace batch_test {

// `folder` as given first; its short name differs when a part of it has a long
// name.
inline std::vector<std::string> FolderSpellings(const std::string& folder)
{
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; });
    char shortName[MAX_PATH] = {};
    ::GetShortPathNameA(folder.c_str(), shortName, sizeof shortName);
    return {folder, forward, folder + "\\\\", folder + "\\.", folder + "\\sub\\..", folder + ".", upper, shortName};
}

}  // namespace batch_test
