/*
 * Keeps a group's channels as owned objects, and each channel is told this group is its owner so
 * it can reach the master, the contrast and its siblings. GetData writes a header (marker,
 * version, length field, kind, count, current index, contrast) followed by each channel's own
 * blob. SetData reads every channel into fresh objects before changing anything, then either lets
 * the existing objects read the same bytes or adopts the new ones. The editing commands forward to
 * the current channel, and dragging_, set by BeginDrag and cleared by EndDrag, shuts out the key
 * commands during a drag.
 */
#include "app/core/curves/lut_group.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/core/curves/hue_channel.h"
#include "app/core/settings/blob_cursor.h"

using qz::BlobReader;
using qz::BlobWriter;

namespace {

// Follows the 16-byte id; a version-1 blob has its channel count at that offset instead.
constexpr uint8_t kVersionMarker = 0xFF;

// Picks the copy constructor that matches the channel's class.
std::unique_ptr<CQzLutChannelBase> CopyChannel(const CQzLutChannelBase& channel)
{
    if (channel.IsHueChannel())
        return std::make_unique<CQzHueChannel>(static_cast<const CQzHueChannel&>(channel));
    return std::make_unique<CQzLutChannel>(static_cast<const CQzLutChannel&>(channel));
}

}  // namespace

// Starts with the master, id 0, as the only and current channel.
CQzLutGroup::CQzLutGroup()
{
    AddChannel(0, {}, {}, {});
    current_ = 0;
}

CQzLutGroup::~CQzLutGroup() = default;

// All copies are made first, so on bad_alloc the group is left as it was. The kind is not copied.
CQzLutGroup& CQzLutGroup::operator=(const CQzLutGroup& other)
{
    if (this == &other)
        return *this;
    Channels copies;
    try {
        copies.reserve(other.channels_.size());
        for (const auto& channel : other.channels_)
            copies.push_back(CopyChannel(*channel));
    } catch (const std::bad_alloc&) {
        return *this;
    }
    Adopt(copies);
    dragging_ = other.dragging_;
    current_ = other.current_;
    contrast_ = other.contrast_;
    appliedContrast_ = other.appliedContrast_;
    return *this;
}

// The swap leaves the old channels in the argument, and clearing it destroys them. Every adopted
// channel then points back at this group.
void CQzLutGroup::Adopt(Channels& channels)
{
    channels_.swap(channels);
    channels.clear();
    for (auto& channel : channels_)
        channel->SetOwner(this);
}

// In the header, the 16-byte id, marker, version 3, a 4-byte length at offset 18, then kind, count
// and current put the contrast at offset 25 and the first channel at 33. Count and current take
// one byte each, which kMaxChannels keeps in range.
int32_t CQzLutGroup::GetData(uint8_t* buffer, int32_t length) const
{
    BlobWriter out(buffer, length);
    out.PutId(qz::kLutGroupId);
    out.Put(kVersionMarker);
    out.Put<uint8_t>(3);
    // The length field's offset is kept so FinishLength can fill it once the channels are written.
    const uint64_t lengthField = out.Position();
    out.Put<uint32_t>(0);
    out.Put(static_cast<uint8_t>(kind_));
    out.Put(static_cast<uint8_t>(channels_.size()));
    out.Put(static_cast<uint8_t>(current_));
    out.Put(contrast_);
    // A channel goes in whole or not at all.
    for (const auto& channel : channels_) {
        const int32_t size = channel->GetSize();
        if (uint8_t* target = out.Claim(static_cast<uint64_t>(size)))
            channel->GetData(target, size);
    }
    out.FinishLength(lengthField);
    return out.Answer();
}

// A blob shorter than 17 bytes, or without the group id, answers 0.
int32_t CQzLutGroup::SetData(const uint8_t* buffer, int32_t length)
{
    if (!qz::StartsWith(buffer, length, qz::kLutGroupId) || length < 17)
        return 0;
    BlobReader in(buffer, length);
    in.Skip(16);
    int version = 1;
    // A marker followed by 2 means version 2, whose reading starts three bytes on; 3 or more is
    // taken as that version, read from two bytes on. A marker followed by 0 or 1 leaves the reader
    // at offset 16, as a version-1 blob whose channel count is that byte.
    if (length >= 18 && buffer[16] == kVersionMarker) {
        const uint8_t stored = buffer[17];
        if (stored == 2) {
            version = 2;
            in.Skip(3);
        } else if (stored >= 3) {
            version = stored;
            in.Skip(2);
        }
    }
    // A later layout is unknown, and a group is never left without channels.
    if (version > 3)
        return 0;
    // Only version 3 holds a length field, which is skipped, and the kind.
    int32_t kind = kind_;
    if (version == 3) {
        in.SkipLengthField();
        uint8_t storedKind = 0;
        if (in.Get(storedKind))
            kind = storedKind;
    }
    uint8_t count = 0, current = 0;
    double contrast = contrast_;
    in.Get(count);
    in.Get(current);
    in.Get(contrast);
    if (count == 0)
        return 0;

    Channels read;
    std::vector<uint64_t> starts;
    try {
        // Each channel needs 16 bytes for its class id. An unknown id, or a channel answering 0 or
        // more than remains, ends the read with 0, and read and starts are dropped.
        for (int32_t i = 0; i < count; ++i) {
            if (!in.Covers(16))
                return 0;
            std::unique_ptr<CQzLutChannelBase> channel;
            // The temporary objects carry id -1 until their SetData replaces it.
            if (qz::kLutChannelId.Matches(in.Here()))
                channel = std::make_unique<CQzLutChannel>(static_cast<uint32_t>(-1), LutColour{}, LutColour{},
                                                          LutColour{});
            else if (qz::kHueChannelId.Matches(in.Here()))
                channel = std::make_unique<CQzHueChannel>(static_cast<uint32_t>(-1));
            else
                return 0;
            const int32_t remaining = static_cast<int32_t>(in.Remaining());
            const int32_t consumed = channel->SetData(in.Here(), remaining);
            if (consumed <= 0 || consumed > remaining)
                return 0;
            // The start is kept so that a kept channel object can read from the same offset.
            starts.push_back(in.Position());
            in.Skip(static_cast<uint64_t>(consumed));
            read.push_back(std::move(channel));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }

    // The same layout keeps the channel objects that the editor and the
    // palettes point at; they read the same bytes again.
    bool sameLayout = read.size() == channels_.size();
    for (size_t i = 0; sameLayout && i < read.size(); ++i)
        sameLayout = read[i]->GetClassId().Matches(channels_[i]->GetClassId().bytes);
    // Each kept object gets the bytes from its start to the end of the buffer.
    if (sameLayout) {
        for (size_t i = 0; i < read.size(); ++i)
            channels_[i]->SetData(buffer + starts[i], static_cast<int32_t>(length - starts[i]));
    } else {
        Adopt(read);
    }
    // A stored index outside the read count falls back to the first channel.
    current_ = current < count ? current : 0;
    contrast_ = contrast;
    kind_ = kind;
    // Older blobs do not store the kind: one that changes only brightness or contrast is kind 2.
    if (version < 3) {
        // For example, a version-2 group whose only change is a contrast of 1 reports kLutOnCurve
        // without kLutOtherPoint and becomes kind 2.
        const uint32_t modified = GetModifiedFlags(~0u);
        if ((modified & kLutOnCurve) && !(modified & kLutOtherPoint))
            kind_ = 2;
    }
    return static_cast<int32_t>(in.Position());
}

uint32_t CQzLutGroup::GetModifiedFlags(uint32_t mask) const
{
    uint32_t flags = 0;
    // Visits the channels from last to first; the order does not change the OR.
    for (auto channel = channels_.rbegin(); channel != channels_.rend(); ++channel)
        flags |= (*channel)->GetModifiedFlags(mask);
    return flags & mask;
}

// A new channel becomes current only when current_ is -1.
CQzLutChannel* CQzLutGroup::AddChannel(uint32_t id, LutColour curve, LutColour dark, LutColour light)
{
    if (GetChannelCount() >= kMaxChannels)
        return nullptr;
    try {
        auto channel = std::make_unique<CQzLutChannel>(id, curve, dark, light);
        CQzLutChannel* added = channel.get();
        channel->SetOwner(this);
        channels_.push_back(std::move(channel));
        if (current_ == -1)
            current_ = GetChannelCount() - 1;
        return added;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The removed channels are destroyed with their owning pointers. The clamp's bounds stay ordered
// because the group always has at least one channel.
void CQzLutGroup::RemoveExtraChannels(int32_t kept)
{
    channels_.resize(static_cast<size_t>(std::clamp(kept, 1, GetChannelCount())));
    current_ = 0;
}

CQzLutChannelBase* CQzLutGroup::GetChannel(int32_t index) const
{
    if (index == -1)
        index = current_;
    if (index < 0 || index >= GetChannelCount())
        return nullptr;
    return channels_[index].get();
}

// The first channel with the id, hue channels included.
CQzLutChannelBase* CQzLutGroup::GetChannelById(uint32_t id) const
{
    for (const auto& channel : channels_)
        if (channel->GetChannelId() == id)
            return channel.get();
    return nullptr;
}

CQzLutChannel* CQzLutGroup::GetToneChannelById(uint32_t id) const
{
    for (const auto& channel : channels_)
        if (channel->GetChannelId() == id && !channel->IsHueChannel())
            return static_cast<CQzLutChannel*>(channel.get());
    return nullptr;
}

int32_t CQzLutGroup::GetCurrentChannelId() const
{
    // -1 when no channel is current.
    const CQzLutChannelBase* channel = GetChannel(-1);
    return channel ? static_cast<int32_t>(channel->GetChannelId()) : -1;
}

int32_t CQzLutGroup::SelectChannel(uint32_t id)
{
    for (int32_t i = 0; i < GetChannelCount(); ++i) {
        if (channels_[i]->GetChannelId() == id) {
            current_ = i;
            return 1;
        }
    }
    return 0;
}

// resetContrast also decides whether each channel's brightness is reset.
void CQzLutGroup::Reset(bool resetContrast)
{
    if (resetContrast)
        contrast_ = 0.0;
    for (auto& channel : channels_)
        channel->Reset(resetContrast);
}

// If any target is not positive, or is NaN, nothing changes.
void CQzLutGroup::SetGrayPoint(double red, double green, double blue, double targetRed, double targetGreen,
                               double targetBlue)
{
    if (!(targetRed > 0.0 && targetGreen > 0.0 && targetBlue > 0.0))
        return;
    const double mean = (targetRed + targetGreen + targetBlue) / 3;
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    const double samples[3] = {red, green, blue};
    const double targets[3] = {targetRed, targetGreen, targetBlue};
    for (uint32_t id = 1; id <= 3; ++id) {
        CQzLutChannel* channel = GetToneChannelById(id);
        if (!channel)
            continue;
        // A zero sample would make ln 0 infinite, so it is moved to 1e-10.
        const double sample = samples[id - 1] == 0.0 ? 1e-10 : samples[id - 1];
        // The gamma that takes the sample to the luminance, scaled by the target's balance.
        double gamma = std::log(sample) / std::log(luminance * targets[id - 1] / mean);
        // For example, a sample of (0.25, 0.5, 0.5) with a grey target gives luminance 0.42525 and
        // a red gamma of ln 0.25 / ln 0.42525 ≈ 1.62, so 0.25 ^ (1 / 1.62) ≈ 0.425. A 0 / 0 ratio
        // is NaN and leaves gamma at 1; an infinite gamma is clamped by SetGamma.
        if (std::isnan(gamma))
            gamma = 1.0;
        channel->SetGamma(gamma);
    }
}

// Null while a drag runs.
CQzLutChannelBase* CQzLutGroup::KeyTarget() const
{
    return dragging_ ? nullptr : GetChannel(-1);
}

CQzLutChannelBase* CQzLutGroup::PointKeyTarget() const
{
    CQzLutChannelBase* channel = KeyTarget();
    // Also null when no point is selected or the selection lies past the last point.
    if (!channel || channel->GetSelectedPoint() < 0 || channel->GetSelectedPoint() >= channel->GetPointCount())
        return nullptr;
    return channel;
}

uint32_t CQzLutGroup::TrackMouse(CQzLutViewer& viewer, LutPoint mouse)
{
    CQzLutChannelBase* channel = GetChannel(-1);
    return channel ? channel->TrackMouse(viewer, mouse) : 0;
}

// dragging_ is set only when the channel starts a drag, that is, when it answers a nonzero mode.
uint32_t CQzLutGroup::BeginDrag(CQzLutViewer& viewer, LutPoint mouse)
{
    CQzLutChannelBase* channel = GetChannel(-1);
    const uint32_t mode = channel ? channel->BeginDrag(viewer, mouse) : 0;
    if (mode)
        dragging_ = true;
    return mode;
}

// dragging_ is cleared first, so the keys work again even when there is no current channel.
void CQzLutGroup::EndDrag(CQzLutViewer& viewer)
{
    dragging_ = false;
    if (CQzLutChannelBase* channel = GetChannel(-1))
        channel->EndDrag(viewer);
}

// Inserting needs only the key target; the selected-point commands below use PointKeyTarget.
uint32_t CQzLutGroup::InsertPoint()
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->InsertPoint() : 0;
}

uint32_t CQzLutGroup::DeleteSelectedPoint()
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->DeleteSelectedPoint() : 0;
}

uint32_t CQzLutGroup::SelectNextPoint()
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->SelectNextPoint() : 0;
}

uint32_t CQzLutGroup::SelectPreviousPoint()
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->SelectPreviousPoint() : 0;
}

uint32_t CQzLutGroup::NudgePointUp(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->NudgePointUp(viewer) : 0;
}

uint32_t CQzLutGroup::NudgePointDown(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->NudgePointDown(viewer) : 0;
}

uint32_t CQzLutGroup::NudgePointLeft(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->NudgePointLeft(viewer) : 0;
}

uint32_t CQzLutGroup::NudgePointRight(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = PointKeyTarget();
    return channel ? channel->NudgePointRight(viewer) : 0;
}

// The level and offset nudges act without a selected point.
uint32_t CQzLutGroup::NudgeBlackLeft(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeBlackLeft(viewer) : 0;
}

uint32_t CQzLutGroup::NudgeBlackRight(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeBlackRight(viewer) : 0;
}

uint32_t CQzLutGroup::NudgeWhiteLeft(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeWhiteLeft(viewer) : 0;
}

uint32_t CQzLutGroup::NudgeWhiteRight(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeWhiteRight(viewer) : 0;
}

uint32_t CQzLutGroup::NudgeOffsetUp(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeOffsetUp(viewer) : 0;
}

uint32_t CQzLutGroup::NudgeOffsetDown(CQzLutViewer& viewer)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->NudgeOffsetDown(viewer) : 0;
}

uint32_t CQzLutGroup::SetVerticalRange(int32_t range)
{
    CQzLutChannelBase* channel = KeyTarget();
    return channel ? channel->SetVerticalRange(range) : 0;
}
