// Damage done to a JPEG file's coded data, byte by byte, as a card, a cable
// or a careless tool does it: each layout of one scan or of several (cjpeg's
// files of a scan a component). Every one makes djpeg warn or fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_test {

// Where each scan header of a file stands (FF DA: the coded data holds no
// such pair), where its data begins and where it ends (the marker after it).
struct ScanSpan {
    size_t header = 0;
    size_t data = 0;
    size_t end = 0;
};

inline std::vector<ScanSpan> ScanSpans(const std::vector<uint8_t>& file)
{
    std::vector<ScanSpan> spans;
    for (size_t i = 0; i + 3 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] != 0xDA)
            continue;
        ScanSpan span{i, i + 2 + (static_cast<size_t>(file[i + 2]) << 8 | file[i + 3]), file.size()};
        for (size_t k = span.data; k + 1 < file.size(); ++k)
            if (file[k] == 0xFF && file[k + 1] != 0x00 && (file[k + 1] < 0xD0 || file[k + 1] > 0xD7)) {
                span.end = k;
                break;
            }
        spans.push_back(span);
        i = span.end - 1;
    }
    return spans;
}

// Bytes of an LCG; stuffed: every 0xFF followed by 0x00 (counted), so that
// they stay coded data.
inline std::vector<uint8_t> RandomBytes(size_t count, bool stuffed, uint32_t seed = 99)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        seed = seed * 1664525u + 1013904223u;
        bytes.push_back(static_cast<uint8_t>(seed >> 24));
        if (stuffed && bytes.back() == 0xFF)
            bytes.push_back(0x00);
    }
    bytes.resize(count);
    if (stuffed && bytes.back() == 0xFF)
        bytes.back() = 0xFE;
    return bytes;
}

enum class Damage {
    RestartWithoutInterval,  // RST0 in the data, the frame naming no interval
    RestartInterval65535,    // the same in the second scan (the one of one scan) behind DRI 65535
    RandomScanData,          // the data of the last scan (or the last third of one) random
    TableRedefined,          // the AC table of the last scan redefined before it
    ScanLengthIntoData,      // the last scan header's length 2 bytes into its data
    RandomInsideFirst,       // 2 KiB of random bytes inside the first scan's data
    RandomInsideSecond,      // the same inside the second (Cb) scan's
};

struct DamageLayout {
    const char* name;
    Damage damage;
};

inline const DamageLayout kDamageLayouts[] = {
    {"restart marker, no interval", Damage::RestartWithoutInterval},
    {"restart marker, interval 65535", Damage::RestartInterval65535},
    {"last scan's data random", Damage::RandomScanData},
    {"AC table redefined before the last scan", Damage::TableRedefined},
    {"scan header's length into the data", Damage::ScanLengthIntoData},
    {"2 KiB random inside the first scan", Damage::RandomInsideFirst},
    {"2 KiB random inside the second scan", Damage::RandomInsideSecond},
};

// `file` damaged as the layout says; its scans are those of ScanSpans. A file
// of one scan has its one scan damaged for the layouts of a second scan.
inline std::vector<uint8_t> Damaged(const std::vector<uint8_t>& file, Damage damage)
{
    std::vector<uint8_t> out = file;
    const std::vector<ScanSpan> spans = ScanSpans(file);
    if (spans.empty())
        return out;
    const ScanSpan& first = spans.front();
    const ScanSpan& last = spans.back();
    const ScanSpan& second = spans.size() > 1 ? spans[1] : spans[0];
    // A place in the middle of a scan's data that does not split FF 00.
    auto middle = [&](const ScanSpan& span) {
        size_t at = span.data + (span.end - span.data) / 2;
        while (out[at - 1] == 0xFF)
            ++at;
        return static_cast<std::ptrdiff_t>(at);
    };
    switch (damage) {
    case Damage::RestartInterval65535: {
        const std::vector<uint8_t> dri = {0xFF, 0xDD, 0x00, 0x04, 0xFF, 0xFF};
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(first.header), dri.begin(), dri.end());
        // In the second scan (of fewer MCUs than 65535 here), where no marker is due.
        ScanSpan moved = second;
        moved.data += dri.size();
        moved.end += dri.size();
        out.insert(out.begin() + middle(moved), {0xFF, 0xD0});
        break;
    }
    case Damage::RestartWithoutInterval: out.insert(out.begin() + middle(first), {0xFF, 0xD0}); break;
    case Damage::RandomScanData: {
        const size_t from = spans.size() > 1 ? last.data : last.end - (last.end - last.data) / 3;
        const std::vector<uint8_t> random = RandomBytes(last.end - from, true);
        std::copy(random.begin(), random.end(), out.begin() + static_cast<std::ptrdiff_t>(from));
        break;
    }
    case Damage::TableRedefined: {
        // The scan's AC table becomes the luminance DC table of cjpeg, whose
        // codes the data does not follow.
        const uint8_t table = static_cast<uint8_t>(0x10 | (file[last.header + 6] & 15));
        std::vector<uint8_t> dht = {0xFF, 0xC4, 0x00, 0x1F, table, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        for (uint8_t symbol = 0; symbol < 12; ++symbol)
            dht.push_back(symbol);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(last.header), dht.begin(), dht.end());
        break;
    }
    case Damage::ScanLengthIntoData: out[last.header + 3] = static_cast<uint8_t>(out[last.header + 3] + 2); break;
    case Damage::RandomInsideFirst:
    case Damage::RandomInsideSecond: {
        const std::vector<uint8_t> random = RandomBytes(2048, false, damage == Damage::RandomInsideFirst ? 7 : 11);
        out.insert(out.begin() + middle(damage == Damage::RandomInsideFirst ? first : second), random.begin(),
                   random.end());
        break;
    }
    }
    return out;
}

} // namespace jpeg_test
