// A frame whose components come in several scans (one a component, or any
// grouping). At the first decode the file is walked once from the first scan:
// each scan's data is bounded by the marker after it, and the scan keeps its
// own copies of the tables and the restart interval defined before it. The
// scans are then decoded side by side, one MCU row of the frame at a time,
// each with its own bit reader, into one row of coefficients from which the
// MCU writers take the blocks; so nothing is held for more than a row, and a
// scan whose data is cut or corrupt is refused at the row where it runs out,
// as one scan is.
#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_error.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegReader;
} // namespace

IVorlatError* CJpegDecoder::BeginStoredScans()
{
    // The components, their order and their sampling are the frame's; the
    // samplings are those that one scan of all three would take.
    if (frameComponents_.size() != 3)
        return QZ_FAIL(kErrJpegScan);
    uint32_t code = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        code = code * 256 + frameComponents_[i].sampling;
        scan_[i] = {};
        scan_[i].id = frameComponents_[i].id;
    }
    scanCount_ = 3;
    stored_ = true;
    if (IVorlatError* err = SetUpMcus(code))
        return err;
    // Its start is the entropy offset, known once the header is read.
    PlanScan(0, 0);
    plans_[0].number = 1;
    planCount_ = 1;
    return nullptr;
}

void CJpegDecoder::PlanScan(uint32_t n, uint32_t start)
{
    JpegScanPlan& plan = plans_[n];
    plan.start = start;
    plan.end = 0;
    plan.restartInterval = restartInterval_;
    plan.count = scanPartCount_;
    for (uint32_t i = 0; i < 3; ++i) {
        if (i >= scanPartCount_) {
            plan.parts[i] = {};
            continue;
        }
        plan.frame[i] = scanFrame_[i];
        plan.quant[i] = *scanParts_[i].quant;
        plan.parts[i] = scanParts_[i];
        plan.parts[i].quant = &plan.quant[i];
    }
    if (plan.count == 1) {
        const uint32_t sampling = frameComponents_[plan.frame[0]].sampling;
        const int32_t h = static_cast<int32_t>(sampling >> 4), v = static_cast<int32_t>(sampling & 15);
        const int32_t hMax = mcuWidth_ / 8, vMax = mcuHeight_ / 8;
        plan.columns = ((width_ * h + hMax - 1) / hMax + 7) / 8;
        plan.rows = ((height_ * v + vMax - 1) / vMax + 7) / 8;
    } else {
        plan.columns = (width_ + mcuWidth_ - 1) / mcuWidth_;
        plan.rows = (height_ + mcuHeight_ - 1) / mcuHeight_;
    }
}

IVorlatError* CJpegDecoder::WalkScans()
{
    if (walked_)
        return nullptr;
    if (!stored_) {
        // One scan: where its data ends, and its restart markers.
        bits_.Attach(stream_);
        bits_.Restart(entropyOffset_, 0, 0);
        extent_ = bits_.FindMarker();
        const uint64_t mcus = static_cast<uint64_t>((width_ + mcuWidth_ - 1) / mcuWidth_) *
                              static_cast<uint64_t>((height_ + mcuHeight_ - 1) / mcuHeight_);
        if (IVorlatError* err = CheckRestarts(extent_, restartInterval_, mcus, 1))
            return err;
        walked_ = true;
        return nullptr;
    }
    const uint32_t interval = restartInterval_;
    JpegTables tables = tables_;
    IVorlatError* err = FindScans();
    tables_ = tables;
    restartInterval_ = interval;
    // The components of the scan header read last held pointers into the
    // tables just swapped back; they are dropped so none is followed.
    for (JpegScanComponent& part : scanParts_)
        part = {};
    scanPartCount_ = 0;
    if (err)
        return err;

    for (uint32_t n = 0; n < planCount_; ++n)
        for (uint32_t i = 0; i < plans_[n].count; ++i)
            scan_[plans_[n].frame[i]].quant = &plans_[n].quant[i];
    const size_t columns = static_cast<size_t>((width_ + mcuWidth_ - 1) / mcuWidth_);
    size_t offset = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t h = frameComponents_[c].sampling >> 4, v = frameComponents_[c].sampling & 15;
        rowOffset_[c] = offset;
        rowColumns_[c] = static_cast<int32_t>(columns * h);
        offset += columns * h * v * 64;
    }
    row_.clear();
    if (!TryResize(row_, offset))
        return QZ_FAIL(kErrAllocation);
    walked_ = true;
    return nullptr;
}

IVorlatError* CJpegDecoder::FindScans()
{
    uint32_t scanned = 0;
    for (uint32_t i = 0; i < plans_[0].count; ++i)
        scanned |= 1u << plans_[0].frame[i];
    plans_[0].start = entropyOffset_;
    planCount_ = 1;
    for (uint32_t n = 0;;) {
        JpegScanPlan& plan = plans_[n];
        plan.bits.Attach(stream_);
        plan.bits.Restart(plan.start, 0, 0);
        plan.extent = plan.bits.FindMarker();
        plan.end = plan.extent.end;
        const uint64_t mcus = static_cast<uint64_t>(plan.columns) * static_cast<uint64_t>(plan.rows);
        if (IVorlatError* err = CheckRestarts(plan.extent, plan.restartInterval, mcus, plan.number))
            return err;
        plan.bits.SetEnd(plan.extent.dataEnd);
        // The file ends within or right after this scan's data, with no
        // marker (or a last 0xFF alone): the end of a file whose last scan
        // is whole, or the file cut short in this scan.
        if (!plan.extent.marker)
            return scanned == 7 ? nullptr : EndedEarly(plan.extent, plan.number);
        if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(plan.end), 0))
            return QZ_WRAP(err);
        bool more = false;
        if (IVorlatError* err = ReadSegmentsToScan(scanned == 7, &more)) {
            // A marker that cannot stand between scans ended this one's data.
            if (err->GetDeepestValue() != kErrJpegMarker)
                return err;
            err->Destroy();
            return Damaged(kJpegMarkerInData, plan.number);
        }
        if (!more)
            return nullptr;
        // Each scan takes a component that none before it took, so there are
        // at most three.
        for (uint32_t i = 0; i < scanPartCount_; ++i) {
            const uint32_t c = scanFrame_[i];
            if (scanned & (1u << c))
                return QZ_FAIL(kErrJpegScanRepeated);
            scanned |= 1u << c;
        }
        if (planCount_ == 3)
            return QZ_FAIL(kErrJpegScanRepeated);
        int32_t at = 0;
        if (IVorlatError* err = stream_->Tell(&at))
            return QZ_WRAP(err);
        n = planCount_++;
        PlanScan(n, static_cast<uint32_t>(at));
        plans_[n].number = n + 1;
    }
}

void CJpegDecoder::RestoreScans(int32_t m)
{
    for (uint32_t n = 0; n < planCount_; ++n) {
        JpegScanPlan& plan = plans_[n];
        if (m == 0) {
            plan.bits.Restart(plan.start, 0, 0);
            plan.sinceRestart = 0;
            for (JpegScanComponent& part : plan.parts)
                part.prediction = 0;
            continue;
        }
        const ScanState& state = rowIndex_[static_cast<size_t>(m - 1)].scans[n];
        plan.bits.Restart(state.offset, state.bitsLeft, state.currentByte);
        plan.sinceRestart = state.sinceRestart;
        for (int i = 0; i < 3; ++i)
            plan.parts[i].prediction = state.predictions[i];
    }
}

IVorlatError* CJpegDecoder::ReadSegmentsToScan(bool allScanned, bool* scanFollows)
{
    *scanFollows = false;
    for (;;) {
        // A file may end without EOI once its last scan is whole.
        if (allScanned) {
            int32_t at = 0;
            uint32_t size = 0;
            if (IVorlatError* err = stream_->Tell(&at))
                return QZ_WRAP(err);
            if (IVorlatError* err = stream_->GetSize(&size))
                return QZ_WRAP(err);
            if (static_cast<uint32_t>(at) >= size)
                return nullptr;
        }
        uint32_t marker = 0;
        if (IVorlatError* err = ReadMarker(&marker))
            return err;
        IVorlatError* err = nullptr;
        switch (marker) {
        case 0xFFC4: err = ReadHuffmanTables(); break;
        case 0xFFDB: err = ReadQuantTables(); break;
        case 0xFFDD: err = ReadRestartInterval(); break;
        case 0xFFD9: return allScanned ? nullptr : QZ_FAIL(kErrJpegScanMissing);
        case 0xFFDA:
            *scanFollows = true;
            return ReadScanComponents(planCount_ + 1);
        case 0xFFFE: err = SkipSegment(kErrJpegComment); break;
        default:
            // Application segments between scans say nothing of the image.
            err = marker >= 0xFFE0 && marker <= 0xFFEF ? SkipSegment() : QZ_FAIL(kErrJpegMarker);
            break;
        }
        if (err)
            return err;
    }
}

} // namespace quarnite
