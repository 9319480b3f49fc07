// A TIFF file put together byte by byte, in either byte order, for layouts
// that our writer never makes: several IFDs of RGB strips, any entry of any
// type and count, repeated entries. Used by the file library's tests and by
// the program's tests that hand such files to the folder batch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tiff_test {

class TiffComposer {
public:
    enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7 };

    struct Entry {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        std::vector<uint8_t> value;  // in file order: inline up to 4 bytes, else placed behind the IFD
        bool fieldGiven = false;     // the value field is `field` as it stands (an offset of our choosing)
        uint32_t field = 0;
    };

    explicit TiffComposer(bool bigEndian) : big_(bigEndian)
    {
        bytes_ = {static_cast<uint8_t>(big_ ? 'M' : 'I'), static_cast<uint8_t>(big_ ? 'M' : 'I'), 0, 0, 0, 0, 0, 0};
        Put16(2, 42);
    }

    // An entry of 16- or 32-bit values in the file's order.
    Entry Shorts(uint16_t tag, const std::vector<uint32_t>& values) const { return Numbers(tag, kShort, values); }
    Entry Longs(uint16_t tag, const std::vector<uint32_t>& values) const { return Numbers(tag, kLong, values); }
    // An entry whose value is `value` byte for byte, with the type and count given.
    static Entry Raw(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value)
    {
        return Entry{tag, type, count, std::move(value)};
    }

    // The strip and layout entries of an RGB image of `bits` (8 or 16) per
    // sample, one strip, whose samples (row by row, R G B) are appended now.
    std::vector<Entry> RgbImage(uint32_t width, uint32_t height, uint32_t bits, const std::vector<uint16_t>& samples)
    {
        std::vector<uint8_t> data;
        for (uint16_t v : samples) {
            if (bits == 8) {
                data.push_back(static_cast<uint8_t>(v));
            } else {
                data.push_back(static_cast<uint8_t>(big_ ? v >> 8 : v));
                data.push_back(static_cast<uint8_t>(big_ ? v : v >> 8));
            }
        }
        const uint32_t at = Append(data);
        return {Longs(256, {width}),
                Longs(257, {height}),
                Shorts(258, {bits, bits, bits}),
                Shorts(259, {1}),
                Shorts(262, {2}),
                Longs(273, {at}),
                Shorts(277, {3}),
                Longs(278, {height}),
                Longs(279, {static_cast<uint32_t>(data.size())})};
    }

    // Appends an IFD of `entries` (put in ascending tag order; entries of one
    // tag keep their order) with their values behind it, linked from the
    // header or the IFD added before it, or from nowhere (a SubIFD, which an
    // entry 330 of a later IFD names). Returns its offset.
    uint32_t AddIfd(std::vector<Entry> entries, bool linked = true)
    {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        if (bytes_.size() % 2)
            bytes_.push_back(0);
        const uint32_t at = static_cast<uint32_t>(bytes_.size());
        if (linked)
            Put32(link_, at);
        bytes_.resize(at + 2 + 12 * entries.size() + 4, 0);
        Put16(at, static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const uint32_t entry = static_cast<uint32_t>(at + 2 + 12 * i);
            Put16(entry, e.tag);
            Put16(entry + 2, e.type);
            Put32(entry + 4, e.count);
            if (e.fieldGiven) {
                Put32(entry + 8, e.field);
            } else if (e.value.size() <= 4) {
                std::copy(e.value.begin(), e.value.end(), bytes_.begin() + entry + 8);
            } else {
                if (bytes_.size() % 2)
                    bytes_.push_back(0);
                Put32(entry + 8, Append(e.value));
            }
        }
        if (linked)
            link_ = static_cast<uint32_t>(at + 2 + 12 * entries.size());
        return at;
    }

    // Sets the next-IFD offset of the IFD at `ifd` (one added unlinked: a
    // chain of SubIFDs).
    void SetNext(uint32_t ifd, uint32_t next)
    {
        const uint32_t entries = big_ ? bytes_[ifd] << 8 | bytes_[ifd + 1] : bytes_[ifd + 1] << 8 | bytes_[ifd];
        Put32(ifd + 2 + 12 * entries, next);
    }

    uint32_t Append(const std::vector<uint8_t>& data)
    {
        const uint32_t at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return at;
    }

    const std::vector<uint8_t>& File() const { return bytes_; }

private:
    Entry Numbers(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values) const
    {
        const int width = type == kShort ? 2 : 4;
        Entry e{tag, type, static_cast<uint32_t>(values.size()), {}};
        for (uint32_t v : values)
            for (int i = 0; i < width; ++i)
                e.value.push_back(static_cast<uint8_t>(v >> (8 * (big_ ? width - 1 - i : i))));
        return e;
    }
    void Put16(uint32_t at, uint16_t v)
    {
        bytes_[at + (big_ ? 1 : 0)] = static_cast<uint8_t>(v);
        bytes_[at + (big_ ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    }
    void Put32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + (big_ ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    }

    bool big_;
    std::vector<uint8_t> bytes_;
    uint32_t link_ = 4;  // where the next IFD's offset goes
};

}  // namespace tiff_test
