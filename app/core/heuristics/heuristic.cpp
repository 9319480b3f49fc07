/*
 * Keeps a crop rectangle inside a bounds rectangle inside a source frame, together with output
 * size, resolutions, scale and pixel sizes, and writes and reads them as a versioned blob. Most
 * setters wrap their change in an Edit object. TakeSnapshot stores the tracked values, and
 * SetChangeBits later ORs a flag bit into flags_ for each value that differs, so the snapshot must
 * be taken before a change and the comparison made after it. Flips and rotations move crop and
 * bounds alike through QzDblRect's mirror and turn helpers, then swap the source axes.
 * CheckConsistency reports the first broken relation by code, and GetData and SetData use one
 * fixed field order.
 */
#include "app/core/heuristics/heuristic.h"

#include <algorithm>
#include <cmath>

#include "app/core/settings/blob_cursor.h"

namespace {

// Sixteen-byte identifier that GetData writes first; SetData rejects any buffer that does not
// start with it.
constexpr qz::ClassId kHeuristicId = {
    {0x89, 0x2a, 0x64, 0xf4, 0x63, 0xac, 0xd1, 0x11, 0xa7, 0x77, 0x00, 0xaa, 0x00, 0xb1, 0xc1, 0xb7}};

// lower - 1e-10 < value <= upper + 1e-10
bool InRange(double value, double lower, double upper)
{
    // The tolerance makes lower nearly exclusive and upper nearly inclusive: with lower 1 and
    // upper 600, both 1.0 and 600.0 pass and 0.99 does not. NaN fails both comparisons.
    return lower - 1e-10 < value && value <= upper + 1e-10;
}

// Mantissas in [0.5, 1) compared at the smaller of two neighbouring exponents.
bool NearlyEqual(double a, double b)
{
    int ea = 0;
    int eb = 0;
    // frexp splits each value into a mantissa of magnitude in [0.5, 1) and a power of two. Values
    // two or more binary exponents apart are unequal outright.
    double ma = std::frexp(a, &ea);
    double mb = std::frexp(b, &eb);
    if (std::abs(ea - eb) > 1)
        return false;
    // Doubling the mantissa with the larger exponent expresses both values at the smaller
    // exponent, so the 1e-10 tolerance is relative. For example, 1.0 (0.5, exponent 1) and 1 -
    // 1e-12 (about 0.999999999999, exponent 0) compare as 1.0 against 0.999999999999 and count as
    // equal.
    if (ea > eb)
        ma *= 2.0;
    else if (eb > ea)
        mb *= 2.0;
    return std::abs(ma - mb) <= 1e-10;
}

}  // namespace

// Reflects across the line x = c; the old right becomes the new left, so left stays at or below
// right. With c 50, left 10 and right 30 become left 70 and right 90.
void QzDblRect::MirrorX(double c)
{
    const double l = left;
    left = 2.0 * c - right;
    right = 2.0 * c - l;
}

// Reflects across the line y = c, swapping the roles of top and bottom as MirrorX does for left
// and right.
void QzDblRect::MirrorY(double c)
{
    const double t = top;
    top = 2.0 * c - bottom;
    bottom = 2.0 * c - t;
}

// Quarter turn where the new x is 2c minus the old y and the new y is the old x. With c 50,
// {10,20,30,60} becomes {40,10,80,30}: width 20 and height 40 trade places.
void QzDblRect::TurnRight(double c)
{
    const QzDblRect r = *this;
    left = 2.0 * c - r.bottom;
    top = r.left;
    right = 2.0 * c - r.top;
    bottom = r.right;
}

// The new x is the old y and the new y is 2c minus the old x, which is the inverse of TurnRight
// for the same c. With c 50, {10,20,30,60} becomes {20,70,60,90}.
void QzDblRect::TurnLeft(double c)
{
    const QzDblRect r = *this;
    left = r.top;
    top = 2.0 * c - r.right;
    right = r.bottom;
    bottom = 2.0 * c - r.left;
}

// Stores the values that SetChangeBits compares against. The scale limits are taken from
// GetLowestScale and GetHighestScale at this moment, not from a field.
void CHeuristic::TakeSnapshot()
{
    snapshot_.crop = crop_;
    snapshot_.outputWidth = outputWidth_;
    snapshot_.outputHeight = outputHeight_;
    snapshot_.resolution = resolution_;
    snapshot_.reference = reference_;
    snapshot_.scale = scale_;
    snapshot_.lowestScale = GetLowestScale();
    snapshot_.highestScale = GetHighestScale();
    snapshot_.pixelWidth = pixelWidth_;
    snapshot_.pixelHeight = pixelHeight_;
    snapshot_.pixelArea = pixelArea_;
}

// Exact comparisons: any change of a double counts.
void CHeuristic::SetChangeBits()
{
    // Bits are only ORed in here, never cleared, so flags_ accumulates changes until it is
    // replaced, as Assign and SetData do. The crop origin shares one bit while width and height
    // each have their own, so a pure move sets only kChangedCropOrigin.
    const Snapshot& s = snapshot_;
    if (crop_.left != s.crop.left || crop_.top != s.crop.top)
        flags_ |= kChangedCropOrigin;
    if (crop_.Width() != s.crop.Width())
        flags_ |= kChangedCropWidth;
    if (crop_.Height() != s.crop.Height())
        flags_ |= kChangedCropHeight;
    if (outputWidth_.value != s.outputWidth.value)
        flags_ |= kChangedOutputWidth;
    if (outputHeight_.value != s.outputHeight.value)
        flags_ |= kChangedOutputHeight;
    if (resolution_.value != s.resolution.value)
        flags_ |= kChangedResolution;
    if (reference_.value != s.reference.value)
        flags_ |= kChangedReference;
    if (scale_ != s.scale)
        flags_ |= kChangedScale;
    if (GetLowestScale() != s.lowestScale || GetHighestScale() != s.highestScale)
        flags_ |= kChangedScaleLimits;
    if (pixelWidth_ != s.pixelWidth)
        flags_ |= kChangedPixelWidth;
    if (pixelHeight_ != s.pixelHeight)
        flags_ |= kChangedPixelHeight;
    if (pixelArea_ != s.pixelArea)
        flags_ |= kChangedPixelArea;
}

int32_t CHeuristic::ConstrainCropSize(double& width, double& height, uint32_t)
{
    // Each side is clamped to at least 1 and at most the bounds' extent; the upper cap wins if the
    // bounds are under 1 wide. The result is 1 if either side moved: width 0.4 with bounds 100
    // wide becomes 1, and the call returns 1.
    const double w = std::min(std::max(width, 1.0), bounds_.Width());
    const double h = std::min(std::max(height, 1.0), bounds_.Height());
    const int32_t changed = w != width || h != height;
    width = w;
    height = h;
    return changed;
}

void CHeuristic::Assign(const CHeuristic& other)
{
    // Copies every stored field including snapshot_ and flags_, so pending change bits come along
    // with the state.
    crop_ = other.crop_;
    remembered_ = other.remembered_;
    bounds_ = other.bounds_;
    sourceWidth_ = other.sourceWidth_;
    sourceHeight_ = other.sourceHeight_;
    outputWidth_ = other.outputWidth_;
    outputHeight_ = other.outputHeight_;
    resolution_ = other.resolution_;
    lower_ = other.lower_;
    upper_ = other.upper_;
    reference_ = other.reference_;
    scale_ = other.scale_;
    pixelWidth_ = other.pixelWidth_;
    pixelHeight_ = other.pixelHeight_;
    pixelArea_ = other.pixelArea_;
    aspect_ = other.aspect_;
    snapshot_ = other.snapshot_;
    flags_ = other.flags_;
}

int32_t CHeuristic::FlipHorizontal()
{
    Edit edit(*this);
    // Mirroring about the source's centre keeps a crop that lay inside the source inside it. The
    // bounds move the same way, so the crop stays within the bounds.
    crop_.MirrorX(sourceWidth_ / 2.0);
    bounds_.MirrorX(sourceWidth_ / 2.0);
    return 0;
}

int32_t CHeuristic::FlipVertical()
{
    Edit edit(*this);
    crop_.MirrorY(sourceHeight_ / 2.0);
    bounds_.MirrorY(sourceHeight_ / 2.0);
    return 0;
}

void CHeuristic::Turn(bool right)
{
    Edit edit(*this);
    // Turning right sets the new x to sourceHeight_ - y, and turning left sets the new y to
    // sourceWidth_ - x. With these centres, both rectangles land in [0, old height] × [0, old
    // width], which is the frame after the swaps below.
    if (right) {
        crop_.TurnRight(sourceHeight_ / 2.0);
        bounds_.TurnRight(sourceHeight_ / 2.0);
    } else {
        crop_.TurnLeft(sourceWidth_ / 2.0);
        bounds_.TurnLeft(sourceWidth_ / 2.0);
    }
    // The swaps must follow the turns, because the turns read the old source sizes. Output and
    // pixel sizes trade axes together with the frame.
    std::swap(sourceWidth_, sourceHeight_);
    std::swap(outputWidth_, outputHeight_);
    std::swap(pixelWidth_, pixelHeight_);
    UpdateAspect();
}

int32_t CHeuristic::RotateRight()
{
    Turn(true);
    return 0;
}

int32_t CHeuristic::RotateLeft()
{
    Turn(false);
    return 0;
}

void CHeuristic::RememberCrop()
{
    // PlaceCrop treats an edge equal to remembered_ as unmoved, so this should record the crop
    // before a drag or any series of placements.
    remembered_ = crop_;
}

int32_t CHeuristic::PlaceCrop(const QzDblRect& rect, uint32_t mode)
{
    Edit edit(*this);
    double w = rect.Width();
    double h = rect.Height();
    // Only a request whose size differs from the remembered one is constrained, so a pure move
    // keeps its size as is.
    if (w != remembered_.Width() || h != remembered_.Height())
        ConstrainCropSize(w, h, mode);
    // Worked case with bounds {0,0,200,200} and remembered {50,50,150,150}: the request
    // {-100,50,150,150} is 250 wide and is constrained to 200. Its right edge is unchanged, so
    // left becomes 150 - 200 = -50, and the bounds check then moves it to 0, giving
    // {0,50,200,150}.
    double left = rect.left;
    double top = rect.top;
    // An edge the request leaves where it was anchors the crop.
    if (rect.right == remembered_.right)
        left = rect.right - w;
    if (rect.bottom == remembered_.bottom)
        top = rect.bottom - h;
    // The vertical clamp and then the horizontal clamp move the crop back toward the bounds
    // without resizing it.
    if (top < bounds_.top)
        top = bounds_.top;
    else if (top + h > bounds_.bottom)
        top = bounds_.bottom - h;
    if (left < bounds_.left)
        left = bounds_.left;
    else if (left + w > bounds_.right)
        left = bounds_.right - w;
    // The finished rect goes through SetCropRect, which also refreshes the aspect.
    return SetCropRect(QzDblRect{left, top, left + w, top + h}, mode);
}

int32_t CHeuristic::PlaceCrop(double left, double top, double right, double bottom, uint32_t mode)
{
    return PlaceCrop(QzDblRect{left, top, right, bottom}, mode);
}

int32_t CHeuristic::SetCropRect(const QzDblRect& rect, uint32_t)
{
    Edit edit(*this);
    // Stores the rect as given, with no clamping; PlaceCrop and SetBounds do the fitting before
    // calling here.
    crop_ = rect;
    UpdateAspect();
    return 0;
}

int32_t CHeuristic::SetCropRect(double left, double top, double right, double bottom)
{
    return SetCropRect(QzDblRect{left, top, right, bottom}, 0);
}

int32_t CHeuristic::SetCropSize(double width, double height, uint32_t)
{
    Edit edit(*this);
    // Keeps the top-left corner and sets the size without clamping.
    crop_.right = crop_.left + width;
    crop_.bottom = crop_.top + height;
    UpdateAspect();
    return 0;
}

int32_t CHeuristic::MoveCrop(double x, double y)
{
    Edit edit(*this);
    const double w = crop_.Width();
    const double h = crop_.Height();
    // Keeps the size and moves the top-left corner to (x, y), with no clamping.
    crop_ = QzDblRect{x, y, x + w, y + h};
    return 0;
}

int32_t CHeuristic::SetBounds(const QzDblRect& rect)
{
    Edit edit(*this);
    bounds_ = rect;
    // The crop is first shrunk to the bounds' size, keeping its top-left, then shifted by its
    // overhang on each axis. With bounds {0,0,100,100}, the crop {80,10,130,40} overhangs the
    // right by 30, so dx is -30 and the crop becomes {50,10,100,40}.
    QzDblRect crop = crop_;
    if (crop.Width() > bounds_.Width())
        crop.right = crop.left + bounds_.Width();
    if (crop.Height() > bounds_.Height())
        crop.bottom = crop.top + bounds_.Height();
    double dx = 0.0;
    if (crop.left < bounds_.left)
        dx = bounds_.left - crop.left;
    else if (crop.right > bounds_.right)
        dx = bounds_.right - crop.right;
    double dy = 0.0;
    if (crop.top < bounds_.top)
        dy = bounds_.top - crop.top;
    else if (crop.bottom > bounds_.bottom)
        dy = bounds_.bottom - crop.bottom;
    crop = QzDblRect{crop.left + dx, crop.top + dy, crop.right + dx, crop.bottom + dy};
    return SetCropRect(crop, 0);
}

int32_t CHeuristic::SetBoundsSize(double width, double height)
{
    Edit edit(*this);
    // Keeps the bounds origin. The second SetCropRect, on the already fitted crop_, re-runs
    // UpdateAspect; the value returned is the result of SetBounds.
    const int32_t result =
        SetBounds(QzDblRect{bounds_.left, bounds_.top, bounds_.left + width, bounds_.top + height});
    SetCropRect(crop_, 0);
    return result;
}

int32_t CHeuristic::SetSourceSize(double width, double height)
{
    Edit edit(*this);
    // Applies the same shrink-then-shift fit as SetBounds to the bounds, against the frame [0,
    // width] × [0, height]. SetBounds then refits the crop, so source, bounds and crop nest in
    // that order.
    sourceWidth_ = width;
    sourceHeight_ = height;
    QzDblRect bounds = bounds_;
    if (bounds.Width() > width)
        bounds.right = bounds.left + width;
    if (bounds.Height() > height)
        bounds.bottom = bounds.top + height;
    double dx = 0.0;
    if (bounds.left < 0.0)
        dx = -bounds.left;
    else if (bounds.right > width)
        dx = width - bounds.right;
    double dy = 0.0;
    if (bounds.top < 0.0)
        dy = -bounds.top;
    else if (bounds.bottom > height)
        dy = height - bounds.bottom;
    return SetBounds(QzDblRect{bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy});
}

int32_t CHeuristic::SetOutputWidth(const QzMeasure& measure)
{
    Edit edit(*this);
    outputWidth_ = measure;
    // Setting an output size clears kSizeLock and setting a pixel size sets it, so whichever kind
    // of size was set last decides the lock.
    flags_ &= ~kSizeLock;
    return 0;
}

int32_t CHeuristic::SetOutputHeight(const QzMeasure& measure)
{
    Edit edit(*this);
    outputHeight_ = measure;
    flags_ &= ~kSizeLock;
    return 0;
}

int32_t CHeuristic::SetResolution(const QzMeasure& measure)
{
    Edit edit(*this);
    resolution_ = measure;
    return 0;
}

int32_t CHeuristic::SetLowerResolution(const QzMeasure& measure)
{
    Edit edit(*this);
    lower_ = measure;
    // Only the values are compared, and a resolution below the new lower limit is raised to it
    // through SetResolution. SetUpperResolution mirrors this for the upper limit.
    if (resolution_.value < lower_.value)
        SetResolution(lower_);
    return 0;
}

int32_t CHeuristic::SetUpperResolution(const QzMeasure& measure)
{
    Edit edit(*this);
    upper_ = measure;
    if (resolution_.value > upper_.value)
        SetResolution(upper_);
    return 0;
}

int32_t CHeuristic::SetReferenceResolution(const QzMeasure& measure)
{
    Edit edit(*this);
    reference_ = measure;
    return 0;
}

int32_t CHeuristic::SetScale(double scale)
{
    Edit edit(*this);
    scale_ = scale;
    return 0;
}

int32_t CHeuristic::SetPixelWidth(double pixels)
{
    Edit edit(*this);
    pixelWidth_ = pixels;
    flags_ |= kSizeLock;
    return 0;
}

int32_t CHeuristic::SetPixelHeight(double pixels)
{
    Edit edit(*this);
    pixelHeight_ = pixels;
    flags_ |= kSizeLock;
    return 0;
}

int32_t CHeuristic::SetPixelArea(double area)
{
    Edit edit(*this);
    pixelArea_ = area;
    return 0;
}

void CHeuristic::SetSizeLock(bool on)
{
    if (on)
        flags_ |= kSizeLock;
    else
        flags_ &= ~kSizeLock;
}

int32_t CHeuristic::ConstrainPixelWidth(double& pixels)
{
    // Same clamp as ConstrainCropSize for one axis: at least 1, at most the bounds' width,
    // returning 1 when the value changed.
    const double value = std::min(std::max(pixels, 1.0), bounds_.Width());
    const int32_t changed = value != pixels;
    pixels = value;
    return changed;
}

int32_t CHeuristic::ConstrainPixelHeight(double& pixels)
{
    const double value = std::min(std::max(pixels, 1.0), bounds_.Height());
    const int32_t changed = value != pixels;
    pixels = value;
    return changed;
}

void CHeuristic::FitIntoSource(QzDblRect& rect) const
{
    // Clamps the size to between 1 and the source extent and keeps the top-left corner. The rect
    // slides back if it would end past the source's right or bottom edge: with source width 100,
    // left 90 and right 130 is 40 wide and becomes 60 to 100.
    const double w = std::min(std::max(rect.Width(), 1.0), sourceWidth_);
    const double h = std::min(std::max(rect.Height(), 1.0), sourceHeight_);
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    if (rect.right > sourceWidth_) {
        rect.left = sourceWidth_ - w;
        rect.right = sourceWidth_;
    }
    if (rect.bottom > sourceHeight_) {
        rect.top = sourceHeight_ - h;
        rect.bottom = sourceHeight_;
    }
}

int32_t CHeuristic::Rescale(double width, double height, const QzMeasure& lower, const QzMeasure& upper)
{
    Edit edit(*this);
    // A source without a size (only a hostile blob makes one) is not scaled.
    const double fx = sourceWidth_ > 0.0 ? width / sourceWidth_ : 1.0;
    const double fy = sourceHeight_ > 0.0 ? height / sourceHeight_ : 1.0;
    sourceWidth_ = width;
    sourceHeight_ = height;
    // Every stored rectangle is scaled by the same ratios and refitted to the new source.
    // Rescaling a source 2000 wide to 4000 gives fx 2, so a crop from 100 to 1100 becomes 200 to
    // 2200.
    for (QzDblRect* rect : {&crop_, &remembered_, &bounds_}) {
        rect->left *= fx;
        rect->right *= fx;
        rect->top *= fy;
        rect->bottom *= fy;
        FitIntoSource(*rect);
    }
    UpdateAspect();
    // The resolution is clamped into [lower, upper] before anything derived from it is computed.
    if (resolution_.value < lower.value)
        resolution_ = lower;
    else if (resolution_.value > upper.value)
        resolution_ = upper;
    // The derived fields follow from the clamped resolution. A crop 2000 wide with resolution 300,
    // upper 600 and reference 300 gives pixelWidth 1000 and outputWidth 1000 / 300, about 3.33.
    // These are the formulas that CheckConsistency codes 200, 202, 206, 207 and 208 test.
    scale_ = resolution_.value / reference_.value;
    pixelWidth_ = crop_.Width() * resolution_.value / upper.value;
    pixelHeight_ = crop_.Height() * resolution_.value / upper.value;
    pixelArea_ = pixelWidth_ * pixelHeight_;
    outputWidth_ = QzMeasure{pixelWidth_ / reference_.value, 0};
    outputHeight_ = QzMeasure{pixelHeight_ / reference_.value, 0};
    lower_ = lower;
    upper_ = upper;
    return 0;
}

int32_t CHeuristic::CheckConsistency(bool boundsAreReference) const
{
    // Crop edges are checked either against the bounds or against the whole source frame, as the
    // caller chooses.
    const QzDblRect reference =
        boundsAreReference ? bounds_ : QzDblRect{0.0, 0.0, sourceWidth_, sourceHeight_};
    const double r = resolution_.value;
    const double u = upper_.value;
    const double f = reference_.value;
    const struct {
        bool holds;
        int32_t code;
    } relations[] = {
        {InRange(r, lower_.value, u), 100},
        {InRange(crop_.left, reference.left, reference.right), 101},
        {InRange(crop_.right, reference.left, reference.right), 102},
        {InRange(crop_.top, reference.top, reference.bottom), 103},
        {InRange(crop_.bottom, reference.top, reference.bottom), 104},
        {pixelWidth_ >= 1e-10, 105},
        {pixelHeight_ >= 1e-10, 106},
        {NearlyEqual(pixelWidth_, outputWidth_.value * f), 200},
        {NearlyEqual(pixelHeight_, outputHeight_.value * f), 201},
        {NearlyEqual(pixelArea_, pixelWidth_ * pixelHeight_), 202},
        {NearlyEqual(aspect_, pixelWidth_ / pixelHeight_), 203},
        {NearlyEqual(aspect_, outputWidth_.value / outputHeight_.value), 204},
        {NearlyEqual(aspect_, crop_.Width() / crop_.Height()), 205},
        {NearlyEqual(scale_, r / f), 206},
        {NearlyEqual(pixelWidth_, crop_.Width() * r / u), 207},
        {NearlyEqual(pixelHeight_, crop_.Height() * r / u), 208},
    };
    // Every entry is evaluated, but the first false one in listed order decides the result. Range
    // failures (100 to 106) come before relation failures (200 to 208), and 0 means every relation
    // held.
    for (const auto& relation : relations) {
        if (!relation.holds)
            return relation.code;
    }
    return 0;
}

// Version 3 has the length field; versions 1 and 2 start their fields at 18,
// and version 1 ends before the size-lock byte.
bool CHeuristic::GetData(uint8_t* buffer, int32_t& size) const
{
    // size is both in and out: it brings the buffer's capacity and returns the writer's answer.
    // CQzSizeRes::GetData first calls this with a null buffer to learn the length.
    const int32_t capacity = size;
    qz::BlobWriter out(buffer, capacity);
    out.PutId(kHeuristicId);
    out.Put<uint16_t>(3);
    // The position of a zero placeholder is kept so that FinishLength can patch in the record
    // length once all fields are written.
    const uint64_t lengthField = out.Position();
    out.Put<uint32_t>(0);
    // Field order is three rects of four doubles each, then thirteen doubles, then one lock byte;
    // SetData reads in exactly this order.
    for (const QzDblRect* rect : {&crop_, &remembered_, &bounds_}) {
        out.Put(rect->left);
        out.Put(rect->top);
        out.Put(rect->right);
        out.Put(rect->bottom);
    }
    for (double value : {sourceWidth_, sourceHeight_, outputWidth_.value, outputHeight_.value, resolution_.value,
                         lower_.value, upper_.value, reference_.value, scale_, pixelWidth_, pixelHeight_,
                         pixelArea_, aspect_})
        out.Put(value);
    // Only kSizeLock survives a round trip; every other flag bit is dropped.
    out.Put<uint8_t>((flags_ & kSizeLock) ? 0xFF : 0);
    out.FinishLength(lengthField);
    size = out.Answer();
    // True only for a non-null buffer of at least kBlobSize bytes.
    return buffer && capacity >= kBlobSize;
}

bool CHeuristic::SetData(const uint8_t* buffer, int32_t size)
{
    // Data that does not start with kHeuristicId, or whose version lies outside 1 to 3, is
    // rejected and the object is left untouched.
    if (!qz::StartsWith(buffer, size, kHeuristicId))
        return false;
    qz::BlobReader in(buffer, size);
    in.Skip(16);
    uint16_t version = 0;
    if (!in.Get(version) || version < 1 || version > 3)
        return false;
    if (version == 3)
        in.SkipLengthField();
    // Version 2 or 3 needs 96 + 104 + 1 = 201 bytes after the header, and version 1 needs 200.
    // With too few bytes, StrictReading is noted and nothing is read.
    const uint64_t fieldsSize = 3 * 32 + 13 * 8 + (version >= 2 ? 1 : 0);
    if (!in.Covers(fieldsSize)) {
        qz::StrictReading::Note();
        return false;
    }
    // A value that is not a number keeps the one held here.
    QzDblRect rects[3] = {crop_, remembered_, bounds_};
    // Values are read into copies initialised from the current state and committed only after all
    // reads, so the fields change together.
    for (QzDblRect& rect : rects) {
        in.Get(rect.left);
        in.Get(rect.top);
        in.Get(rect.right);
        in.Get(rect.bottom);
    }
    double v[13] = {sourceWidth_,  sourceHeight_,  outputWidth_.value, outputHeight_.value, resolution_.value,
                    lower_.value,  upper_.value,   reference_.value,   scale_,              pixelWidth_,
                    pixelHeight_,  pixelArea_,     aspect_};
    for (double& value : v)
        in.Get(value);
    // Version 1 has no lock byte, so such a record loads unlocked.
    uint8_t lock = 0;
    if (version >= 2)
        in.Get(lock);
    crop_ = rects[0];
    remembered_ = rects[1];
    bounds_ = rects[2];
    sourceWidth_ = v[0];
    sourceHeight_ = v[1];
    // Units are not stored: output sizes come back with tag 0 and all resolutions with tag 1.
    outputWidth_ = QzMeasure{v[2], 0};
    outputHeight_ = QzMeasure{v[3], 0};
    resolution_ = QzMeasure{v[4], 1};
    lower_ = QzMeasure{v[5], 1};
    upper_ = QzMeasure{v[6], 1};
    reference_ = QzMeasure{v[7], 1};
    scale_ = v[8];
    pixelWidth_ = v[9];
    pixelHeight_ = v[10];
    pixelArea_ = v[11];
    aspect_ = v[12];
    // flags_ is replaced, so any change bits gathered before the load are cleared.
    flags_ = lock ? static_cast<uint32_t>(kSizeLock) : 0u;
    return true;
}
