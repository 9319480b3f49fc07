/*
 * A hue curve channel: points around the hue circle, each with a position, an amount and a width,
 * plus an offset and a vertical range of 1 to 3 that scales amounts and the offset to the plot. It
 * reads and writes a versioned blob, applies keyboard nudges and turns the mouse into hit codes
 * and drags measured against the viewer's hue geometry. TrackMouse hit-tests until BeginDrag sets
 * dragMode_, then runs DragStep until EndDrag or a drag out of the plot clears it; edits set
 * drawingDirty_, and point edits record the point in edited_.
 */
#include "app/core/curves/hue_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "app/core/curves/curve_math.h"
#include "app/core/curves/point_spacing.h"
#include "app/core/settings/blob_cursor.h"

using qz::BlobReader;
using qz::BlobWriter;

namespace {

// Written at byte 20, after the 16-byte class id and the 4-byte channel id, and followed by a
// 2-byte version.
constexpr uint8_t kVersionMarker = 0xFF;
// How far past the plot, in pixels of its width, a dragged point must go to be removed.
constexpr double kDragOutPixels = 20.0;

}  // namespace

CQzHueChannel::CQzHueChannel(uint32_t channelId) : CQzLutChannelBase(channelId)
{
    Reset(true);
}

// Copies the curve's content only: points, offset, range and the last edited point; hover and drag
// fields are not in the list.
CQzHueChannel::CQzHueChannel(const CQzHueChannel& other)
    : CQzLutChannelBase(other), points_(other.points_), offset_(other.offset_), range_(other.range_),
      edited_(other.edited_)
{
}

// Writes in order: class id, channel id, the marker, version 2, the point count, position, amount
// and width of each point, the offset, and the range as 32 bits; SetData reads the same order.
int32_t CQzHueChannel::GetData(uint8_t* buffer, int32_t length) const
{
    BlobWriter out(buffer, length);
    out.PutId(GetClassId());
    out.Put(channelId_);
    out.Put(kVersionMarker);
    out.Put<uint16_t>(2);
    out.Put(static_cast<uint32_t>(points_.size()));
    for (const HuePoint& point : points_) {
        out.Put(point.position);
        out.Put(point.amount);
        out.Put(point.width);
    }
    out.Put(offset_);
    out.Put(static_cast<uint32_t>(range_));
    return out.Answer();
}

int32_t CQzHueChannel::SetData(const uint8_t* buffer, int32_t length)
{
    if (!qz::StartsWith(buffer, length, GetClassId()))
        return 0;
    BlobReader in(buffer, length);
    in.Skip(16);
    uint32_t id = channelId_;
    in.Get(id);

    // The version rules of the tone-curve channel: no marker is version 1, a
    // version this reader does not know reads nothing more.
    bool known = true;
    // Byte 20 is checked directly; in a version 1 blob it is the first byte of the point count.
    if (in.Covers(1) && buffer[20] == kVersionMarker) {
        in.Skip(1);
        uint16_t version = 0;
        const bool read = in.Get(version);
        // A marker followed by version 1 or 200 rewinds to byte 20 and reads on as version 1;
        // version 5, or a version cut short, is unknown.
        if (read && (version < 2 || version >= 200))
            in.Seek(20);
        else if (!read || version != 2)
            known = false;
    }
    // For an unknown version only the channel id is taken; points, offset and range stay as they
    // were.
    if (!known)
        qz::StrictReading::Note();

    // Parsing fills copies, so a return of 0 part way leaves the channel unchanged.
    std::vector<HuePoint> points = points_;
    double offset = offset_;
    int32_t range = range_;
    // For an unknown version the answer is the 23 bytes read: 16 of id, 4 of channel id, the
    // marker and 2 of version.
    int32_t answer = 23;
    if (known) {
        uint32_t count = 0;
        if (in.Get(count)) {
            // A count of 2^31 or more turns negative and reads as no points.
            const int32_t declared = static_cast<int32_t>(count);
            points.clear();
            if (declared > 0) {
                const uint64_t pointsEnd = in.Position() + 24 * static_cast<uint64_t>(declared);
                // Checked before allocating, at 24 bytes a point; a count larger than the rest of
                // the blob fails the whole read.
                if (!in.Covers(24 * static_cast<uint64_t>(declared)))
                    return 0;
                try {
                    points.resize(static_cast<size_t>(declared));
                } catch (const std::bad_alloc&) {
                    points.clear();
                }
                for (HuePoint& point : points) {
                    in.Get(point.position);
                    in.Get(point.amount);
                    in.Get(point.width);
                }
                in.Seek(pointsEnd);
            }
        } else {
            // With no count the old points are kept and the bytes they would take are skipped.
            in.Skip(24 * points.size());
        }
        in.Get(offset);
        uint32_t storedRange = 0;
        // A stored 0 becomes 1 and 7 becomes 3; a missing range keeps the current one.
        if (in.Get(storedRange))
            range = static_cast<int32_t>(std::clamp<uint32_t>(storedRange, 1, 3));
        answer = static_cast<int32_t>(in.Position());
    }

    channelId_ = id;
    // Whatever was read, selection, hover and drag state start over.
    selectedPoint_ = -1;
    points_ = std::move(points);
    offset_ = offset;
    range_ = range;
    hotPoint_ = -1;
    dragMode_ = 0;
    newPointDrag_ = false;
    edited_ = HuePoint{};
    drawingDirty_ = true;
    return answer;
}

uint32_t CQzHueChannel::GetModifiedFlags(uint32_t mask) const
{
    // Any point sets both point flags and a non-zero offset the offset flag; range and widths
    // never count as modified.
    uint32_t flags = points_.empty() ? 0 : kLutOnCurve | kLutOtherPoint;
    if (offset_ != 0.0)
        flags |= kLutHueOffset;
    return flags & mask;
}

void CQzHueChannel::Reset(bool)
{
    // The argument is ignored; the range and edited_ are kept.
    points_.clear();
    offset_ = 0.0;
    selectedPoint_ = -1;
    drawingDirty_ = true;
}

void CQzHueChannel::NoteEdited(int32_t index)
{
    // An index out of range, such as -1 for no selection, leaves edited_ as it was.
    if (index >= 0 && index < GetPointCount())
        edited_ = points_[index];
}

void CQzHueChannel::RemoveSelectedPoint()
{
    // Needs a valid selection; it stays at the same index or falls to the new last point: removing
    // index 2 of 3 selects 1, removing the only point leaves -1.
    points_.erase(points_.begin() + selectedPoint_);
    selectedPoint_ = std::min(selectedPoint_, GetPointCount() - 1);
    if (points_.empty()) {
        points_.shrink_to_fit();
        edited_ = HuePoint{};
    }
    drawingDirty_ = true;
}

uint32_t CQzHueChannel::InsertPoint()
{
    // The first point goes to the middle of the circle with amount 0 and width 0.5.
    if (points_.empty()) {
        points_.push_back({0.5, 0.0, 0.5});
        selectedPoint_ = 0;
        drawingDirty_ = true;
        NoteEdited(0);
        return kLutPoints;
    }
    // Around the circle from the selected point to the left for two neighbours
    // 0.02 apart; the first point's left neighbour is the last one a turn back.
    const int32_t count = GetPointCount();
    const int32_t start = HasSelection() ? selectedPoint_ : 0;
    int32_t right = start;
    HuePoint left;
    for (;;) {
        // Points at 0.05 and 0.9 with 0 selected: the left neighbour is 0.9 - 1 = -0.1, the gap
        // 0.15 is enough, and the midpoint -0.025 wraps to 0.975 and is appended at index 2.
        left = points_[right == 0 ? count - 1 : right - 1];
        if (right == 0)
            left.position -= 1.0;
        if (points_[right].position - left.position >= qz::kInsertGap)
            break;
        right = right == 0 ? count - 1 : right - 1;
        // A full turn with no gap wide enough adds nothing and returns 0.
        if (right == start)
            return 0;
    }
    const HuePoint& other = points_[right];
    HuePoint point{(left.position + other.position) / 2, (left.amount + other.amount) / 2,
                   (left.width + other.width) / 2};
    int32_t index = right;
    if (point.position < 0.0) {
        point.position += 1.0;
        index = count;
    }
    points_.insert(points_.begin() + index, point);
    selectedPoint_ = index;
    drawingDirty_ = true;
    NoteEdited(index);
    return kLutPoints;
}

uint32_t CQzHueChannel::DeleteSelectedPoint()
{
    if (!HasSelection())
        return 0;
    RemoveSelectedPoint();
    return kLutPoints;
}

uint32_t CQzHueChannel::SelectNextPoint()
{
    // From no selection (-1) this picks point 0; at the last point it stays.
    selectedPoint_ = std::min(selectedPoint_ + 1, GetPointCount() - 1);
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::SelectPreviousPoint()
{
    selectedPoint_ = std::max(selectedPoint_ - 1, 0);
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::NudgePointUp(CQzLutViewer& viewer)
{
    if (!HasSelection())
        return 0;
    double& amount = points_[selectedPoint_].amount;
    // Steps come from the viewer's geometry; amounts stay within -1 to 1.
    amount = std::min(amount + viewer.GetGeometry().hueVerticalStep, 1.0);
    drawingDirty_ = true;
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::NudgePointDown(CQzLutViewer& viewer)
{
    if (!HasSelection())
        return 0;
    double& amount = points_[selectedPoint_].amount;
    amount = std::max(amount - viewer.GetGeometry().hueVerticalStep, -1.0);
    drawingDirty_ = true;
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::NudgePointLeft(CQzLutViewer& viewer)
{
    if (!HasSelection())
        return 0;
    const double target = points_[selectedPoint_].position - viewer.GetGeometry().hueHorizontalStep;
    // The selection follows the index the helper returns for the moved point.
    selectedPoint_ = qz::MovePointLeft(points_, selectedPoint_, target, &HuePoint::position);
    drawingDirty_ = true;
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::NudgePointRight(CQzLutViewer& viewer)
{
    if (!HasSelection())
        return 0;
    const double target = points_[selectedPoint_].position + viewer.GetGeometry().hueHorizontalStep;
    selectedPoint_ = qz::MovePointRight(points_, selectedPoint_, target, &HuePoint::position);
    drawingDirty_ = true;
    NoteEdited(selectedPoint_);
    return kLutPoints;
}

uint32_t CQzHueChannel::NudgeWidth(CQzLutViewer& viewer, int direction)
{
    if (!HasSelection())
        return 0;
    double& width = points_[selectedPoint_].width;
    // direction gives the step's sign; widths stay within 0 and 0.5, and the width code is
    // returned instead of the points' code.
    width = qz::Limit(width + direction * viewer.GetGeometry().hueHorizontalStep, 0.0, 0.5);
    drawingDirty_ = true;
    NoteEdited(selectedPoint_);
    return kLutHueWidth;
}

uint32_t CQzHueChannel::NudgeOffsetUp(CQzLutViewer& viewer)
{
    // The offset needs no selected point and records no edited point.
    offset_ = std::min(offset_ + viewer.GetGeometry().hueVerticalStep, 1.0);
    drawingDirty_ = true;
    return kLutHueOffset;
}

uint32_t CQzHueChannel::NudgeOffsetDown(CQzLutViewer& viewer)
{
    offset_ = std::max(offset_ - viewer.GetGeometry().hueVerticalStep, -1.0);
    drawingDirty_ = true;
    return kLutHueOffset;
}

uint32_t CQzHueChannel::SetVerticalRange(int32_t range)
{
    // Out-of-range values are clamped: 0 gives 1 and 5 gives 3.
    range_ = std::clamp(range, 1, 3);
    drawingDirty_ = true;
    return kLutHueRange;
}

// The mouse in the hue plot's terms: u across it, v from the middle row, 1 at
// the top; the limited values and the raw ones that tell a drag out.
struct CQzHueChannel::Mouse {
    bool valid = false;
    double rawU = 0.0, rawV = 0.0, u = 0.0, v = 0.0;
    double width = 0.0, halfHeight = 0.0;
};

CQzHueChannel::Mouse CQzHueChannel::Measure(const LutViewerGeometry& geometry, LutPoint mouse) const
{
    Mouse m;
    const LutRect& plot = geometry.huePlot;
    const int32_t halfHeight = plot.Height() / 2;
    // A plot under 2 pixels tall, or with no width, measures nothing, and callers then ignore the
    // mouse.
    if (plot.Width() <= 0 || halfHeight <= 0)
        return m;
    m.valid = true;
    m.width = plot.Width();
    m.halfHeight = halfHeight;
    const int32_t middle = (plot.top + 1 + plot.bottom) / 2;
    m.rawU = (static_cast<double>(mouse.x) - plot.left) / m.width;
    // For a plot from row 0 to 100, halfHeight and middle are 50: row 49 gives v = 0, row 0 gives
    // 0.98 and row 99 gives -1.
    m.rawV = (static_cast<double>(middle) - mouse.y - 1) / halfHeight;
    m.u = qz::Limit(m.rawU, 0.0, 1.0);
    m.v = qz::Limit(m.rawV, -1.0, 1.0);
    return m;
}

int32_t CQzHueChannel::OffsetRow(const LutRect& strip) const
{
    const int32_t middle = (strip.top + strip.bottom + 1) / 2 - 1;
    // Range 3 maps the full offset to half the strip, range 1 triples it; for a strip from 0 to
    // 100 at range 3, offset 0.5 gives 25 and row 49 - 25 = 24, rounded the same way on both sides
    // of the middle.
    const double value = (strip.Height() / 2) * offset_ * 3 / range_;
    return middle - (value < 0 ? -qz::RoundPixel(-value) : qz::RoundPixel(value));
}

int32_t CQzHueChannel::WidthRow(const LutRect& strip) const
{
    // Needs a selected point; width 0 is the strip's top row and 0.5 about its bottom.
    return strip.top + qz::TruncPixel((strip.Height() / 2) * 2 * points_[selectedPoint_].width);
}

uint32_t CQzHueChannel::HitTest(const LutViewerGeometry& geometry, LutPoint mouse)
{
    const Mouse m = Measure(geometry, mouse);
    if (!m.valid)
        return 0;
    // Regions are tried in order: plot, offset strip, width strip, range box.
    if (geometry.huePlot.Contains(mouse.x, mouse.y)) {
        int32_t hot = -1;
        double nearest = std::numeric_limits<double>::infinity();
        for (int32_t i = 0; i < GetPointCount(); ++i) {
            // Nearness is by position alone, with no wrap around the circle; hotPoint_ keeps the
            // nearest point even when it is out of reach.
            const double distance = std::fabs(points_[i].position - m.u);
            if (distance < nearest) {
                nearest = distance;
                hot = i;
            }
        }
        hotPoint_ = hot;
        // Too far across from every point, the press counts as on the curve, where BeginDrag adds
        // a point.
        if (hot < 0 || nearest > geometry.pointHitRadius / m.width)
            return kLutOnCurve;
        // The point becomes the edited one only when the mouse is also close to its amount.
        if (std::fabs(points_[hot].amount - m.v) <= geometry.pointHitRadius / m.halfHeight)
            NoteEdited(hot);
        return hot == selectedPoint_ ? kLutPoints : kLutOtherPoint;
    }
    if (geometry.offsetStrip.Contains(mouse.x, mouse.y)) {
        const int64_t distance = std::llabs(static_cast<int64_t>(mouse.y) - OffsetRow(geometry.offsetStrip));
        return distance <= geometry.offsetTolerance ? kLutHueOffset : 0;
    }
    // The width strip answers only while a point is selected, since WidthRow reads it.
    if (geometry.widthStrip.Contains(mouse.x, mouse.y) && HasSelection()) {
        const int64_t distance = std::llabs(static_cast<int64_t>(mouse.y) - WidthRow(geometry.widthStrip));
        return distance <= geometry.handleHitRadius ? kLutHueWidth : 0;
    }
    if (geometry.rangeBox.Contains(mouse.x, mouse.y))
        return kLutHueRange;
    return 0;
}

uint32_t CQzHueChannel::DragStep(CQzLutViewer& viewer, LutPoint mouse)
{
    const LutViewerGeometry& geometry = viewer.GetGeometry();
    const Mouse m = Measure(geometry, mouse);
    if (!m.valid)
        return dragMode_;
    switch (dragMode_) {
    case kLutPoints: {
        // With a plot 256 wide, out is 20 / 256, about 0.078, so the point goes once u passes
        // -0.078 or 1.078.
        const double out = kDragOutPixels / m.width;
        if (HasSelection() && (m.rawU < -out || m.rawU > 1.0 + out || m.rawV < -1.0 - out || m.rawV > 1.0 + out)) {
            // Even the last point goes: a hue channel may be empty.
            RemoveSelectedPoint();
            newPointDrag_ = false;
            dragMode_ = 0;
            viewer.DragEnded(kLutPoints);
            return 0;
        }
        if (HasSelection()) {
            selectedPoint_ = qz::DragPointTo(points_, selectedPoint_, m.u, &HuePoint::position);
            HuePoint& point = points_[selectedPoint_];
            // Range scales the amount: v = 1 gives 1 at range 3 but 1/3 at range 1, as the offset
            // drag below does.
            point.amount = m.v * range_ / 3;
            if (newPointDrag_)
                point.width = std::min(std::fabs(point.amount) / 2, 0.5);
            NoteEdited(selectedPoint_);
        }
        break;
    }
    case kLutHueOffset:
        offset_ = m.v * range_ / 3;
        break;
    case kLutHueWidth:
        if (HasSelection())
            points_[selectedPoint_].width = std::min(m.u, 0.5);
        break;
    case kLutHueRange:
        // The range cycles on release only if the mouse is still inside its box.
        rangeClick_ = geometry.rangeBox.Contains(mouse.x, mouse.y);
        break;
    default:
        break;
    }
    // Each step that did not drag a point out marks the drawing dirty and tells the viewer,
    // whatever the mode.
    drawingDirty_ = true;
    viewer.DragStep(dragMode_);
    return dragMode_;
}

uint32_t CQzHueChannel::TrackMouse(CQzLutViewer& viewer, LutPoint mouse)
{
    // With no drag running, the mouse only hit-tests, which sets hotPoint_ and may update edited_.
    return dragMode_ ? DragStep(viewer, mouse) : HitTest(viewer.GetGeometry(), mouse);
}

uint32_t CQzHueChannel::BeginDrag(CQzLutViewer& viewer, LutPoint mouse)
{
    const uint32_t hit = HitTest(viewer.GetGeometry(), mouse);
    newPointDrag_ = false;
    dragMode_ = hit;
    if (hit == kLutOnCurve) {
        const Mouse m = Measure(viewer.GetGeometry(), mouse);
        const double amount = m.v * range_ / 3;
        // Points at 0.2 and 0.6 with u = 0.5 find 0.6 nearest and insert at index 1; u = 0.7
        // inserts at 2; an empty channel inserts at 0.
        const int32_t index = hotPoint_ < 0 || points_[hotPoint_].position < m.u ? hotPoint_ + 1 : hotPoint_;
        points_.insert(points_.begin() + index, HuePoint{m.u, amount, std::min(std::fabs(amount) / 2, 0.5)});
        selectedPoint_ = index;
        newPointDrag_ = true;
        dragMode_ = kLutPoints;
    } else if (hit == kLutOtherPoint) {
        selectedPoint_ = hotPoint_;
        dragMode_ = kLutPoints;
    }
    // A hit of 0 starts nothing; otherwise the viewer hears of the drag before the first step
    // applies the press position.
    if (dragMode_) {
        viewer.DragBegan(dragMode_);
        DragStep(viewer, mouse);
    }
    return dragMode_;
}

void CQzHueChannel::EndDrag(CQzLutViewer& viewer)
{
    if (!dragMode_)
        return;
    const uint32_t ended = dragMode_;
    dragMode_ = 0;
    newPointDrag_ = false;
    if (ended == kLutHueRange && rangeClick_) {
        // Cycles 1, 2, 3, then back to 1: range 3 gives 3 % 3 + 1 = 1.
        range_ = range_ % 3 + 1;
        drawingDirty_ = true;
    }
    viewer.DragEnded(ended);
}
