/*
 * Reads a baseline JPEG. ParseMarkers walks the segments from offset 2 up to the first scan
 * header: it fills the quantisation and Huffman tables, frame geometry, restart interval and
 * colour hints, and keeps the offset where coded data begins. BeginDecode parses, walks the scans,
 * fixes the scale, and has PrepareImage size the target image and a band buffer of whole MCU rows.
 * Execute decodes MCU rows into the band and hands one full band per call to the image through
 * SetData. LoadTileRow instead decodes tile rows on demand at scale 1, resuming from a per-MCU-row
 * index of bit reader states and DC predictions. Faults in coded data go through Damaged, which
 * records the kind and scan before returning the matching error.
 */
#include "fileio/jpeg_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "fileio/jpeg_error.h"
#include "fileio/jpeg_tables.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegReader;
// This is the byte budget for one band: PrepareImage halves the band height from the tile size
// until rowBytes_ × height fits within it.
constexpr int64_t kBandBytes = 0x100000;

// A reduced size rounds down, but never to nothing: the first MCU always holds a pixel.
int32_t ReducedSize(int32_t size, int32_t scale) { return std::max(1, size / scale); }
} // namespace

CJpegDecoder::CJpegDecoder(IVorlatStream* stream) : stream_(stream)
{
#if defined(QZ_JPEG_SSSE3)
    ssse3_ = HaveSsse3();
#endif
#if defined(QZ_JPEG_AVX2)
    avx2_ = HaveAvx2();
#endif
}

CJpegDecoder::~CJpegDecoder() = default;

// On a failed load the error is wrapped and *value is left as it was.
IVorlatError* CJpegDecoder::ReadU8(uint32_t* value)
{
    uint8_t byte = 0;
    if (IVorlatError* err = stream_->LoadToMemory(&byte, 1))
        return QZ_WRAP(err);
    *value = byte;
    return nullptr;
}

// Big-endian, as JPEG stores lengths: bytes 0x01 0x2C give 300.
IVorlatError* CJpegDecoder::ReadU16(uint32_t* value)
{
    uint8_t bytes[2] = {};
    if (IVorlatError* err = stream_->LoadToMemory(bytes, 2))
        return QZ_WRAP(err);
    *value = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    return nullptr;
}

// Zero bytes returns success without touching the stream. Segment lengths are at most 65535, so
// the int32 cast keeps the count.
IVorlatError* CJpegDecoder::Skip(uint32_t bytes)
{
    return bytes ? QZ_WRAP(stream_->Seek(static_cast<int32_t>(bytes), 1)) : nullptr;
}

// A segment length counts its own two bytes, so a length below 2 fails with the caller's code, and
// exactly 2 skips nothing.
IVorlatError* CJpegDecoder::SkipSegment(int32_t tooShort)
{
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 2)
        return QZ_FAIL(tooShort);
    return Skip(length - 2);
}

IVorlatError* CJpegDecoder::SkipSegment()
{
    return SkipSegment(kErrJpegSegment);
}

// Only whether an APP0 segment is JFIF matters here: it makes three
// components YCbCr (ComponentsAreRgb).
IVorlatError* CJpegDecoder::ReadApplicationSegment(uint32_t marker)
{
    // The other markers passed here, APP1, APP2 and APP13, are skipped unread.
    if (marker != 0xFFE0)
        return SkipSegment();
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 2)
        return QZ_FAIL(kErrJpegSegment);
    if (length - 2 < kJfifBytes)
        return Skip(length - 2);
    uint8_t id[5];
    if (IVorlatError* err = stream_->LoadToMemory(id, 5))
        return QZ_WRAP(err);
    // The five-byte compare includes the literal's terminating zero, so the identifier must be
    // JFIF followed by a zero byte. Once set, jfif_ stays set for this parse.
    jfif_ = jfif_ || std::memcmp(id, "JFIF", 5) == 0;
    // 7 counts the length field's two bytes plus the five identifier bytes already read.
    return Skip(length - 7);
}

// APP14 as Adobe writes it: "Adobe", version, two flag words and the
// colour transform (0 none, 1 YCbCr, 2 YCCK). The last one read counts.
IVorlatError* CJpegDecoder::ReadAdobeSegment()
{
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 2)
        return QZ_FAIL(kErrJpegSegment);
    // The 12 bytes are five of identifier, two of version, four of flags and the transform at
    // body[11]. A shorter body is skipped unread.
    if (length - 2 < 12)
        return Skip(length - 2);
    uint8_t body[12];
    if (IVorlatError* err = stream_->LoadToMemory(body, 12))
        return QZ_WRAP(err);
    if (std::memcmp(body, "Adobe", 5) == 0)
        adobeTransform_ = body[11];
    // 14 counts the length field plus the 12 body bytes.
    return Skip(length - 14);
}

// libjpeg's rule for three components: JFIF means YCbCr; else an Adobe
// segment's transform says (0 RGB, anything else YCbCr); else identifiers
// 'R' 'G' 'B' mean RGB; else YCbCr.
bool CJpegDecoder::ComponentsAreRgb() const
{
    // Grey images and JFIF files are never RGB.
    if (scanCount_ != 3 || jfif_)
        return false;
    // The value -1, set in ParseMarkers, means no Adobe segment was read.
    if (adobeTransform_ >= 0)
        return adobeTransform_ == 0;
    return scan_[0].id == 'R' && scan_[1].id == 'G' && scan_[2].id == 'B';
}

IVorlatError* CJpegDecoder::ParseMarkers()
{
    // A nonzero parseFlags_ means an earlier call succeeded, so the resets below run only on the
    // first call or after a failure.
    if (parseFlags_)
        return nullptr;
    tables_ = JpegTables();
    damage_ = kJpegIntact;
    damagedScan_ = 0;
    frameComponents_.clear();
    scanCount_ = 0;
    scanPartCount_ = 0;
    stored_ = walked_ = false;
    planCount_ = 0;
    samplingCode_ = 0;
    mcuWriter_ = nullptr;
    restartInterval_ = 0;
    width_ = height_ = pixelType_ = 0;
    jfif_ = false;
    adobeTransform_ = -1;

    IVorlatError* err = stream_->Seek(2, 0);
    // The flag is set before the loop so that the segment readers can add their kJpegSeen bits to
    // it.
    parseFlags_ = kJpegParsing;
    // The loop ends at the first scan header or the first error; an end-of-image marker met before
    // any scan fails as no scan.
    for (bool scan = false; !err && !scan;) {
        uint32_t marker = 0;
        if ((err = ReadMarker(&marker)))
            break;
        switch (marker) {
        case 0xFFC0: err = ReadFrameHeader(); break;
        case 0xFFC4: err = ReadHuffmanTables(); break;
        case 0xFFD8: break;
        case 0xFFD9: err = QZ_FAIL(kErrJpegNoScan); break;
        case 0xFFDA:
            err = ReadScanHeader();
            scan = true;
            break;
        case 0xFFDB: err = ReadQuantTables(); break;
        case 0xFFDD: err = ReadRestartInterval(); break;
        case 0xFFE0:
        case 0xFFE1:
        case 0xFFE2:
        case 0xFFED: err = ReadApplicationSegment(marker); break;
        case 0xFFEE: err = ReadAdobeSegment(); break;
        case 0xFFFE: err = SkipSegment(kErrJpegComment); break;
        default:
            // Other APPn markers are skipped. Any other code, such as a frame marker other than
            // 0xFFC0, is refused.
            if ((marker >= 0xFFE3 && marker <= 0xFFEC) || marker == 0xFFEE || marker == 0xFFEF)
                err = SkipSegment();
            else
                err = QZ_FAIL(kErrJpegMarker);
            break;
        }
    }
    // After the scan header, the stream stands at the first byte of coded data, which is kept as
    // entropyOffset_.
    if (!err) {
        int32_t at = 0;
        if ((err = stream_->Tell(&at)))
            err = QZ_WRAP(err);
        entropyOffset_ = static_cast<uint32_t>(at);
    }
    if (!err)
        err = OnParsed();
    // Clearing the flags on failure makes the next call parse again from the start.
    if (err)
        parseFlags_ = 0;
    return err;
}

// A marker is 0xFF followed by a code. Extra 0xFF fill bytes are skipped, and 0xFF 0x00 is a
// stuffed data byte rather than a marker, so it fails.
IVorlatError* CJpegDecoder::ReadMarker(uint32_t* marker)
{
    uint32_t byte = 0;
    if (IVorlatError* err = ReadU8(&byte))
        return err;
    if (byte != 0xFF)
        return QZ_FAIL(kErrJpegMarker);
    // Any number of fill bytes may stand before a marker's code.
    while (byte == 0xFF)
        if (IVorlatError* err = ReadU8(&byte))
            return err;
    if (byte == 0x00)
        return QZ_FAIL(kErrJpegMarker);
    *marker = 0xFF00 | byte;
    return nullptr;
}

// Each entry is 65 bytes: one byte holding the precision nibble and the identifier, then 64
// eight-bit values in zigzag order, stored here in natural order. Leftover bytes, fewer than 65,
// are skipped.
IVorlatError* CJpegDecoder::ReadQuantTables()
{
    parseFlags_ |= kJpegSeenQuant;
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    // At least one whole table is required.
    if (length <= 2 || length - 2 < 65)
        return QZ_FAIL(kErrJpegQuantSegment);
    uint32_t left = length - 2;
    while (left >= 65) {
        uint8_t raw[65];
        if (IVorlatError* err = stream_->LoadToMemory(raw, 65))
            return QZ_WRAP(err);
        if (raw[0] & 0xF0)
            return QZ_FAIL(kErrJpegQuantPrecision);
        // The precision nibble is zero by now, so raw[0] is the identifier alone.
        if (raw[0] >= JpegTables::kSlots)
            return QZ_FAIL(kErrJpegQuantCount);
        // A definition replaces the table of its identifier.
        JpegQuantTable& table = tables_.quant[raw[0]];
        table.id = raw[0];
        for (int i = 0; i < 64; ++i)
            table.values[NaturalOrderTable[i]] = raw[1 + i];
        NarrowQuantisers(table.values, table.narrow);
        tables_.quantDefined[raw[0]] = true;
        left -= 65;
    }
    return Skip(left);
}

// Each table is a 17-byte head (class and number, then sixteen counts of codes per length)
// followed by its symbols. Sixteen counts of at most 255 need at most 4080 bytes, the buffer's
// size.
IVorlatError* CJpegDecoder::ReadHuffmanTables()
{
    parseFlags_ |= kJpegSeenHuffman;
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length <= 2)
        return QZ_FAIL(kErrJpegHuffmanSegment);
    uint32_t left = length - 2;
    while (left >= 17) {
        uint8_t head[17];
        if (IVorlatError* err = stream_->LoadToMemory(head, 17))
            return QZ_WRAP(err);
        left -= 17;
        const uint32_t tableClass = head[0] >> 4, number = head[0] & 15;
        if (tableClass > 1 || number >= JpegTables::kSlots)
            return QZ_FAIL(kErrJpegHuffmanCount);
        uint32_t count = 0;
        for (int i = 1; i <= 16; ++i)
            count += head[i];
        // A count larger than the bytes left fails before any symbol is read.
        if (left < count)
            return QZ_FAIL(kErrJpegHuffmanSegment);
        uint8_t symbols[16 * 255];
        if (IVorlatError* err = stream_->LoadToMemory(symbols, count))
            return QZ_WRAP(err);
        left -= count;
        // A DC size above 15 has no meaning: it would read what was never
        // set. A table without codes is a table all the same, wherever it
        // stands: it replaces the one of its number, and a scan that decodes
        // with it finds no code there.
        if (tableClass == 0 && std::any_of(symbols, symbols + count, [](uint8_t s) { return s > 15; }))
            return QZ_FAIL(kErrJpegHuffmanSegment);
        // A new tree each time, in place of the one of its identifier: a scan
        // read before keeps the one it named.
        try {
            auto tree = std::make_shared<JpegHuffmanTree>();
            if (!tree->Build(head + 1, symbols, count))
                return QZ_FAIL(kErrAllocation);
            (tableClass == 0 ? tables_.dc : tables_.ac)[number] = std::move(tree);
        } catch (...) {
            return QZ_FAIL(kErrAllocation);
        }
    }
    return Skip(left);
}

// The size is read first and reported through OnFrameSize before the precision or the component
// count is checked. Up to three entries follow, each an identifier, a sampling byte and a
// quantiser number.
IVorlatError* CJpegDecoder::ReadFrameHeader()
{
    // One frame only: a second one would change the geometry under the scan.
    if (parseFlags_ & kJpegSeenFrame)
        return QZ_FAIL(kErrJpegFrameHeader);
    parseFlags_ |= kJpegSeenFrame;
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 8)
        return QZ_FAIL(kErrJpegFrameHeader);
    uint8_t head[6];
    if (IVorlatError* err = stream_->LoadToMemory(head, 6))
        return QZ_WRAP(err);
    // Height comes before width, both big-endian.
    height_ = head[1] << 8 | head[2];
    width_ = head[3] << 8 | head[4];
    const uint32_t components = head[5];
    if (IVorlatError* err = OnFrameSize())
        return QZ_WRAP(err);
    if (head[0] != 8)
        return QZ_FAIL(kErrJpegPrecision);
    if (components > 3) {
        OnComponentsRefused(components);
        return QZ_FAIL(kErrJpegComponents);
    }
    // length >= 8 holds here, so left cannot wrap.
    const uint32_t left = length - 8;
    if (left < 3 * components || width_ == 0 || height_ == 0)
        return QZ_FAIL(kErrJpegFrameHeader);
    for (uint32_t i = 0; i < components; ++i) {
        uint8_t raw[3];
        if (IVorlatError* err = stream_->LoadToMemory(raw, 3))
            return QZ_WRAP(err);
        frameComponents_.push_back({raw[0], raw[1], raw[2]});
    }
    // One component gives pixel type 2 and three give 32; SetUpMcus sets it again from the MCU
    // layout.
    pixelType_ = components == 1 ? 2 : 32;
    resolution_ = 72.0;
    if (IVorlatError* err = OnFrameEnd())
        return QZ_WRAP(err);
    return Skip(left - 3 * components);
}

IVorlatError* CJpegDecoder::ReadScanHeader()
{
    // The frame, quantisation and Huffman segments must all come before the first scan header.
    parseFlags_ |= kJpegSeenScan;
    const uint32_t needed = kJpegSeenQuant | kJpegSeenHuffman | kJpegSeenFrame;
    if ((parseFlags_ & needed) != needed)
        return QZ_FAIL(kErrJpegScanOrder);
    if (IVorlatError* err = ReadScanComponents(1))
        return err;
    // A scan of fewer components than the frame is the first of several.
    if (scanPartCount_ != frameComponents_.size())
        return BeginStoredScans();
    // A scan that holds all of a two-component frame is refused.
    if (scanPartCount_ == 2)
        return QZ_FAIL(kErrJpegScan);
    uint32_t code = 0;
    for (uint32_t i = 0; i < scanPartCount_; ++i) {
        // The code holds one sampling byte per component, the first component highest: 4:2:0, with
        // Y 0x22 and chroma 0x11, gives 0x221111.
        code = code * 256 + frameComponents_[scanFrame_[i]].sampling;
        // scan_ gets its own copy of each quantisation table, so a later definition that replaces
        // tables_.quant leaves this scan's copy as it was.
        scanQuant_[i] = *scanParts_[i].quant;
        scan_[i] = scanParts_[i];
        scan_[i].quant = &scanQuant_[i];
    }
    scanCount_ = scanPartCount_;
    return SetUpMcus(code);
}

IVorlatError* CJpegDecoder::SetUpMcus(uint32_t code)
{
    samplingCode_ = code;
    // Only grey 1×1, and colour with 1×1 chroma and 1×1, 2×1, 1×2 or 2×2 luma, decode.
    // blocksPerMcu_ counts the luma blocks plus two chroma blocks. Any other layout, such as grey
    // sampled 0x22, fails.
    switch (code) {
    case 0x11: mcuWidth_ = 8, mcuHeight_ = 8, blocksPerMcu_ = 1; break;
    case 0x111111: mcuWidth_ = 8, mcuHeight_ = 8, blocksPerMcu_ = 3; break;
    case 0x211111: mcuWidth_ = 16, mcuHeight_ = 8, blocksPerMcu_ = 4; break;
    case 0x121111: mcuWidth_ = 8, mcuHeight_ = 16, blocksPerMcu_ = 4; break;
    case 0x221111: mcuWidth_ = 16, mcuHeight_ = 16, blocksPerMcu_ = 6; break;
    default: return QZ_FAIL(kErrJpegScan);
    }
    if (IVorlatError* err = ChooseMcuWriter())
        return err;
    std::fill(std::begin(acCleared_), std::end(acCleared_), false);
    if (!TryResize(blocks_, static_cast<uint64_t>(blocksPerMcu_) * 64))
        return QZ_FAIL(kErrAllocation);
    // Width rounded up to whole MCUs, times one byte per component: width 100 with 16-wide MCUs
    // and three components gives 7 × 16 × 3 = 336.
    rowBytes_ = (width_ + mcuWidth_ - 1) / mcuWidth_ * mcuWidth_ * static_cast<int32_t>(scanCount_);
    pixelType_ = blocksPerMcu_ == 1 ? 2 : 32;
    return nullptr;
}

// After the length and the count come two bytes per component and three spectral bytes, so the
// length must be exactly 6 + 2 × count: 12 for three components.
IVorlatError* CJpegDecoder::ReadScanComponents(uint32_t number)
{
    uint32_t length = 0, count = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 3)
        return QZ_FAIL(kErrJpegScanHeader);
    if (IVorlatError* err = ReadU8(&count))
        return err;
    if (count == 0 || count > 3)
        return QZ_FAIL(kErrJpegScan);
    const uint32_t left = length - 3;
    if (left < 2 * count + 3)
        return QZ_FAIL(kErrJpegScanHeader);
    // The coded data follows the header at once: a longer length would skip
    // the first bytes of the data.
    if (left > 2 * count + 3)
        return Damaged(kJpegSegmentLength, number);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t raw[2];
        if (IVorlatError* err = stream_->LoadToMemory(raw, 2))
            return QZ_WRAP(err);
        auto frame = std::find_if(frameComponents_.begin(), frameComponents_.end(),
                                  [&](const JpegFrameComponent& c) { return c.id == raw[0]; });
        if (frame == frameComponents_.end())
            return QZ_FAIL(kErrJpegScanComponent);
        const uint32_t index = static_cast<uint32_t>(frame - frameComponents_.begin());
        // A component named twice in one scan is refused.
        if (std::find(scanFrame_, scanFrame_ + i, index) != scanFrame_ + i)
            return QZ_FAIL(kErrJpegScanRepeated);
        // The quantiser comes from the frame entry; the Huffman table numbers come from the scan's
        // selector byte, with DC in the high nibble.
        const uint32_t quant = frame->quantId, dc = raw[1] >> 4, ac = raw[1] & 15;
        if (quant >= JpegTables::kSlots || !tables_.quantDefined[quant])
            return QZ_FAIL(kErrJpegNoQuantTable);
        if (dc >= JpegTables::kSlots || ac >= JpegTables::kSlots || !tables_.dc[dc] || !tables_.ac[ac])
            return QZ_FAIL(kErrJpegNoHuffmanTable);
        // scanParts_ point into tables_.quant and share the trees, so a tree replaced later stays
        // alive for them.
        scanParts_[i] = {&tables_.quant[quant], tables_.dc[dc], tables_.ac[ac], raw[0], 0};
        scanFrame_[i] = index;
    }
    scanPartCount_ = count;
    uint8_t spectral[3];
    if (IVorlatError* err = stream_->LoadToMemory(spectral, 3))
        return QZ_WRAP(err);
    // Spectral selection must run from 0 to 63; the third byte is not checked.
    if (spectral[0] != 0 || spectral[1] != 63)
        return QZ_FAIL(kErrJpegScan);
    return nullptr;
}

// Records the damage kind and scan for callers and OnDamage, then maps the kind to its error. A
// kind not listed, such as kJpegSegmentLength, reports a bad scan header.
IVorlatError* CJpegDecoder::Damaged(JpegDamage damage, uint32_t scan)
{
    damage_ = damage;
    damagedScan_ = scan;
    OnDamage();
    switch (damage) {
    case kJpegBadCode: return QZ_FAIL(kErrJpegBadCode);
    case kJpegRestartMissing: return QZ_FAIL(kErrJpegRestartMarker);
    case kJpegRestartOrder: return QZ_FAIL(kErrJpegRestartOrder);
    case kJpegRestartUnexpected: return QZ_FAIL(kErrJpegRestartUnexpected);
    case kJpegDataShort: return QZ_FAIL(kErrJpegDataShort);
    case kJpegDataLong: return QZ_FAIL(kErrJpegDataLong);
    case kJpegMarkerInData: return QZ_FAIL(kErrJpegMarkerInData);
    default: return QZ_FAIL(kErrJpegScanHeader);
    }
}

IVorlatError* CJpegDecoder::CheckRestarts(JpegExtent& extent, uint32_t interval, uint64_t mcus, uint32_t scan)
{
    // One marker between each interval's MCUs; one more right at the end of
    // the data is passed over, as other decoders do.
    const uint64_t expected = interval && mcus ? (mcus - 1) / interval : 0;
    // For example, 100 MCUs with interval 10 expect 9 markers. A tenth marker whose end is the
    // data's end is dropped, and dataEnd moves to where that marker starts.
    if (extent.restarts == expected + 1 && extent.lastRestartEnd == extent.end) {
        extent.dataEnd = extent.lastRestart;
        --extent.restarts;
    }
    if (extent.restarts > expected)
        return Damaged(kJpegRestartUnexpected, scan);
    // A missing marker breaks the numbering too: it is named as missing.
    // Fewer in order are data cut short, or the last marker lost: the decode
    // tells which, where the data ends or the marker is not found.
    if (!extent.inOrder)
        return Damaged(extent.restarts < expected ? kJpegRestartMissing : kJpegRestartOrder, scan);
    return nullptr;
}

IVorlatError* CJpegDecoder::EndedEarly(const JpegExtent& extent, uint32_t scan)
{
    // A marker other than end of image inside a single scan's data is named as a marker in the
    // data; otherwise the data ended short.
    return Damaged(extent.marker && extent.marker != 0xD9 && !stored_ ? kJpegMarkerInData : kJpegDataShort, scan);
}

// An overrun whose error is not a read past the end is the stream's own and is passed up. A plain
// overrun without a bad code means short data, and every other fault is a bad code.
IVorlatError* CJpegDecoder::ScanFault(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan)
{
    if (bits.Overrun()) {
        // A read that failed is the stream's error, not the data's.
        IVorlatError* err = bits.TakeEndError();
        if (err->GetDeepestValue() != kErrReadPastEnd)
            return QZ_WRAP(err);
        err->Destroy();
        if (!bits.BadCode())
            return EndedEarly(extent, scan);
    }
    return Damaged(kJpegBadCode, scan);
}

IVorlatError* CJpegDecoder::ReadRestart(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan)
{
    // Data that ran out before the marker was due ends early: that is the
    // damage, not the marker.
    if (bits.Faulted())
        return ScanFault(bits, extent, scan);
    uint32_t code = 0;
    if (IVorlatError* err = bits.ReadMarker(&code)) {
        if (err->GetDeepestValue() != kErrReadPastEnd)
            return QZ_WRAP(err);
        err->Destroy();
        return EndedEarly(extent, scan);
    }
    // Any code outside RST0-RST7 counts as a missing restart marker; the marker's number is not
    // compared here.
    if (code < 0xD0 || code > 0xD7)
        return Damaged(kJpegRestartMissing, scan);
    return nullptr;
}

IVorlatError* CJpegDecoder::CheckScanEnd(JpegBitReader& bits, const JpegExtent& extent, uint32_t scan)
{
    // A few bytes before the marker are passed over: as many as a reader
    // that keeps 64 bits ahead may have taken in with the last row's bits.
    if (bits.BytesBefore(extent.dataEnd, kStrayBytes + 1) > kStrayBytes)
        return Damaged(kJpegDataLong, scan);
    return nullptr;
}

// A zero interval turns off restart reading in DecodeMcuRow; a later segment replaces the
// interval.
IVorlatError* CJpegDecoder::ReadRestartInterval()
{
    uint32_t length = 0;
    if (IVorlatError* err = ReadU16(&length))
        return err;
    if (length < 4)
        return QZ_FAIL(kErrJpegRestartSegment);
    if (IVorlatError* err = ReadU16(&restartInterval_))
        return err;
    return Skip(length - 4);
}

IVorlatError* CJpegDecoder::BeginDecode(IVorlatImage* image, int32_t scale)
{
    // Only scales 1, 2, 4 and 8 are accepted.
    if (!image || (scale != 1 && scale != 2 && scale != 4 && scale != 8))
        return QZ_FAIL(kErrBadArgument);
    image_ = image;
    damage_ = kJpegIntact;
    damagedScan_ = 0;
    // ParseMarkers returns at once when the file was already parsed, so a second BeginDecode
    // reuses the tables and geometry.
    if (IVorlatError* err = ParseMarkers())
        return QZ_WRAP(err);
    if (IVorlatError* err = WalkScans())
        return err;
    scale_ = scale;
    sizeIndex_ = scale > 2 ? 2 : 1;
    return PrepareImage(image);
}

IVorlatError* CJpegDecoder::PrepareImage(IVorlatImage* image)
{
    if (IVorlatError* err = image->SetColorSpace(pixelType_))
        return QZ_WRAP(err);
    if (IVorlatError* err = image->SetSize(ReducedSize(width_, scale_), ReducedSize(height_, scale_)))
        return QZ_WRAP(err);
    if (IVorlatError* err = image->SetResolution(resolution_))
        return QZ_WRAP(err);
    if (IVorlatError* err = image->SetTransform(flip_, rotation_, false))
        return QZ_WRAP(err);

    int32_t tileSize = 0;
    if (IVorlatError* err = image->GetTileSize(&tileSize))
        return QZ_WRAP(err);
    int64_t band = 1;
    // Example: 1024 RGB pixels give rowBytes_ 3072. Starting from a 512-row tile, 3072 × 512
    // exceeds kBandBytes, and one halving to 256 rows fits. A row of kBandBytes or more gets a
    // one-row band, and no band is lower than one MCU.
    if (rowBytes_ < kBandBytes) {
        band = tileSize;
        while (band > 1 && rowBytes_ * band > kBandBytes)
            band /= 2;
    }
    bandHeight_ = static_cast<int32_t>(std::max<int64_t>(band, mcuHeight_));
    // Without a tile size, tile rows fall back to the band height.
    tileRows_ = tileSize > 0 ? tileSize : bandHeight_;
    const uint64_t bandBytes = static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(bandHeight_);
    if (bandBytes > SIZE_MAX || !band_.Resize(static_cast<size_t>(bandBytes)))
        return QZ_FAIL(kErrAllocation);

    bits_.Attach(stream_);
    // Decoding starts at the first coded byte with no bits held; a single scan's reader also stops
    // at extent_.dataEnd.
    bits_.Restart(entropyOffset_, 0, 0);
    if (!stored_)
        bits_.SetEnd(extent_.dataEnd);
    if (stored_)
        RestoreScans(0);
    mcuColumn_ = mcuRow_ = rowsDone_ = 0;
    mcusSinceRestart_ = 0;
    for (auto& component : scan_)
        component.prediction = 0;
    writePosition_ = band_.data();
    outputHeight_ = ReducedSize(height_, scale_);
    // Output row bytes shrink with the scale: 336 at scale 2 gives 168.
    outRowBytes_ = rowBytes_ / scale_;
    return nullptr;
}

// With stored scans, each plan's row is decoded first. The MCU writer then converts column after
// column, stepping by one MCU's output bytes: 16 wide at scale 2 with three components gives 24.
IVorlatError* CJpegDecoder::DecodeMcuRow(uint8_t* row)
{
    const int32_t columns = (width_ + mcuWidth_ - 1) / mcuWidth_;
    const int32_t step = mcuWidth_ / scale_ * static_cast<int32_t>(scanCount_);
    for (uint32_t n = 0; stored_ && n < planCount_; ++n)
        if (IVorlatError* err = DecodeScanRow(plans_[n], mcuRow_))
            return err;
    for (mcuColumn_ = 0; mcuColumn_ < columns; ++mcuColumn_) {
        // A restart marker is read before the MCU that follows each full interval, and the DC
        // predictions return to zero; for stored scans this is not done here.
        if (restartInterval_ && mcusSinceRestart_ == restartInterval_ && !stored_) {
            if (IVorlatError* err = ReadRestart(bits_, extent_, 1))
                return err;
            mcusSinceRestart_ = 0;
            for (auto& component : scan_)
                component.prediction = 0;
        }
        if (IVorlatError* err = (this->*mcuWriter_)(row + mcuColumn_ * step))
            return QZ_WRAP(err);
        ++mcusSinceRestart_;
    }
    // After the last MCU row of a single scan, the bytes left before dataEnd are checked.
    if (!stored_ && mcuRow_ == (height_ + mcuHeight_ - 1) / mcuHeight_ - 1)
        return CheckScanEnd(bits_, extent_, 1);
    return nullptr;
}

IVorlatError* CJpegDecoder::HandOver(const uint8_t* bits, int32_t rowBytes, int32_t top, int32_t bottom,
                                     int32_t right)
{
    // An empty range hands over nothing and succeeds.
    if (bottom <= top)
        return nullptr;
    const RECT rect = {0, top, right, bottom};
    return QZ_WRAP(image_->SetData(const_cast<uint8_t*>(bits), rowBytes, rect));
}

// Each call decodes MCU rows until one band is full and handed over, then returns; the caller
// calls again until the image is done.
IVorlatError* CJpegDecoder::Execute()
{
    if (!image_ || !mcuWriter_ || band_.empty())
        return QZ_FAIL(kErrState);
    const int32_t perBand = bandHeight_ / mcuHeight_;
    const int32_t rows = (height_ + mcuHeight_ - 1) / mcuHeight_;
    const int32_t bandRows = perBand * mcuHeight_;
    while (mcuRow_ < rows) {
        if (IVorlatError* err = DecodeMcuRow(writePosition_))
            return err;
        ++mcuRow_;
        if (mcuRow_ % perBand != 0) {
            // The writer put mcuHeight_ / scale_ output rows of outRowBytes_ bytes: a 16-high MCU
            // at scale 2 advances 8 rows.
            writePosition_ += mcuHeight_ * outRowBytes_ / scale_;
            continue;
        }
        // A band that reaches below the output can only end with the last MCU row. It is not
        // handed over here: the loop ends, and the code below hands over rows up to outputHeight_.
        if ((rowsDone_ + bandRows) / scale_ <= outputHeight_) {
            if (IVorlatError* err = HandOver(band_.data(), outRowBytes_, rowsDone_ / scale_,
                                             (rowsDone_ + bandRows) / scale_, ReducedSize(width_, scale_)))
                return err;
            rowsDone_ += bandRows;
            writePosition_ = band_.data();
            return nullptr;
        }
    }
    // The last band, full or not, is always handed over, so that the decode finishes.
    if (rowsDone_ / scale_ < outputHeight_) {
        if (IVorlatError* err =
                HandOver(band_.data(), outRowBytes_, rowsDone_ / scale_, outputHeight_, ReducedSize(width_, scale_)))
            return err;
    }
    // rowsDone_ counts full-resolution rows, so finishing sets it to outputHeight_ × scale_.
    rowsDone_ = outputHeight_ * scale_;
    writePosition_ = band_.data();
    return nullptr;
}

void CJpegDecoder::GetProgress(int32_t* done, int32_t* total) const
{
    const bool finished = IsFinished();
    // Counts are in full-resolution rows; a finished decode reports 0 of 0.
    if (done)
        *done = finished ? 0 : rowsDone_;
    if (total)
        *total = finished ? 0 : scale_ * outputHeight_;
}

// Serves tile row n at scale 1, covering rows n × tileRows_ up to the next tile boundary or the
// image bottom.
IVorlatError* CJpegDecoder::LoadTileRow(int32_t n)
{
    if (!image_ || !mcuWriter_ || band_.empty() || scale_ != 1)
        return QZ_FAIL(kErrState);
    const int64_t first = static_cast<int64_t>(n) * tileRows_;
    if (n < 0 || first >= height_)
        return nullptr;  // no such tile row
    const int32_t start = static_cast<int32_t>(first);
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(first + tileRows_, height_));
    const int32_t rows = (height_ + mcuHeight_ - 1) / mcuHeight_;
    const int32_t columns = (width_ + mcuWidth_ - 1) / mcuWidth_;
    // One entry per MCU row, allocated on first use.
    if (rowIndex_.empty() && !TryResize(rowIndex_, static_cast<uint64_t>(rows)))
        return QZ_FAIL(kErrAllocation);
    // The band gathers whole tile rows: one begins inside an MCU row and the
    // rows decoded past its end wait for the next.
    const uint64_t bandBytes = static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(tileRows_ + 2 * mcuHeight_);
    // The band only grows here.
    if (bandBytes > band_.size() && (bandBytes > SIZE_MAX || !band_.Resize(static_cast<size_t>(bandBytes))))
        return QZ_FAIL(kErrAllocation);

    // Until a pass has reached the end of the image, the index holds the MCU
    // rows decoded so far. Rows asked for within them are decoded on their
    // own; rows beyond them continue the pass from the tile row that holds its
    // end, handing over every tile row decoded.
    const int32_t frontier = indexed_ * mcuHeight_ / tileRows_ * tileRows_;
    // The frontier is the indexed rows rounded down to a tile boundary: 10 indexed MCU rows of 16
    // with 64-row tiles give 160, rounded to 128.
    const bool wholePass = firstPass_ && start >= frontier;
    const int32_t handFrom = wholePass ? frontier : start;
    const int32_t handTo = wholePass ? height_ : end;
    // Decoding restarts at m, the MCU row holding handFrom. m never exceeds indexed_, so the state
    // after row m - 1 has been recorded.
    const int32_t m = handFrom / mcuHeight_;
    if (stored_) {
        RestoreScans(m);
    } else if (m == 0) {
        bits_.Restart(entropyOffset_, 0, 0);
        for (auto& component : scan_)
            component.prediction = 0;
        mcusSinceRestart_ = 0;
    } else {
        const ScanState& state = rowIndex_[m - 1].scans[0];
        bits_.Restart(state.offset, state.bitsLeft, state.currentByte);
        for (int i = 0; i < 3; ++i)
            scan_[i].prediction = state.predictions[i];
        // m × columns MCUs precede row m, so this counts those since the last restart, from 1 to
        // the interval: 5 columns, m 2 and interval 4 give (10 - 1) % 4 + 1 = 2, that is MCUs 8
        // and 9.
        mcusSinceRestart_ = restartInterval_ ? (static_cast<uint32_t>(m) * columns - 1) % restartInterval_ + 1 : 0;
    }

    // The band's first line is image row rowsDone_. Tiles are handed over only
    // whole, so that a tile taken back by the manager between two hand-overs
    // is never marked written with part of its rows, and a decode that fails
    // leaves no tile half written.
    rowsDone_ = m * mcuHeight_;
    int32_t handedTo = handFrom;
    for (mcuRow_ = m; mcuRow_ < rows;) {
        // The band's first line is row rowsDone_, so row mcuRow_ starts mcuRow_ × mcuHeight_ -
        // rowsDone_ lines in.
        writePosition_ = band_.data() + static_cast<int64_t>(mcuRow_ * mcuHeight_ - rowsDone_) * rowBytes_;
        if (IVorlatError* err = DecodeMcuRow(writePosition_)) {
            // A pass that already handed over the rows asked for has served its caller.
            if (wholePass && handedTo >= end) {
                err->Destroy();
                return nullptr;
            }
            return err;
        }
        // The index grows only in order: an MCU row's state after decoding is recorded once, when
        // it is the next unrecorded row.
        if (mcuRow_ == indexed_) {
            RowState& state = rowIndex_[mcuRow_];
            auto record = [](ScanState& to, const JpegBitReader& bits, const JpegScanComponent* parts,
                             uint32_t sinceRestart) {
                to.offset = bits.Offset();
                for (int i = 0; i < 3; ++i)
                    to.predictions[i] = parts[i].prediction;
                to.bitsLeft = bits.BitsLeft();
                to.currentByte = bits.CurrentByte();
                to.sinceRestart = sinceRestart;
            };
            if (stored_) {
                for (uint32_t i = 0; i < planCount_; ++i)
                    record(state.scans[i], plans_[i].bits, plans_[i].parts, plans_[i].sinceRestart);
            } else {
                record(state.scans[0], bits_, scan_, mcusSinceRestart_);
            }
            ++indexed_;
        }
        ++mcuRow_;
        const int32_t bottom = std::min(mcuRow_ * mcuHeight_, height_);
        // boundary is the last tile boundary at or above the decoded bottom, or the image bottom.
        // With six MCU rows of 16 decoded, bottom 96 gives boundary 64 for 64-row tiles.
        const int32_t boundary = bottom == height_ ? height_ : bottom / tileRows_ * tileRows_;
        if (boundary <= rowsDone_)
            continue;
        // Only the part of the finished tiles inside the requested range is handed over.
        const int32_t from = std::max(rowsDone_, handFrom), to = std::min(boundary, handTo);
        if (from < to) {
            if (IVorlatError* err = HandOver(band_.data() + static_cast<int64_t>(from - rowsDone_) * rowBytes_,
                                             rowBytes_, from, to, width_))
                return err;
            handedTo = to;
        }
        // Reaching the image bottom ends the first pass; later requests decode on their own from
        // the index.
        if (bottom >= height_)
            firstPass_ = false;
        if (to >= handTo)
            return nullptr;
        // The lines decoded past the boundary belong to the next tile and move to the band's
        // start, which now stands at row boundary: 32 lines in the example above.
        std::memmove(band_.data(), band_.data() + static_cast<int64_t>(boundary - rowsDone_) * rowBytes_,
                     static_cast<size_t>(bottom - boundary) * static_cast<size_t>(rowBytes_));
        rowsDone_ = boundary;
    }
    return nullptr;
}

} // namespace quarnite
