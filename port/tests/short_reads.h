// For the tests of readers of whole files: a file system whose reads of a
// file end before the size it reported (a network or user-space file
// system), or a file that another program cuts while it is being read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "port/port.h"

namespace port_test {

// While it lives, the reads of a file whose path ends in `name` give `end`
// bytes at most; with `cut`, the file itself is cut to `end` bytes once it is
// open. Other files read as they are.
class ShortReads {
public:
    ShortReads(std::string name, uint64_t end, bool cut = false)
    {
        State() = {std::move(name), end, cut};
        port::ReadEndOverride() = EndReads;
    }
    ~ShortReads() { port::ReadEndOverride() = nullptr; }
    ShortReads(const ShortReads&) = delete;
    ShortReads& operator=(const ShortReads&) = delete;

private:
    struct Settings {
        std::string name;
        uint64_t end = 0;
        bool cut = false;
    };
    static Settings& State()
    {
        static Settings settings;
        return settings;
    }
    static uint64_t EndReads(const char* path, uint64_t size)
    {
        const Settings& s = State();
        const std::string p = path;
        if (p.size() < s.name.size() || p.compare(p.size() - s.name.size(), s.name.size(), s.name) != 0)
            return size;
        if (!s.cut)
            return s.end;
        std::error_code error;
        std::filesystem::resize_file(path, s.end, error);
        return size;
    }
};

// A file of `size` bytes that costs no disk: one byte at its end, a hole
// before it (Wine writes through to the host's file system, which keeps the
// hole too). False when it could not be made.
inline bool WriteHollowFile(const std::string& path, uint64_t size)
{
    const int fd = port::FileOpen(path.c_str(), port::kReadWrite | port::kCreate | port::kTruncate);
    if (fd < 0)
        return false;
    const char last = 0;
    const bool made = size == 0 || (port::FileSeek(fd, static_cast<int64_t>(size - 1), SEEK_SET) ==
                                        static_cast<int64_t>(size - 1) &&
                                    port::FileWrite(fd, &last, 1) == 1);
    return port::FileClose(fd) == 0 && made;
}

}  // namespace port_test
