// Block decoding and the MCU writers: one MCU's blocks are decoded,
// transformed at the decoder's scale, converted and stored into the band.
#include <algorithm>
#include <cstring>

#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_error.h"
#include "fileio/jpeg_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegReader;

// T.81 F.2.2.1: the s received bits r stand for a negative value when their top bit is 0.
inline int32_t Extend(uint32_t r, uint32_t s)
{
    return (r & (1u << (s - 1))) ? static_cast<int32_t>(r) : static_cast<int32_t>(r) + 1 - (1 << s);
}

inline uint8_t Limit(int32_t value) { return RangeLimitTable[value & 1023]; }

// Whether every AC term of a block is 0.
inline bool AcZero(const int32_t* block)
{
#if defined(__SSE2__)
    __m128i any = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), _mm_set_epi32(-1, -1, -1, 0));
    for (int i = 4; i < 64; i += 4)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF;
#else
    int32_t any = 0;
    for (int i = 1; i < 64; ++i)
        any |= block[i];
    return any == 0;
#endif
}

// Sixteen plain stores: the library's memset of so short a block starts a
// string instruction whose set-up costs as much as the stores.
inline void ClearBlock(int32_t* block)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
    for (int i = 0; i < 64; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i), zero);
#else
    std::memset(block, 0, 64 * sizeof(int32_t));
#endif
}
} // namespace

// Inlined in the MCU writers: a call, with its register saves, costs as much
// as several of a block's symbols.
__attribute__((always_inline)) inline bool CJpegDecoder::DecodeBlock(JpegBitReader& reader, int32_t* block,
                                                                     JpegScanComponent& component, bool clear)
{
    if (clear)
        ClearBlock(block);
    JpegBitReader::Window bits = reader.TakeWindow();
    reader.Prepare(bits);
    int32_t diff = 0;
    const uint32_t first = bits.Peek();
    if (const uint32_t dc = component.dc->LookupFast(first); dc & JpegHuffmanTree::kFastLength) {
        bits.Skip(dc & JpegHuffmanTree::kFastLength);
        diff = JpegHuffmanTree::FastValue(dc);
    } else if (const uint32_t entry = component.dc->Lookup(first); entry & JpegHuffmanTree::kLeaf) {
        // A short code with a long size: both lie within the 32 bits held.
        if (entry & JpegHuffmanTree::kInvalid)
            reader.MarkBadCode();
        bits.Skip((entry >> 16) & 0xFF);
        if (const uint32_t s = entry & 0xFF)
            diff = Extend(bits.Take(static_cast<int>(s)), s);
    } else {
        reader.PutWindow(bits);
        const uint32_t s = reader.DecodeSymbol(*component.dc);
        diff = s ? Extend(reader.GetBits(static_cast<int>(s)), s) : 0;
        bits = reader.TakeWindow();
    }
    // The prediction is kept to 16 bits like a stored coefficient, so corrupt
    // data cannot overflow it; a valid file never leaves that range.
    component.prediction = static_cast<int16_t>(static_cast<uint16_t>(component.prediction + diff));
    block[0] = component.prediction;

    // k is the zigzag position of the last coefficient stored. A run passing
    // the end in corrupt data lands on 63 through the padded order table.
    const JpegHuffmanTree& ac = *component.ac;
    uint32_t k = 0;
    while (k < 63) {
        // Most codes and their value bits are taken in one look-up of the
        // next kLookupBits bits; a run without a value stores a 0 where
        // nothing was stored yet, and the end of block steps past the end.
        reader.Prepare(bits, JpegHuffmanTree::kLookupBits);
        if (const uint32_t fast = ac.LookupFast(bits.Peek()); fast & JpegHuffmanTree::kFastLength) {
            bits.Skip(fast & JpegHuffmanTree::kFastLength);
            k += JpegHuffmanTree::FastStep(fast);
            block[NaturalOrderTable[k]] = JpegHuffmanTree::FastValue(fast);
            continue;
        }
        uint32_t symbol = 0;
        int32_t value = 0;
        reader.Prepare(bits);
        if (const uint32_t entry = ac.Lookup(bits.Peek()); entry & JpegHuffmanTree::kLeaf) {
            // A short code with long value bits: at least 32 bits are held,
            // enough for both.
            if (entry & JpegHuffmanTree::kInvalid)
                reader.MarkBadCode();
            bits.Skip((entry >> 16) & 0xFF);
            symbol = entry & 0xFF;
            if (symbol & 15)
                value = Extend(bits.Take(static_cast<int>(symbol & 15)), symbol & 15);
        } else {
            reader.PutWindow(bits);
            symbol = reader.DecodeSymbol(ac);
            if (symbol & 15)
                value = Extend(reader.GetBits(static_cast<int>(symbol & 15)), symbol & 15);
            bits = reader.TakeWindow();
        }
        if (symbol == 0)
            break;  // end of block: the rest stays 0
        k += (symbol >> 4) + 1;
        block[NaturalOrderTable[k]] = value;
    }
    reader.PutWindow(bits);
    // An end of block first leaves 0 (the long code) or 64 (the short one);
    // 64 is also where a run of corrupt data can end after stored values.
    return k == 0 || (k == 64 && AcZero(block));
}

// Several scans: a scan of one component codes the blocks that cover its
// own samples, one block an MCU; a scan of several interleaves them over the
// frame's MCUs, each component's H x V blocks in turn.
IVorlatError* CJpegDecoder::DecodeScanRow(JpegScanPlan& scan, int32_t row)
{
    JpegBitReader& bits = scan.bits;
    auto restart = [&]() -> IVorlatError* {
        if (IVorlatError* err = ReadRestart(bits, scan.extent, scan.number))
            return err;
        scan.sinceRestart = 0;
        for (uint32_t i = 0; i < scan.count; ++i)
            scan.parts[i].prediction = 0;
        return nullptr;
    };
    if (scan.count == 1) {
        // The component's V block rows of this MCU row, each a row of its own blocks.
        const uint32_t c = scan.frame[0];
        const int32_t v = static_cast<int32_t>(frameComponents_[c].sampling & 15);
        const size_t stride = static_cast<size_t>(rowColumns_[c]) * 64;
        for (int32_t by = 0; by < v; ++by) {
            int32_t* line = row_.data() + rowOffset_[c] + static_cast<size_t>(by) * stride;
            if (row * v + by >= scan.rows) {
                // Below the component's last block row: nothing is coded there.
                std::fill(line, line + stride, 0);
                continue;
            }
            for (int32_t x = 0; x < scan.columns; ++x) {
                if (scan.restartInterval && scan.sinceRestart == scan.restartInterval)
                    if (IVorlatError* err = restart())
                        return err;
                DecodeBlock(bits, line + static_cast<size_t>(x) * 64, scan.parts[0]);
                ++scan.sinceRestart;
            }
        }
    } else {
        for (int32_t column = 0; column < scan.columns; ++column) {
            if (scan.restartInterval && scan.sinceRestart == scan.restartInterval)
                if (IVorlatError* err = restart())
                    return err;
            for (uint32_t i = 0; i < scan.count; ++i) {
                const uint32_t c = scan.frame[i];
                const int32_t h = static_cast<int32_t>(frameComponents_[c].sampling >> 4);
                const int32_t v = static_cast<int32_t>(frameComponents_[c].sampling & 15);
                for (int32_t by = 0; by < v; ++by)
                    for (int32_t bx = 0; bx < h; ++bx) {
                        const size_t at = static_cast<size_t>(by) * static_cast<size_t>(rowColumns_[c]) +
                                          static_cast<size_t>(column * h + bx);
                        DecodeBlock(bits, row_.data() + rowOffset_[c] + at * 64, scan.parts[i]);
                    }
            }
            ++scan.sinceRestart;
        }
    }
    if (bits.Faulted())
        return ScanFault(bits, scan.extent, scan.number);
    if (row == (height_ + mcuHeight_ - 1) / mcuHeight_ - 1)
        return CheckScanEnd(bits, scan.extent, scan.number);
    return nullptr;
}

template <int kH, int kV>
bool CJpegDecoder::StoredBlock(int32_t* block, int slot) const
{
    // The first component's kH x kV blocks in row order, then one each of the others.
    constexpr int kFirst = kH * kV;
    const int c = slot < kFirst ? 0 : slot - kFirst + 1;
    const int h = c == 0 ? kH : 1;
    const int bx = c == 0 ? slot % kH : 0, by = c == 0 ? slot / kH : 0;
    const size_t at = static_cast<size_t>(by) * static_cast<size_t>(rowColumns_[c]) + static_cast<size_t>(mcuColumn_ * h + bx);
    std::memcpy(block, row_.data() + rowOffset_[c] + at * 64, 64 * sizeof(int32_t));
    return AcZero(block);
}

void CJpegDecoder::Transform(int32_t* block, const JpegQuantTable& quant)
{
    if (sizeIndex_ != 1) {
        InverseDctReduced(block, quant.values, scale_);
        return;
    }
#if defined(QZ_JPEG_AVX2)
    // The SSE2 transform declines the blocks that the AVX2 one declines.
    if (avx2_ && scale_ == 1) {
        if (!InverseDct8x8Avx2(block, quant.narrow))
            InverseDct8x8Portable(block, quant.values, 1);
        return;
    }
#endif
#if defined(__SSE2__)
    if (InverseDct8x8Sse2(block, quant.narrow, scale_))
        return;
#endif
    InverseDct8x8Portable(block, quant.values, scale_);
}

namespace {
// Scale 1: the low 16 bits of a block's samples, all that a luma sample's
// conversion reads. A block without AC values is one value and needs no transform.
void TransformTo16(int32_t* block, const JpegQuantTable& quant, int16_t* samples, bool flat, bool avx2)
{
    if (flat) {
        const int16_t value = static_cast<int16_t>(FlatBlockValue(block[0], quant.values[0]));
#if defined(__SSE2__)
        const __m128i lanes = _mm_set1_epi16(value);
        for (int i = 0; i < 64; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), lanes);
#else
        for (int i = 0; i < 64; ++i)
            samples[i] = value;
#endif
        return;
    }
#if defined(QZ_JPEG_AVX2)
    if (avx2) {
        if (InverseDct8x8Avx2(block, quant.narrow, samples))
            return;
    } else if (InverseDct8x8Sse2(block, quant.narrow, samples)) {
        return;
    }
#elif defined(__SSE2__)
    if (InverseDct8x8Sse2(block, quant.narrow, samples))
        return;
#endif
    (void)avx2;
    InverseDct8x8Portable(block, quant.values, 1);
    for (int i = 0; i < 64; ++i)
        samples[i] = static_cast<int16_t>(block[i]);
}

// An 8 x 8 block of pixels of one colour.
void FillBlock(const uint8_t* rgb, uint8_t* out, int32_t stride)
{
    uint8_t row[24];
    for (int x = 0; x < 24; x += 3) {
        row[x] = rgb[0];
        row[x + 1] = rgb[1];
        row[x + 2] = rgb[2];
    }
    for (int y = 0; y < 8; ++y)
        std::memcpy(out + y * stride, row, sizeof row);
}

// The 64 terms of a chroma channel, all one value.
void FillTerms(int16_t value, int16_t* terms)
{
#if defined(__SSE2__)
    const __m128i lanes = _mm_set1_epi16(value);
    for (int i = 0; i < 64; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(terms + i), lanes);
#else
    for (int i = 0; i < 64; ++i)
        terms[i] = value;
#endif
}
} // namespace

IVorlatError* CJpegDecoder::WriteGreyMcu(uint8_t* out)
{
    int32_t* block = blocks_.data();
    const bool flat = DecodeBlock(bits_, block, scan_[0]);
    if (bits_.Faulted())
        return ScanFault(bits_, extent_, 1);
    const int n = 8 / scale_;
    if (flat && n == 8) {
        const uint8_t value = Limit(FlatBlockValue(block[0], scan_[0].quant->values[0]) + 128);
        for (int y = 0; y < 8; ++y)
            std::memset(out + y * outRowBytes_, value, 8);
        return nullptr;
    }
    Transform(block, *scan_[0].quant);
    for (int y = 0; y < n; ++y)
        GreyRow(block + y * 8, n, out + y * outRowBytes_);
    return nullptr;
}

// kH x kV blocks of the first component in row order, then one block each of
// the second and third, whose samples each serve kH x kV pixels: R, G and B
// as they are. A common RGB file samples all three alike, and at scale 1 goes
// the way of the colour MCUs' luma (16-bit samples, the vector transforms).
template <int kH, int kV, bool kStored>
IVorlatError* CJpegDecoder::WriteRgbMcu(uint8_t* out)
{
    constexpr int kFirst = kH * kV;
    int32_t* blocks = blocks_.data();
    bool flat[kFirst + 2];
    for (int i = 0; i < kFirst + 2; ++i) {
        if constexpr (kStored)
            flat[i] = StoredBlock<kH, kV>(blocks + 64 * i, i);
        else
            flat[i] = DecodeBlock(bits_, blocks + 64 * i, scan_[i < kFirst ? 0 : i - kFirst + 1]);
    }
    if constexpr (!kStored)
        if (bits_.Faulted())
            return ScanFault(bits_, extent_, 1);
    if constexpr (kFirst == 1) {
        if (scale_ == 1) {
            int16_t samples[3][64];
            for (int i = 0; i < 3; ++i)
                TransformTo16(blocks + 64 * i, *scan_[i].quant, samples[i], flat[i], avx2_);
            for (int y = 0; y < 8; ++y)
                RgbRow(samples[0] + 8 * y, samples[1] + 8 * y, samples[2] + 8 * y, 8, out + y * outRowBytes_);
            return nullptr;
        }
    }
    for (int i = 0; i < kFirst + 2; ++i)
        Transform(blocks + 64 * i, *scan_[i < kFirst ? 0 : i - kFirst + 1].quant);
    const int n = 8 / scale_;
    const int32_t* green = blocks + 64 * kFirst;
    const int32_t* blue = blocks + 64 * (kFirst + 1);
    for (int by = 0; by < kV; ++by)
        for (int bx = 0; bx < kH; ++bx) {
            const int32_t* red = blocks + 64 * (by * kH + bx);
            for (int y = 0; y < n; ++y) {
                const int outY = by * n + y;
                uint8_t* dst = out + outY * outRowBytes_ + 3 * bx * n;
                const int sampledRow = (outY / kV) * 8;
                for (int x = 0; x < n; ++x) {
                    const int c = sampledRow + (bx * n + x) / kH;
                    dst[3 * x] = Limit(red[y * 8 + x] + 128);
                    dst[3 * x + 1] = Limit(green[c] + 128);
                    dst[3 * x + 2] = Limit(blue[c] + 128);
                }
            }
        }
    return nullptr;
}

// kH x kV luminance blocks in row order, then one Cb and one Cr block whose
// samples each serve kH x kV output pixels.
template <int kH, int kV, bool kStored>
IVorlatError* CJpegDecoder::WriteColorMcu(uint8_t* out)
{
    constexpr int kLuma = kH * kV;
    int32_t* blocks = blocks_.data();
    bool flat[kLuma + 2];
    for (int i = 0; i < kLuma + 2; ++i) {
        if constexpr (kStored)
            flat[i] = StoredBlock<kH, kV>(blocks + 64 * i, i);
        else
            flat[i] = DecodeBlock(bits_, blocks + 64 * i, scan_[i < kLuma ? 0 : i - kLuma + 1], !acCleared_[i]);
    }
    // Only the paths below that read a flat block's DC term alone keep it cleared.
    for (int i = 0; i < kLuma + 2; ++i)
        acCleared_[i] = false;
    if constexpr (!kStored)
        if (bits_.Faulted())
            return ScanFault(bits_, extent_, 1);
    const int n = 8 / scale_;
    const int32_t* cb = blocks + 64 * kLuma;
    const int32_t* cr = blocks + 64 * (kLuma + 1);
    if (n == 8) {
        int16_t red[64], green[64], blue[64];
        if (flat[kLuma] && flat[kLuma + 1]) {
            // Smooth areas: one term per channel, as the transform and the
            // conversion would give it for every sample.
            const int32_t cbValue = FlatBlockValue(cb[0], scan_[1].quant->values[0]);
            const int32_t crValue = FlatBlockValue(cr[0], scan_[2].quant->values[0]);
            int16_t terms[3];
            ChromaTermsPortable(&cbValue, &crValue, 1, &terms[0], &terms[1], &terms[2]);
            bool allFlat = true;
            for (int i = 0; i < kLuma; ++i)
                allFlat &= flat[i];
            if (allFlat) {
                // Each luma block is one colour: the conversion of its one sample.
                for (int i = 0; i < kLuma + 2; ++i)
                    acCleared_[i] = true;
                for (int i = 0; i < kLuma; ++i) {
                    const int32_t y = FlatBlockValue(blocks[64 * i], scan_[0].quant->values[0]) + 128;
                    const uint8_t rgb[3] = {Limit(y + terms[0]), Limit(y + terms[1]), Limit(y + terms[2])};
                    FillBlock(rgb, out + i / kH * 8 * outRowBytes_ + i % kH * 24, outRowBytes_);
                }
                return nullptr;
            }
            FillTerms(terms[0], red);
            FillTerms(terms[1], green);
            FillTerms(terms[2], blue);
            acCleared_[kLuma] = acCleared_[kLuma + 1] = true;
        } else {
            for (int i = kLuma; i < kLuma + 2; ++i) {
                int32_t* chroma = blocks + 64 * i;
                const JpegQuantTable& quant = *scan_[i - kLuma + 1].quant;
                if (flat[i]) {
                    // The transform would give its one value everywhere.
                    const int32_t value = FlatBlockValue(chroma[0], quant.values[0]);
#if defined(__SSE2__)
                    const __m128i lanes = _mm_set1_epi32(value);
                    for (int k = 0; k < 64; k += 4)
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(chroma + k), lanes);
#else
                    for (int k = 0; k < 64; ++k)
                        chroma[k] = value;
#endif
                } else {
                    Transform(chroma, quant);
                }
            }
            ChromaTerms(cb, cr, 64, red, green, blue);
        }
        int16_t samples[64 * kLuma];
        for (int i = 0; i < kLuma; ++i) {
            TransformTo16(blocks + 64 * i, *scan_[0].quant, samples + 64 * i, flat[i], avx2_);
            acCleared_[i] = flat[i];
        }
#if defined(QZ_JPEG_SSSE3)
        if (ssse3_) {
            ColorMcuSsse3<kH, kV>(samples, red, green, blue, out, outRowBytes_);
            return nullptr;
        }
#endif
#if defined(__SSE2__)
        ColorMcuSse2<kH, kV>(samples, red, green, blue, out, outRowBytes_);
#else
        ColorMcuPortable<kH, kV>(samples, red, green, blue, out, outRowBytes_);
#endif
        return nullptr;
    }
    for (int i = kLuma; i < kLuma + 2; ++i)
        Transform(blocks + 64 * i, *scan_[i - kLuma + 1].quant);
    for (int i = 0; i < kLuma; ++i)
        Transform(blocks + 64 * i, *scan_[0].quant);
    // Reduced scales: the chroma sample of a pixel is (bx n + x) / kH.
    // R = Y + 1.402 Cr, G = Y - 0.344 Cb - 0.714 Cr, B = Y + 1.772 Cb, in 8-bit fixed point.
    int32_t red[64], green[64], blue[64];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int i = y * 8 + x;
            red[i] = 359 * cr[i] + 128;
            green[i] = -88 * cb[i] - 183 * cr[i] + 128;
            blue[i] = 454 * cb[i] + 128;
        }
    for (int by = 0; by < kV; ++by)
        for (int bx = 0; bx < kH; ++bx) {
            const int32_t* luma = blocks + 64 * (by * kH + bx);
            for (int y = 0; y < n; ++y) {
                const int outY = by * n + y;
                uint8_t* dst = out + outY * outRowBytes_ + 3 * bx * n;
                const int chromaRow = (outY / kV) * 8;
                for (int x = 0; x < n; ++x) {
                    const int c = chromaRow + (bx * n + x) / kH;
                    const int32_t base = (luma[y * 8 + x] + 128) * 256;
                    dst[3 * x] = Limit((base + red[c]) >> 8);
                    dst[3 * x + 1] = Limit((base + green[c]) >> 8);
                    dst[3 * x + 2] = Limit((base + blue[c]) >> 8);
                }
            }
        }
    return nullptr;
}

template <int kH, int kV>
CJpegDecoder::McuWriter CJpegDecoder::ColorMcuWriter(bool rgb, bool stored)
{
    if (stored)
        return rgb ? &CJpegDecoder::WriteRgbMcu<kH, kV, true> : &CJpegDecoder::WriteColorMcu<kH, kV, true>;
    return rgb ? &CJpegDecoder::WriteRgbMcu<kH, kV, false> : &CJpegDecoder::WriteColorMcu<kH, kV, false>;
}

IVorlatError* CJpegDecoder::ChooseMcuWriter()
{
    const bool rgb = ComponentsAreRgb();
    switch (samplingCode_) {
    case 0x11: mcuWriter_ = &CJpegDecoder::WriteGreyMcu; break;
    // The maker's own unconverted files name their first component 72.
    case 0x111111: mcuWriter_ = ColorMcuWriter<1, 1>(rgb || scan_[0].id == 72, stored_); break;
    case 0x211111: mcuWriter_ = ColorMcuWriter<2, 1>(rgb, stored_); break;
    case 0x121111: mcuWriter_ = ColorMcuWriter<1, 2>(rgb, stored_); break;
    case 0x221111: mcuWriter_ = ColorMcuWriter<2, 2>(rgb, stored_); break;
    default: mcuWriter_ = nullptr; return QZ_FAIL(kErrJpegScan);
    }
    return nullptr;
}

} // namespace quarnite
