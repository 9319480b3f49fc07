// A JPEG's colour profile stored again in chunks of the caller's choosing:
// the sets that other programs write, in order or not, and broken ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace install_test {

// A JPEG with its ICC APP2 segments taken out and the profile put back in
// `count` chunks, stored in the given order of numbers (from 1, repeats and
// gaps as given), right after the start of the file.
inline std::vector<uint8_t> Rechunked(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& profile,
                                      int count, const std::vector<int>& order)
{
    std::vector<uint8_t> rest(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        const bool icc = jpeg[at + 1] == 0xE2 && length >= 16 && std::memcmp(&jpeg[at + 4], "ICC_PROFILE", 12) == 0;
        if (!icc)
            rest.insert(rest.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
        at += 2 + length;
    }
    rest.insert(rest.end(), jpeg.begin() + long(at), jpeg.end());
    const size_t part = (profile.size() + size_t(count) - 1) / size_t(count);
    std::vector<uint8_t> chunks;
    for (int number : order) {
        const size_t from = std::min(profile.size(), part * size_t(number - 1));
        const size_t to = std::min(profile.size(), from + part);
        const size_t length = 2 + 14 + (to - from);
        const uint8_t head[4] = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)};
        chunks.insert(chunks.end(), head, head + 4);
        const char* id = "ICC_PROFILE";
        chunks.insert(chunks.end(), id, id + 12);
        chunks.push_back(uint8_t(number));
        chunks.push_back(uint8_t(count));
        chunks.insert(chunks.end(), profile.begin() + long(from), profile.begin() + long(to));
    }
    rest.insert(rest.begin() + 2, chunks.begin(), chunks.end());
    return rest;
}

}  // namespace install_test
