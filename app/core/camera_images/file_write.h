// How the camera image window's own files ("Image.lst", the ".ipi"
// sidecars) are written: through fwrite, or through a writer that a test
// gives to stop part way as a full disk does.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

namespace camimg {

// fwrite's shape: the number of items written.
using FileWrite = std::function<size_t(const void* data, size_t size, size_t count, std::FILE* file)>;

// `write`, or fwrite when it is empty.
inline size_t WriteItems(const FileWrite& write, const void* data, size_t size, size_t count, std::FILE* file)
{
    return write ? write(data, size, count, file) : std::fwrite(data, size, count, file);
}

}  // namespace camimg
