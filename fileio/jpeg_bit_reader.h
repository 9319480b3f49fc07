// The bit reader of the entropy-coded data. It behaves as one that reads a
// byte from the stream only when it runs out of bits (0xFF, any fill bytes
// 0xFF after it and the byte after those count as one 0xFF), but takes the
// stream in large pieces and keeps up to 64 bits ahead; Offset, BitsLeft and
// CurrentByte give the state that the byte-at-a-time reader would have, so
// that restarts and the on-demand index see the same stream positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Vorlat/VorlatError.h"
#include "fileio/VorlatStream.h"
#include "fileio/jpeg_huffman.h"

namespace quarnite {

// Where a scan's coded data ends, and the restart markers within it, as a
// walk over the data found them before any of it is decoded.
struct JpegExtent {
    uint32_t end = 0;           // the marker after the data (its first fill byte), or the stream's end
    uint32_t dataEnd = 0;       // where the decode must end: end, or a last restart marker before it
    uint32_t restarts = 0;      // RST0-7 within the data
    bool inOrder = true;        // numbered 0, 1, ... 7, 0, ... from the first
    uint32_t lastRestart = 0;   // the last one's offset (its first fill byte), its end
    uint32_t lastRestartEnd = 0;
    uint32_t marker = 0;        // the code of the marker at end; 0 at the stream's end
};

class JpegBitReader {
public:
    JpegBitReader() = default;
    ~JpegBitReader();
    JpegBitReader(const JpegBitReader&) = delete;
    JpegBitReader& operator=(const JpegBitReader&) = delete;

    void Attach(IVorlatStream* stream);

    // Reads nothing at or past this stream offset (bits there are past the
    // end: Overrun), so that one scan's data never runs into what follows it.
    void SetEnd(uint32_t end);

    // From the current offset, with no bits held: the offset of the first
    // marker (0xFF, any fill bytes 0xFF, and a byte other than 0x00 and
    // RST0-7), or of the end of the data when none comes first, with the
    // restart markers on the way. Leaves the reader there.
    JpegExtent FindMarker();

    // Continues at a stream offset with the unused low bits of the byte
    // before it; a bad code seen before is forgotten.
    void Restart(uint32_t offset, uint32_t bitsLeft, uint32_t currentByte);

    // Drops the unused bits of the current byte (a restart marker follows).
    void DropBits()
    {
        const bool bad = badCode_;
        Restart(Offset(), 0, 0);
        badCode_ = bad;
    }

    // The bytes, as the bits would take them, from the position after the
    // last byte used up to the stream offset `end`, counted up to `most`.
    // The reader stays where it was.
    uint32_t BytesBefore(uint32_t end, uint32_t most);

    // Reads bytes in place of bits, from the position after the last byte used.
    IVorlatError* ReadBytes(uint8_t* out, uint32_t count);
    // A marker's code in place of bits, after any fill bytes; 0 when the
    // bytes there are no marker.
    IVorlatError* ReadMarker(uint32_t* code);

    uint32_t Offset() const;
    uint32_t BitsLeft() const { return static_cast<uint32_t>(bits_) & 7; }
    // The byte whose low BitsLeft bits are still unused (those bits count only).
    uint32_t CurrentByte() const { return (bits_ & 7) ? static_cast<uint32_t>(accumulator_ >> (64 - (bits_ & 7))) : 0; }

    // True once bits past the end of the stream were used.
    bool Overrun() const { return bits_ < padBits_; }
    // True once a code that its table does not hold was decoded.
    bool BadCode() const { return badCode_; }
    void MarkBadCode() { badCode_ = true; }
    // Either of the two: one test after each unit of decoding.
    bool Faulted() const { return bits_ < padBits_ || badCode_; }
    // The chain that ended the data (the stream's own), or a new one; the caller owns it.
    IVorlatError* TakeEndError();

    // Out of line: a block's decode refills at several places, and this
    // inlined at each cost the decode more than the call at the few
    // refills that cannot take eight plain bytes at once.
    __attribute__((noinline)) void Fill()
    {
        if (FillEight(accumulator_, bits_))
            return;
        while (bits_ <= 56) {
            if (next_ == end_ && !More()) {
                bits_ += 8;
                padBits_ += 8;
                taken_ <<= 4;
                continue;
            }
            const uint32_t byte = *next_++;
            uint32_t after = 0;
            if (byte == 0xFF) {
                // The byte after it goes with it (the stuffed 0x00), and so do
                // fill bytes 0xFF before that byte (TakeFill).
                if (next_ != end_ && *next_ != 0xFF) {
                    ++next_;
                    after = 1;
                } else {
                    after = TakeFill();
                }
            }
            accumulator_ |= static_cast<uint64_t>(byte) << (56 - bits_);
            bits_ += 8;
            taken_ = (taken_ << 4) | after;
        }
    }

    // n from 0 to 16.
    uint32_t GetBits(int n)
    {
        if (n == 0)
            return 0;
        if (bits_ < n)
            Fill();
        const uint32_t value = static_cast<uint32_t>(accumulator_ >> (64 - n));
        accumulator_ <<= n;
        bits_ -= n;
        return value;
    }

    uint32_t DecodeSymbol(const JpegHuffmanTree& tree)
    {
        if (bits_ < JpegHuffmanTree::kLookupBits)
            Fill();
        const uint32_t entry = tree.Lookup(static_cast<uint32_t>(accumulator_ >> (64 - JpegHuffmanTree::kLookupBits)));
        const int used = static_cast<int>((entry >> 16) & 0xFF);
        accumulator_ <<= used;
        bits_ -= used;
        if (entry & JpegHuffmanTree::kLeaf) {
            if (entry & JpegHuffmanTree::kInvalid)
                badCode_ = true;
            return entry & 0xFF;
        }
        uint32_t node = entry & 0xFFFF;
        while (node >= JpegHuffmanTree::kRoot && node != JpegHuffmanTree::kFiller)
            node = tree.Child(node, GetBits(1));
        if (node == JpegHuffmanTree::kFiller) {
            badCode_ = true;
            return 1;
        }
        return node;
    }

    // The bits of the accumulator, for a caller that decodes a whole block in
    // registers: the reader's own members would be stored and loaded again
    // around every coefficient written (an int32_t store may alias them).
    // Taken, worked on with the steps below, and put back before any other
    // call on the reader. The next bit is the highest, so a look-up needs no
    // count, and taking bits is one shift.
    struct Window {
        uint64_t accumulator;
        int bits;

        uint32_t Peek() const { return static_cast<uint32_t>(accumulator >> (64 - JpegHuffmanTree::kLookupBits)); }
        // n from 0 to 63, within the bits held.
        void Skip(uint32_t n)
        {
            accumulator <<= n;
            bits -= static_cast<int>(n);
        }
        // n from 1 to 16, within the bits held.
        uint32_t Take(int n)
        {
            const uint32_t value = static_cast<uint32_t>(accumulator >> (64 - n));
            accumulator <<= n;
            bits -= n;
            return value;
        }
    };
    Window TakeWindow() const { return {accumulator_, bits_}; }
    void PutWindow(const Window& window)
    {
        accumulator_ = window.accumulator;
        bits_ = window.bits;
    }
    // Makes sure that at least `least` bits (at most 32: a symbol and its
    // value bits) are held; a refill that cannot take eight plain bytes at
    // once goes through the reader.
    void Prepare(Window& window, int least = 32)
    {
        if (window.bits < least && !FillEight(window.accumulator, window.bits)) {
            PutWindow(window);
            Fill();
            window = TakeWindow();
        }
    }

private:
    bool More();
    // After a byte 0xFF at the end of the bytes held, or before fill bytes:
    // takes the fill bytes and the byte after them, and gives their count. A
    // run of fill bytes longer than four bits of taken_ count goes on as more
    // bytes 0xFF.
    uint32_t TakeFill();

    // Eight bytes at once while none of them is 0xFF, the whole bytes that
    // fit counted; false, with nothing taken, otherwise. The bits put in
    // below those are the stream's next ones, which a later refill puts in
    // again unchanged; so the bits below the held ones are always 0 or the
    // stream's own. Takes fewer than 64 held bits.
    bool FillEight(uint64_t& accumulator, int& bits)
    {
        if (end_ - next_ < 8)
            return false;
        uint64_t word;
        std::memcpy(&word, next_, 8);
        const uint64_t inverted = ~word;
        if ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull)
            return false;
        const int take = (63 - bits) >> 3;
        accumulator |= __builtin_bswap64(word) >> bits;
        bits += 8 * take;
        next_ += take;
        taken_ <<= 4 * take;
        return true;
    }

    IVorlatStream* stream_ = nullptr;
    uint32_t streamSize_ = 0;
    uint32_t limit_ = UINT32_MAX;  // SetEnd: nothing is read from here on
    std::vector<uint8_t> buffer_;
    uint32_t bufferOffset_ = 0;  // stream offset of buffer_[0]
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ended_ = false;
    IVorlatError* endError_ = nullptr;

    uint64_t accumulator_ = 0;  // the high bits_ bits are unused, the rest 0
    int bits_ = 0;
    int padBits_ = 0;           // zero bits put in past the end of the data
    // Four bits per byte put in, newest lowest: the stream bytes read after
    // it (1 for FF 00, more with fill bytes between), so Offset can give them back.
    uint32_t taken_ = 0;
    static constexpr uint32_t kMostAfter = 15;
    bool badCode_ = false;
};

} // namespace quarnite
