// A baseline JPEG written byte by byte whose three components come in
// whatever scans a test names: components 1, 2 and 3, the first sampled 1x1
// or 2x2 and the others 1x1, quantisers of 16, a DC table of five codes of
// three bits (sizes 0 to 4) and an AC table of the one code "0" for the end of
// block. Every block is flat, of a DC value of its own from its component and
// place (-7 to 7), so that a block read from the wrong component or place
// shows; its code is the difference from the prediction of its scan's order.
// A scan may instead carry random data (0xFF stuffed), which a decoder takes
// as codes until the data runs out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace jpeg_test {

struct ScanFileOptions {
    bool restartEachMcu = false;  // a restart interval of 1, in every scan
    bool endMarker = true;        // EOI after the last scan
    int32_t width = 16;
    int32_t height = 8;
    uint8_t lumaSampling = 0x11;  // 0x11 or 0x22
};

struct ScanLayout {
    std::vector<uint8_t> ids;       // the components, in the scan's order
    uint8_t tables = 0x00;          // the table selector byte of each component
    std::vector<uint8_t> before;    // segments written before the scan header
    uint32_t randomBytes = 0;       // random data in place of the blocks' codes
};

// A DHT segment of the file's DC table (class 0) or AC table (class 1) under table number `number`.
inline std::vector<uint8_t> ScanFileTable(int tableClass, int number)
{
    std::vector<uint8_t> segment = {0xFF, 0xC4, 0x00, 0x00, static_cast<uint8_t>(tableClass << 4 | number)};
    uint8_t counts[16] = {};
    std::vector<uint8_t> symbols;
    if (tableClass == 0) {
        counts[2] = 5;
        symbols = {0, 1, 2, 3, 4};
    } else {
        counts[0] = 1;
        symbols = {0x00};
    }
    segment.insert(segment.end(), counts, counts + 16);
    segment.insert(segment.end(), symbols.begin(), symbols.end());
    segment[3] = static_cast<uint8_t>(segment.size() - 2);
    return segment;
}

inline std::vector<uint8_t> ScanFileOf(const std::vector<ScanLayout>& scans, ScanFileOptions options = {})
{
    const int32_t w = options.width, h = options.height;
    const int hMax = options.lumaSampling >> 4, vMax = options.lumaSampling & 15;
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    file.insert(file.end(), 64, 16);
    const uint8_t frame[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
                             static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), 0x03,
                             0x01, options.lumaSampling, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00};
    file.insert(file.end(), frame, frame + sizeof frame);
    for (int tableClass : {0, 1}) {
        const std::vector<uint8_t> table = ScanFileTable(tableClass, 0);
        file.insert(file.end(), table.begin(), table.end());
    }
    if (options.restartEachMcu)
        file.insert(file.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01});

    auto sampling = [&](uint8_t id, int* hc, int* vc) {
        *hc = id == 1 ? hMax : 1;
        *vc = id == 1 ? vMax : 1;
    };
    // The DC value of a component's block (a component the frame does not have gets 0).
    auto value = [](uint8_t id, int32_t bx, int32_t by) -> int32_t {
        return id >= 1 && id <= 3 ? (id * 7 + bx * 5 + by * 3) % 15 - 7 : 0;
    };
    uint32_t random = 12345;
    const int32_t mcuColumns = (w + 8 * hMax - 1) / (8 * hMax), mcuRows = (h + 8 * vMax - 1) / (8 * vMax);
    for (const ScanLayout& scan : scans) {
        file.insert(file.end(), scan.before.begin(), scan.before.end());
        file.insert(file.end(), {0xFF, 0xDA, 0x00, static_cast<uint8_t>(6 + 2 * scan.ids.size()),
                                 static_cast<uint8_t>(scan.ids.size())});
        for (uint8_t id : scan.ids)
            file.insert(file.end(), {id, scan.tables});
        file.insert(file.end(), {0x00, 0x3F, 0x00});
        if (scan.randomBytes) {
            for (uint32_t i = 0; i < scan.randomBytes; ++i) {
                random = random * 1664525u + 1013904223u;
                file.push_back(static_cast<uint8_t>(random >> 24));
                if (file.back() == 0xFF)
                    file.push_back(0x00);
            }
            continue;
        }
        uint32_t bits = 0;
        int held = 0;
        auto put = [&](uint32_t code, int count) {
            bits = (bits << count) | (code & ((1u << count) - 1));
            held += count;
            while (held >= 8) {
                file.push_back(static_cast<uint8_t>(bits >> (held - 8)));
                if (file.back() == 0xFF)
                    file.push_back(0x00);
                held -= 8;
            }
        };
        auto pad = [&]() {
            if (held)
                put((1u << (8 - held)) - 1, 8 - held);
        };
        int32_t predictions[4] = {};
        auto block = [&](uint8_t id, int32_t bx, int32_t by) {
            int32_t& prediction = predictions[id & 3];
            const int32_t diff = value(id, bx, by) - prediction;
            prediction += diff;
            const int size = diff == 0 ? 0 : (std::abs(diff) < 2 ? 1 : std::abs(diff) < 4 ? 2 : std::abs(diff) < 8 ? 3 : 4);
            put(static_cast<uint32_t>(size), 3);
            if (size)
                put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
            put(0, 1);  // end of block
        };
        // One MCU: a block of a scan of one component, or each component's blocks.
        int32_t mcus = 0;
        auto beginMcu = [&]() {
            if (options.restartEachMcu && mcus > 0) {
                pad();
                file.insert(file.end(), {0xFF, static_cast<uint8_t>(0xD0 + (mcus - 1) % 8)});
                for (int32_t& p : predictions)
                    p = 0;
            }
            ++mcus;
        };
        if (scan.ids.size() == 1) {
            int hc = 1, vc = 1;
            sampling(scan.ids[0], &hc, &vc);
            const int32_t columns = ((w * hc + hMax - 1) / hMax + 7) / 8, rows = ((h * vc + vMax - 1) / vMax + 7) / 8;
            for (int32_t by = 0; by < rows; ++by)
                for (int32_t bx = 0; bx < columns; ++bx) {
                    beginMcu();
                    block(scan.ids[0], bx, by);
                }
        } else {
            for (int32_t my = 0; my < mcuRows; ++my)
                for (int32_t mx = 0; mx < mcuColumns; ++mx) {
                    beginMcu();
                    for (uint8_t id : scan.ids) {
                        int hc = 1, vc = 1;
                        sampling(id, &hc, &vc);
                        for (int y = 0; y < vc; ++y)
                            for (int x = 0; x < hc; ++x)
                                block(id, mx * hc + x, my * vc + y);
                    }
                }
        }
        pad();
    }
    if (options.endMarker)
        file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// Scans named by their components alone, each with table 0.
inline std::vector<uint8_t> ScanFile(const std::vector<std::vector<uint8_t>>& scans, ScanFileOptions options = {})
{
    std::vector<ScanLayout> layouts;
    for (const std::vector<uint8_t>& ids : scans)
        layouts.push_back({ids, 0x00, {}, 0});
    return ScanFileOf(layouts, options);
}

} // namespace jpeg_test
