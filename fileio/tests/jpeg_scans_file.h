// A small baseline JPEG written byte by byte whose three components come in
// whatever scans a test names: 16 x 8 pixels, components 1, 2 and 3 sampled
// 1x1, quantisers of 16, a DC table of the one code "0" for a value of two
// bits and an AC table of the one code "0" for the end of block. Every block
// is "0", its two value bits, "0"; each component's two blocks have values of
// their own, so a block read from the wrong component or place shows.
#pragma once

#include <cstdint>
#include <vector>

namespace jpeg_test {

struct ScanFileOptions {
    bool restartEachMcu = false;  // a restart interval of 1, in every scan
    bool endMarker = true;        // EOI after the last scan
};

inline std::vector<uint8_t> ScanFile(const std::vector<std::vector<uint8_t>>& scans, ScanFileOptions options = {})
{
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    file.insert(file.end(), 64, 16);
    const uint8_t tables[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03,
                              0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00,
                              0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02,
                              0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    file.insert(file.end(), tables, tables + sizeof tables);
    if (options.restartEachMcu)
        file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});
    // The value bits of each component's two blocks (a component the frame
    // does not have gets 00).
    auto value = [](uint8_t id, int block) -> uint32_t {
        static const uint32_t kValues[3][2] = {{3, 1}, {2, 0}, {1, 3}};
        return id >= 1 && id <= 3 ? kValues[id - 1][block] : 0;
    };
    for (const std::vector<uint8_t>& ids : scans) {
        file.insert(file.end(), {0xFF, 0xDA, 0x00, static_cast<uint8_t>(6 + 2 * ids.size()),
                                 static_cast<uint8_t>(ids.size())});
        for (uint8_t id : ids)
            file.insert(file.end(), {id, 0x00});
        file.insert(file.end(), {0x00, 0x3F, 0x00});
        uint32_t bits = 0;
        int held = 0;
        auto put = [&](uint32_t code, int count) {
            bits = (bits << count) | code;
            held += count;
            while (held >= 8) {
                file.push_back(static_cast<uint8_t>(bits >> (held - 8)));
                held -= 8;
            }
        };
        auto pad = [&]() {
            if (held)
                put((1u << (8 - held)) - 1, 8 - held);
        };
        // One MCU a block of each component named, left block first.
        for (int block = 0; block < 2; ++block) {
            if (block && options.restartEachMcu) {
                pad();
                file.insert(file.end(), {0xFF, 0xD0});
            }
            for (uint8_t id : ids)
                put(value(id, block) << 1, 4);
        }
        pad();
    }
    if (options.endMarker)
        file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

} // namespace jpeg_test
