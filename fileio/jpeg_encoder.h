// The baseline JPEG encoder: an 8-bit grey or 24-bit RGB image source becomes
// one sequential scan with the standard Huffman tables, at one of five quality
// levels that fix the quantisers, the chroma sampling and the transform. It
// works in bands of at most 128 rows, one band per Execute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Vorlat/VorlatDataSource.h"
#include "fileio/VorlatStream.h"
#include "port/slab_memory.h"

namespace quarnite {

// Forward transforms on level-shifted samples in natural order, in place.
// Fast: the scaled AAN transform (outputs carry the factors that the
// multiplier tables take out). Accurate: outputs are 8 times the coefficients.
void ForwardDctFast(int32_t* block);
void ForwardDctAccurate(int32_t* block);

// Multiplier of a quantiser entry of levels 1 to 4 at natural position (row, column).
uint32_t QuantMultiplier(uint32_t quant, int row, int column);

// A quantiser in natural order: the quotient of x is (|x| m + 32768) >> 16, at
// most the limit (the largest category of the code tables), with x's sign.
// m = 8192 is level 5's rounded division by 8.
struct JpegQuantizer {
    alignas(16) uint16_t multiplier16[64];  // m, or 65535 where m = 65536
    alignas(16) int16_t limit[64];
    uint32_t multiplier[64];
    void Set(const uint32_t* multipliers);
};

// Transforms the 8 x 8 level-shifted samples (rows `stride` apart, each in
// [-128, 128]) and quantises them into 64 coefficients in natural order.
// Returns the mask of the non-zero ones, bit k for zigzag position k.
uint64_t TransformBlockPortable(const int16_t* samples, ptrdiff_t stride, bool accurate,
                                const JpegQuantizer& quantizer, int16_t* coefficients);
#if defined(__SSE2__)
uint64_t TransformBlockSse2(const int16_t* samples, ptrdiff_t stride, bool accurate, const JpegQuantizer& quantizer,
                            int16_t* coefficients);
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// Two blocks side by side (the second at samples + 8) at once, each with
// TransformBlockSse2's results; nonzero gets both masks. For a processor that
// has AVX2: HaveAvx2 (jpeg_idct_avx2.cpp).
#define QZ_JPEG_AVX2_FDCT 1
bool HaveAvx2();
void TransformTwoBlocksAvx2(const int16_t* samples, ptrdiff_t stride, bool accurate, const JpegQuantizer& quantizer,
                            int16_t* first, int16_t* second, uint64_t* nonzero);
#endif
inline uint64_t TransformBlock(const int16_t* samples, ptrdiff_t stride, bool accurate,
                               const JpegQuantizer& quantizer, int16_t* coefficients)
{
#if defined(__SSE2__)
    return TransformBlockSse2(samples, stride, accurate, quantizer, coefficients);
#else
    return TransformBlockPortable(samples, stride, accurate, quantizer, coefficients);
#endif
}

// Colour conversion of a row of 24-bit RGB pixels: the luminance of `count`
// pixels; the chroma of `count` pixels `step` (1 or 2) apart. Reads no byte
// past the last pixel converted.
void ConvertLumaRowPortable(const uint8_t* rgb, int32_t count, int16_t* luma);
void ConvertChromaRowPortable(const uint8_t* rgb, int32_t count, int32_t step, int16_t* cb, int16_t* cr);
#if defined(__SSE2__)
void ConvertLumaRowSse2(const uint8_t* rgb, int32_t count, int16_t* luma);
void ConvertChromaRowSse2(const uint8_t* rgb, int32_t count, int32_t step, int16_t* cb, int16_t* cr);
#endif
inline void ConvertLumaRow(const uint8_t* rgb, int32_t count, int16_t* luma)
{
#if defined(__SSE2__)
    ConvertLumaRowSse2(rgb, count, luma);
#else
    ConvertLumaRowPortable(rgb, count, luma);
#endif
}
inline void ConvertChromaRow(const uint8_t* rgb, int32_t count, int32_t step, int16_t* cb, int16_t* cr)
{
#if defined(__SSE2__)
    ConvertChromaRowSse2(rgb, count, step, cb, cr);
#else
    ConvertChromaRowPortable(rgb, count, step, cb, cr);
#endif
}

// Both at once, each pixel read once: the luminance of `count` pixels and the
// chroma of every `step`-th from the first; the same values as the two above.
void ConvertRowPortable(const uint8_t* rgb, int32_t count, int32_t step, int16_t* luma, int16_t* cb, int16_t* cr);
#if defined(__SSE2__)
void ConvertRowSse2(const uint8_t* rgb, int32_t count, int32_t step, int16_t* luma, int16_t* cb, int16_t* cr);
#endif
inline void ConvertRow(const uint8_t* rgb, int32_t count, int32_t step, int16_t* luma, int16_t* cb, int16_t* cr)
{
#if defined(__SSE2__)
    ConvertRowSse2(rgb, count, step, luma, cb, cr);
#else
    ConvertRowPortable(rgb, count, step, luma, cb, cr);
#endif
}

class CJpegEncoder {
public:
    explicit CJpegEncoder(IVorlatStream* stream);
    virtual ~CJpegEncoder();
    CJpegEncoder(const CJpegEncoder&) = delete;
    CJpegEncoder& operator=(const CJpegEncoder&) = delete;

    // Reads the source's size and type, writes DQT, SOF0, DHT and SOS.
    virtual IVorlatError* Begin(IVorlatDataSource* source, int32_t quality);
    // Encodes the next band; after the last one ends the data and writes EOI.
    virtual IVorlatError* Execute();
    virtual bool IsFinished() const { return rowsDone_ >= height_; }
    virtual void GetProgress(int32_t* done, int32_t* total) const;
    virtual IVorlatError* WriteStartOfImage();

    // Row-major quantiser tables of a level (1 to 5); null for another level.
    static const uint8_t* LuminanceTable(int32_t level);
    static const uint8_t* ChrominanceTable(int32_t level);

private:
    // Symbol s (a category, or a run and a category) with the s & 15 value
    // bits that follow it: its code shifted left by s & 15 in the bits above
    // 5, the code's length plus s & 15 in the low 5; or-ed with the value
    // bits, one Put takes both. One load per symbol.
    struct HuffmanCodes {
        uint32_t symbol[256];
    };
    // Every AC symbol together with its value: [run][v + 1024] for v from
    // -1023 to 1023 as in HuffmanCodes, the value bits included, so one load
    // gives a value's whole Put. The small values of each run, the common
    // ones, lie together.
    struct AcCodes {
        uint32_t entry[16][2048];
    };
    struct BlockCoder {
        const HuffmanCodes* dc;
        const HuffmanCodes* ac;
        const AcCodes* values;
        int32_t previousDc;
    };
    // Bits go out most significant first. They gather at the low end of a
    // machine word and go out a whole word at a time, so a Put is a shift and
    // an or; only a full word is looked at for 0xFF bytes (each needs a
    // stuffed 0 behind it). A Put takes at most 26 bits (a 16-bit code and 10
    // value bits; a DC code and its 11 value bits take 22). The bits above
    // the pending ones are left over from words already written: every later
    // shift moves them further out, and none reaches a written word.
    struct BitWriter {
        using Word = std::size_t;
        static constexpr int kWordBits = static_cast<int>(sizeof(Word) * 8);
        Word buffer;
        int free;      // kWordBits less the pending bits, above 0 between Puts
        uint8_t* out;  // writes only the bytes it moves past
        void Put(uint32_t bits, int size)
        {
            free -= size;
            if (free > 0) {
                buffer = buffer << size | bits;
                return;
            }
            // The word is full: its last bits are the top ones of this Put, the rest start the next word.
            buffer = (buffer << (size + free)) | (bits >> -free);
            out = Emit(out, buffer);
            free += kWordBits;
            buffer = bits;
        }
        static uint8_t* Emit(uint8_t* out, Word word)
        {
            // A byte 0xFF is a zero byte of the inverted word.
            constexpr Word kOnes = ~Word{0} / 255;
            const Word inverted = ~word;
            if (((inverted - kOnes) & ~inverted & kOnes << 7) != 0)
                return Stuff(out, word, sizeof(Word));
            Word bigEndian;
            if constexpr (sizeof(Word) == 8)
                bigEndian = static_cast<Word>(__builtin_bswap64(word));
            else
                bigEndian = static_cast<Word>(__builtin_bswap32(static_cast<uint32_t>(word)));
            std::memcpy(out, &bigEndian, sizeof bigEndian);
            return out + sizeof(Word);
        }
        // The low `bytes` bytes of the word, the top one first, each 0xFF followed by a 0.
        static uint8_t* Stuff(uint8_t* out, Word word, int bytes);
        // The pending bits and then 1 bits to the end of their last byte.
        void PadToByte();
    };
    // Copies `rows` rows of the band that starts at rowsDone_, band row `top` on, to the start of rows_.
    IVorlatError* FetchBand(int32_t top, int32_t rows);
    void ConvertUnitRow(int32_t top, int32_t rows);
    // Codes the quantised coefficients of a block (natural order; `nonzero`
    // has bit k set for each that is not 0 at zigzag position k).
    void CodeBlock(const int16_t* coefficients, uint64_t nonzero, BlockCoder& coder, BitWriter& bits);
    IVorlatError* Flush(uint8_t* end);

    IVorlatStream* stream_;
    IVorlatDataSource* source_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerPixel_ = 0;
    int32_t components_ = 0;
    bool grey_ = false;
    uint32_t samplingCode_ = 0x11;
    int32_t unitHeight_ = 8;
    int32_t unitWidth_ = 8;
    bool accurate_ = false;
    bool avx2_ = false;  // the processor has AVX2: two MCUs at a time

    JpegQuantizer lumQuantizer_ = {};
    JpegQuantizer chromQuantizer_ = {};
    HuffmanCodes lumDc_ = {}, lumAc_ = {}, chromDc_ = {}, chromAc_ = {};
    BlockCoder coders_[3] = {};

    BitWriter::Word bitBuffer_ = 0;
    int bitFree_ = BitWriter::kWordBits;
    // The working buffers, parts of one block (each part is written before it
    // is read): the output, the source rows of one MCU row and its planes
    // (level-shifted, padded to whole MCUs; chroma subsampled).
    template <class T>
    struct Part {
        T* start = nullptr;
        size_t count = 0;
        T* data() const { return start; }
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
    };
    bool MakeBuffers(size_t outputBytes, size_t rowBytes);
    port::SlabBuffer buffers_;
    Part<uint8_t> output_;
    size_t worstMcu_ = 0;
    Part<uint8_t> rows_;
    Part<int16_t> luma_, cb_, cr_;
    int32_t planeWidth_ = 0;
    int32_t chromaWidth_ = 0;
    int32_t rowsDone_ = 0;
};

} // namespace quarnite
