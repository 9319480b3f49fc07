// The baseline decoder behind the JPEG reader: the marker parser for the
// tables, the frame and the scan, and the band-by-band and on-demand decoding
// of the scan into a pipeline image at scale 1, 1/2, 1/4 or 1/8 (the
// reduced scales made inside the inverse DCT). A frame whose components come
// in several scans has its scans decoded side by side, one MCU row of the
// frame at a time, into a row of coefficients from which the same MCU writers
// take the blocks. The reader adds the application segments and the tag store
// through the hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Vorlat/VorlatImage.h"
#include "fileio/VorlatStream.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/jpeg_bit_reader.h"
#include "fileio/jpeg_huffman.h"
#include "port/slab_memory.h"

namespace quarnite {

struct JpegQuantTable {
    uint32_t id = 0;         // the whole first byte of the definition
    uint32_t values[64] = {};  // natural order, as stored
    int16_t narrow[64] = {};   // the same for the SSE2 transform (NarrowQuantisers)
};

// The tables a scan may name, one slot per identifier: a definition replaces
// the table of its identifier wherever it stands. A tree is never changed
// once built: a later definition makes a new one, and a scan keeps the trees
// (and copies of the quantisation tables) it began with.
struct JpegTables {
    static constexpr uint32_t kSlots = 4;
    JpegQuantTable quant[kSlots];
    bool quantDefined[kSlots] = {};
    std::shared_ptr<const JpegHuffmanTree> dc[kSlots];
    std::shared_ptr<const JpegHuffmanTree> ac[kSlots];
};


struct JpegFrameComponent {
    uint32_t id = 0;
    uint32_t sampling = 0;   // H in the high nibble, V in the low one
    uint32_t quantId = 0;
};

struct JpegScanComponent {
    const JpegQuantTable* quant = nullptr;
    std::shared_ptr<const JpegHuffmanTree> dc;
    std::shared_ptr<const JpegHuffmanTree> ac;
    uint32_t id = 0;
    int32_t prediction = 0;
};

// One scan of a frame whose components come in several scans, as the walk
// over the file at the first decode found it: where its data lies (up to the
// marker after it), its components with copies of the tables defined before
// it, and the restart interval then in force; then its decoding state.
struct JpegScanPlan {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t number = 1;  // in file order, from 1
    uint32_t restartInterval = 0;
    uint32_t count = 0;
    uint32_t frame[3] = {};  // the frame component each scan component names
    JpegScanComponent parts[3];
    JpegQuantTable quant[3];  // parts[i].quant
    // A scan of one component codes the blocks that cover its samples, one
    // block an MCU (blocks a row, block rows); a scan of several, the
    // frame's MCUs.
    int32_t columns = 0;
    int32_t rows = 0;
    JpegBitReader bits;  // limited to [start, end)
    JpegExtent extent;
    uint32_t sinceRestart = 0;
};

// Parse flags.
enum : uint32_t {
    kJpegParsing = 0x1,
    kJpegSeenQuant = 0x2,
    kJpegSeenHuffman = 0x4,
    kJpegSeenFrame = 0x8,
    kJpegSeenScan = 0x10,
};

// The 8x8 inverse transforms, in place on 64 coefficients in natural order.
// At scale 1 the block becomes 8x8 samples; at 2 a 4x4, at 4 a 2x2 and at 8 a
// single sample, in the top-left corner with row stride 8. Samples are centred
// on 0 and not clamped.
void InverseDct8x8(int32_t* block, const uint32_t* quant, int32_t scale);
// The one sample value of a block whose AC terms are all 0 (every transform
// gives it for such a block).
int32_t FlatBlockValue(int32_t dc, uint32_t quant);
void InverseDctReduced(int32_t* block, const uint32_t* quant, int32_t scale);
// InverseDct8x8 in 64-bit arithmetic, for every block.
void InverseDct8x8Portable(int32_t* block, const uint32_t* quant, int32_t scale);
// The quantisers as the SSE2 transform takes them, in 16 bits.
void NarrowQuantisers(const uint32_t* quant, int16_t* narrow);
#if defined(__SSE2__)
// Scale 1 or 2 in 32-bit lanes, with the same results; false, with the block
// untouched, when the block's sums could leave 32 bits. The second takes the
// quantisers narrowed.
bool InverseDct8x8Sse2(int32_t* block, const uint32_t* quant, int32_t scale);
bool InverseDct8x8Sse2(int32_t* block, const int16_t* quant, int32_t scale);
// Scale 1 into 64 samples of 16 bits elsewhere: the low 16 bits of
// InverseDct8x8's (all that a luma sample's conversion reads); false when the
// plain way is needed.
bool InverseDct8x8Sse2(const int32_t* block, const int16_t* quant, int16_t* samples);
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// The scale-1 forms of the SSE2 transform in 256-bit lanes, with the same
// results and the same blocks declined, for a processor that has AVX2: HaveAvx2.
#define QZ_JPEG_AVX2 1
bool HaveAvx2();
bool InverseDct8x8Avx2(int32_t* block, const int16_t* quant);
bool InverseDct8x8Avx2(const int32_t* block, const int16_t* quant, int16_t* samples);
#endif

// Colour conversion of the decoder. Chroma terms of count samples: what Cb
// and Cr add to Y + 128 in R, G and B (their 8-bit fixed-point products,
// rounded and shifted, modulo 2^16). A row of count pixels, RGB bytes, from
// centred luma samples and the terms of chroma sample x / step (step 1 or 2).
// A grey row of count samples. All clamp through RangeLimitTable.
void ChromaTermsPortable(const int32_t* cb, const int32_t* cr, int32_t count, int16_t* red, int16_t* green,
                         int16_t* blue);
// Luma samples of 32 bits or of 16 (their low bits; the table reads 10).
template <class Sample>
void ColorRowPortable(const Sample* luma, const int16_t* red, const int16_t* green, const int16_t* blue,
                      int32_t count, int32_t step, uint8_t* rgb);
void GreyRowPortable(const int32_t* samples, int32_t count, uint8_t* grey);
// A row of count pixels, RGB bytes, from three components' centred samples
// (their low 16 bits), each stored as it is.
void RgbRowPortable(const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count, uint8_t* rgb);
#if defined(__SSE2__)
void RgbRowSse2(const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count, uint8_t* rgb);
void ChromaTermsSse2(const int32_t* cb, const int32_t* cr, int32_t count, int16_t* red, int16_t* green, int16_t* blue);
void ColorRowSse2(const int32_t* luma, const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count,
                  int32_t step, uint8_t* rgb);
void GreyRowSse2(const int32_t* samples, int32_t count, uint8_t* grey);
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// The colour rows again with SSSE3's byte shuffle (the same bytes), for a
// processor that has it: HaveSsse3.
#define QZ_JPEG_SSSE3 1
bool HaveSsse3();
void ColorRowSsse3(const int32_t* luma, const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count,
                   int32_t step, uint8_t* rgb);
#endif
// One MCU's pixels at scale 1: kH x kV blocks of luma samples (their low 16
// bits) in row order and the 64 terms of each chroma channel, each term
// serving kH x kV pixels; out has stride bytes per row.
template <int kH, int kV>
void ColorMcuPortable(const int16_t* samples, const int16_t* red, const int16_t* green, const int16_t* blue,
                      uint8_t* out, int32_t stride);
#if defined(__SSE2__)
template <int kH, int kV>
void ColorMcuSse2(const int16_t* samples, const int16_t* red, const int16_t* green, const int16_t* blue, uint8_t* out,
                  int32_t stride);
#endif
#if defined(QZ_JPEG_SSSE3)
template <int kH, int kV>
__attribute__((target("ssse3"))) void ColorMcuSsse3(const int16_t* samples, const int16_t* red, const int16_t* green,
                                                    const int16_t* blue, uint8_t* out, int32_t stride);
#endif
inline void ChromaTerms(const int32_t* cb, const int32_t* cr, int32_t count, int16_t* red, int16_t* green,
                        int16_t* blue)
{
#if defined(__SSE2__)
    ChromaTermsSse2(cb, cr, count, red, green, blue);
#else
    ChromaTermsPortable(cb, cr, count, red, green, blue);
#endif
}
inline void ColorRow(const int32_t* luma, const int16_t* red, const int16_t* green, const int16_t* blue,
                     int32_t count, int32_t step, uint8_t* rgb)
{
#if defined(__SSE2__)
    ColorRowSse2(luma, red, green, blue, count, step, rgb);
#else
    ColorRowPortable(luma, red, green, blue, count, step, rgb);
#endif
}
inline void RgbRow(const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count, uint8_t* rgb)
{
#if defined(__SSE2__)
    RgbRowSse2(red, green, blue, count, rgb);
#else
    RgbRowPortable(red, green, blue, count, rgb);
#endif
}
inline void GreyRow(const int32_t* samples, int32_t count, uint8_t* grey)
{
#if defined(__SSE2__)
    GreyRowSse2(samples, count, grey);
#else
    GreyRowPortable(samples, count, grey);
#endif
}

class CJpegDecoder {
public:
    explicit CJpegDecoder(IVorlatStream* stream);
    virtual ~CJpegDecoder();
    CJpegDecoder(const CJpegDecoder&) = delete;
    CJpegDecoder& operator=(const CJpegDecoder&) = delete;

    // Reads the marker segments from offset 2 up to the scan header, once;
    // a failure clears the flags so that the next call parses again.
    IVorlatError* ParseMarkers();

    // Sizes the image and prepares decoding at scale 1, 2, 4 or 8.
    IVorlatError* BeginDecode(IVorlatImage* image, int32_t scale);

    // Decodes MCU rows until a band is full or the image ends, and hands the band over.
    IVorlatError* Execute();
    bool IsFinished() const { return rowsDone_ >= scale_ * outputHeight_; }
    void GetProgress(int32_t* done, int32_t* total) const;

    // Fills the rows of tile row n of the image; the first call decodes the
    // whole image and records where each MCU row ends. Tile rows are handed
    // over whole; when the data ends, those before the end still read, in
    // any order, and the others fail every time.
    IVorlatError* LoadTileRow(int32_t n);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t PixelType() const { return pixelType_; }
    uint32_t ParseFlags() const { return parseFlags_; }
    uint32_t SamplingCode() const { return samplingCode_; }
    uint32_t RestartInterval() const { return restartInterval_; }
    int32_t BandHeight() const { return bandHeight_; }
    // What was found wrong in the coded data by the last parse or decode that
    // failed for it, and in which scan (from 1); kJpegIntact otherwise.
    JpegDamage Damage() const { return damage_; }
    uint32_t DamagedScan() const { return damagedScan_; }

protected:
    // An application segment APP0, APP1, APP2 or APP13, with the stream right
    // after the marker; the default notes a JFIF segment (jfif_) and skips
    // the rest. An override that reads APP0 sets jfif_ itself.
    virtual IVorlatError* ReadApplicationSegment(uint32_t marker);
    // After the size and component count of the frame header were read.
    virtual IVorlatError* OnFrameSize() { return nullptr; }
    // A frame of more components than are read, just before it is refused.
    virtual void OnComponentsRefused(uint32_t /*components*/) {}
    // After the frame header's components, with the resolution set to 72.
    virtual IVorlatError* OnFrameEnd() { return nullptr; }
    // After the scan header, when the parse is complete.
    virtual IVorlatError* OnParsed() { return nullptr; }
    // Once damage was found (Damage, DamagedScan), before the failure is returned.
    virtual void OnDamage() {}

    IVorlatError* ReadU8(uint32_t* value);
    IVorlatError* ReadU16(uint32_t* value);
    // The next marker, after any fill bytes.
    IVorlatError* ReadMarker(uint32_t* marker);
    IVorlatError* Skip(uint32_t bytes);
    // A segment's length and body; `tooShort` is the error of a length below 2.
    IVorlatError* SkipSegment(int32_t tooShort);
    IVorlatError* SkipSegment();

    IVorlatStream* stream_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pixelType_ = 0;
    double resolution_ = 72.0;
    double rotation_ = 0.0;
    bool flip_ = false;
    uint32_t entropyOffset_ = 0;
    uint32_t parseFlags_ = 0;
    // An APP0 segment of at least kJfifBytes said "JFIF": its three
    // components are YCbCr, whatever else the file says.
    bool jfif_ = false;
    static constexpr uint32_t kJfifBytes = 14;

private:
    using McuWriter = IVorlatError* (CJpegDecoder::*)(uint8_t* out);
    // kStored: the MCU's blocks come from the row of coefficients (several
    // scans), not from the data.
    template <int kH, int kV, bool kStored> IVorlatError* WriteColorMcu(uint8_t* out);
    IVorlatError* WriteGreyMcu(uint8_t* out);
    // Three components that are R, G and B already, stored as they are.
    template <int kH, int kV, bool kStored> IVorlatError* WriteRgbMcu(uint8_t* out);
    // Block `slot` of the MCU at mcuColumn_ (numbered as the MCU writers
    // decode them) from the row of coefficients; true when its AC terms are all 0.
    template <int kH, int kV> bool StoredBlock(int32_t* block, int slot) const;
    template <int kH, int kV> static McuWriter ColorMcuWriter(bool rgb, bool stored);

    IVorlatError* ReadQuantTables();
    IVorlatError* ReadHuffmanTables();
    IVorlatError* ReadFrameHeader();
    IVorlatError* ReadScanHeader();
    // The scan header after its length: its components into scanParts_ and
    // scanFrame_, each with its tables as they stand, and the sequential
    // spectral range. `number`: the scan's, from 1.
    IVorlatError* ReadScanComponents(uint32_t number);
    // Records the damage and tells the reader; the failure to return.
    IVorlatError* Damaged(JpegDamage damage, uint32_t scan);
    // A scan's restart markers against the interval and its MCUs; sets its dataEnd.
    IVorlatError* CheckRestarts(JpegExtent& extent, uint32_t interval, uint64_t mcus, uint32_t scan);
    // A reader that faulted (Faulted) within scan `scan`: the stream's own
    // error, a bad code, or data that ended before the scan's last row.
    // A marker other than EOI that ended the data is named as the cause.
    IVorlatError* ScanFault(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan);
    // Data that ended before scan `scan` was whole: named as cut short, or
    // as ended by a marker that cannot stand there.
    IVorlatError* EndedEarly(const JpegExtent& extent, uint32_t scan);
    // The restart marker due next in scan `scan`.
    IVorlatError* ReadRestart(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan);
    // After a scan's last MCU: its data must end there, but for at most
    // kStrayBytes bytes before the marker after it.
    IVorlatError* CheckScanEnd(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan);
    static constexpr uint32_t kStrayBytes = 7;
    // The MCU geometry, the writer and the buffers of a sampling code.
    IVorlatError* SetUpMcus(uint32_t code);
    // Several scans: the MCU geometry of the frame, and the first scan's plan.
    IVorlatError* BeginStoredScans();
    // The scan read last (scanParts_) as plans_[n], with its own tables.
    void PlanScan(uint32_t n, uint32_t start);
    // Several scans, once: every scan after the first found and planned, the
    // data of each bounded by the marker after it; nothing decoded. The
    // tables read on the way (FindScans) are put back as the parse left
    // them, so that a walk again finds the same.
    IVorlatError* WalkScans();
    IVorlatError* FindScans();
    // Each scan's blocks of frame MCU row `row` into the row of coefficients.
    IVorlatError* DecodeScanRow(JpegScanPlan& scan, int32_t row);
    // Every scan at the start of its data, or as the index left it after MCU row m - 1.
    void RestoreScans(int32_t m);
    // The segments after a scan, up to the next scan header (scanFollows)
    // or EOI; EOI, or the end of the data, only once allScanned.
    IVorlatError* ReadSegmentsToScan(bool allScanned, bool* scanFollows);
    IVorlatError* ReadRestartInterval();
    IVorlatError* ReadAdobeSegment();
    bool ComponentsAreRgb() const;
    IVorlatError* ChooseMcuWriter();
    IVorlatError* PrepareImage(IVorlatImage* image);
    // True when the block has no AC term other than 0, as its codes tell
    // (a block that spells out zeros is not seen as flat here).
    // clear false: the block holds zeros past its DC term already (acCleared_).
    bool DecodeBlock(JpegBitReader& reader, int32_t* block, JpegScanComponent& component, bool clear = true);
    void Transform(int32_t* block, const JpegQuantTable& quant);
    IVorlatError* DecodeMcuRow(uint8_t* row);
    IVorlatError* HandOver(const uint8_t* bits, int32_t rowBytes, int32_t top, int32_t bottom, int32_t right);

    JpegTables tables_;
    std::vector<JpegFrameComponent> frameComponents_;
    JpegScanComponent scan_[3];
    // One scan: the quantisation tables it began with, and its data.
    JpegQuantTable scanQuant_[3];
    JpegExtent extent_;
    JpegDamage damage_ = kJpegIntact;
    uint32_t damagedScan_ = 0;
    uint32_t scanCount_ = 0;
    // The scan header read last: its components and the frame component each names.
    JpegScanComponent scanParts_[3];
    uint32_t scanFrame_[3] = {};
    uint32_t scanPartCount_ = 0;
    // Several scans (stored_): the plan of each scan, once walked (walked_).
    // One MCU row of the frame of every component's coefficients, in the
    // frame's order: component c's V block rows of rowColumns_[c] blocks from
    // rowOffset_[c]; blocks no scan codes stay 0.
    bool stored_ = false;
    bool walked_ = false;
    JpegScanPlan plans_[3];
    uint32_t planCount_ = 0;
    std::vector<int32_t> row_;
    size_t rowOffset_[3] = {};
    int32_t rowColumns_[3] = {};
    uint32_t samplingCode_ = 0;
    int32_t mcuWidth_ = 8;
    int32_t mcuHeight_ = 8;
    int32_t blocksPerMcu_ = 1;
    std::vector<int32_t> blocks_;
    // Per block of the MCU: its AC terms are all 0, as a flat block's decode
    // left them and nothing wrote them since.
    bool acCleared_[6] = {};
    McuWriter mcuWriter_ = nullptr;
    int32_t sizeIndex_ = 1;

    int32_t adobeTransform_ = -1;  // of the last Adobe segment; -1 none

    uint32_t restartInterval_ = 0;
    uint32_t mcusSinceRestart_ = 0;
    JpegBitReader bits_;

    IVorlatImage* image_ = nullptr;
    int32_t rowBytes_ = 0;        // one full-size row padded to whole MCUs
    int32_t outRowBytes_ = 0;     // row bytes / scale
    port::SlabBuffer band_;
    int32_t bandHeight_ = 0;
    int32_t tileRows_ = 0;        // rows of one tile row of the image
    uint8_t* writePosition_ = nullptr;
    int32_t mcuColumn_ = 0;
    int32_t mcuRow_ = 0;
    int32_t rowsDone_ = 0;
    int32_t outputHeight_ = 0;
    int32_t scale_ = 1;

    // The on-demand index: the state after each MCU row.
    // One entry a scan: the one scan, or each of several in plans_.
    struct ScanState {
        uint32_t offset;
        int32_t predictions[3];
        uint32_t bitsLeft;
        uint32_t currentByte;
        uint32_t sinceRestart;
    };
    struct RowState {
        ScanState scans[3];
    };
    std::vector<RowState> rowIndex_;
    bool ssse3_ = false;     // the processor has SSSE3 for the colour conversion
    bool avx2_ = false;      // and AVX2 for the inverse DCT
    int32_t indexed_ = 0;    // MCU rows recorded, from the first on
    bool firstPass_ = true;  // until a pass has reached the end of the image
};

} // namespace quarnite
