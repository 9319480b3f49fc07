/*
 * Wraps a heuristic object in an image-facing API that keeps orientation next to the heuristic's
 * crop and resolution state: a mirrored flag and a rotation in quarter turns. The heuristic works
 * in a frame twice the image's pixel size. MapRect and UnmapRect move rectangles between upright
 * and current orientation, and the integer read-outs round and clamp into the image. Flips and
 * rotations update mirrored_ and rotation_ and forward to the heuristic so both stay in step.
 * GetData nests the heuristic's own blob in a versioned record. SetDataForImage reads that record
 * into a fresh object, falls back to image defaults when it is of no use, reorients and rescales
 * it, then assigns it.
 */
#include "app/core/heuristics/size_res.h"

#include <cmath>
#include <limits>
#include <vector>

#include "app/core/heuristics/locked_heuristics.h"
#include "app/core/settings/blob_cursor.h"

namespace {

constexpr QzMeasure kPerInch300{300.0, 1};
constexpr QzMeasure kPerInch1{1.0, 1};
constexpr QzMeasure kPerInch600{600.0, 1};

// floor(value + 1e-15), saturated to 32 bits (a hostile blob may hold any double).
int32_t WholePixels(double value)
{
    // The 1e-15 nudge lets a value a hair under a whole number floor to that number, so
    // 2.9999999999999996 gives 3. NaN fails the first test and, not being above 0, yields the
    // minimum.
    const double whole = std::floor(value + 1e-15);
    if (!(whole >= -2147483648.0))
        return whole > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    if (whole > 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(whole);
}

int32_t Truncated(double value)
{
    // Rounds toward zero, so -2.7 gives -2. Saturation and NaN handling match WholePixels, but
    // there is no nudge.
    if (!(value > -2147483648.0))
        return value > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

QzDblRect ToDbl(const CQzRect& rect)
{
    return QzDblRect{static_cast<double>(rect.GetLeft()), static_cast<double>(rect.GetTop()),
                     static_cast<double>(rect.GetRight()), static_cast<double>(rect.GetBottom())};
}

CQzRect ToInt(const QzDblRect& rect)
{
    // CQzRect takes top, left, bottom, right in that order, as every construction in this file
    // does.
    return CQzRect(Truncated(rect.top), Truncated(rect.left), Truncated(rect.bottom), Truncated(rect.right));
}

// Both resolution limits 1.0: the heuristic of an object that never had an
// image (a neutral settings file holds one); the image's defaults stand.
bool NeverSet(const CHeuristic& h)
{
    return h.GetLowerResolution().value == 1.0 && h.GetUpperResolution().value == 1.0;
}

// A heuristic that no rescale or scaled read-out can divide by: never set,
// or a limit or second resolution that is not a positive number.
bool IsBlank(const CHeuristic& h)
{
    const double lower = h.GetLowerResolution().value;
    const double upper = h.GetUpperResolution().value;
    const double reference = h.GetReferenceResolution().value;
    if (NeverSet(h))
        return true;
    const auto usable = [](double v) { return v > 0.0 && std::isfinite(v); };
    return !usable(upper) || !usable(reference) || !usable(lower);
}

// What a stored heuristic must hold to describe an image: a source, a
// resolution and a scale of sizes a photograph can have. The frame is twice
// the source's pixels.
bool DescribesImage(const CHeuristic& h)
{
    // Source sides are capped at 2,000,000 frame units, or 1,000,000 pixels, and every resolution
    // at 100,000. NaN fails each test because it is not above 0.
    constexpr double kLargestFrameSide = 2.0 * 1000000.0;
    constexpr double kHighestResolution = 100000.0;
    const auto within = [](double v, double highest) { return v > 0.0 && v <= highest; };
    return within(h.GetSourceWidth(), kLargestFrameSide) &&
           within(h.GetSourceHeight(), kLargestFrameSide) &&
           within(h.GetResolution().value, kHighestResolution) &&
           within(h.GetLowerResolution().value, kHighestResolution) &&
           within(h.GetUpperResolution().value, kHighestResolution) &&
           within(h.GetReferenceResolution().value, kHighestResolution) && h.GetScale() > 0.0;
}

// An output resolution that the rescale to an image would clamp: the palette
// would show another than the record holds.
bool ResolutionOffered(const CHeuristic& h)
{
    const double resolution = h.GetResolution().value;
    // The range is the same pair, 1 and 600, that SetDataForImage passes to Rescale.
    return resolution >= kPerInch1.value && resolution <= kPerInch600.value;
}

}  // namespace

CQzSizeRes::CQzSizeRes()
{
    // Builds the crop-kind heuristic through SetHeuristicType; the copy constructor relies on this
    // before assigning.
    SetHeuristicType(kHeuristicCrop);
}

CQzSizeRes::CQzSizeRes(int32_t width, int32_t height, const QzDblRect*)
{
    // The heuristic frame is twice the image's pixels: a 3000 × 2000 image gives a 6000 × 4000
    // source, which becomes both the bounds and the crop.
    const double w = 2.0 * width;
    const double h = 2.0 * height;
    heuristic_ = new CHDevSetup(w, h, kPerInch300, kPerInch1, kPerInch600);
    SetHeuristicType(kHeuristicCrop);
    const QzDblRect image{0.0, 0.0, w, h};
    heuristic_->SetBounds(image);
    heuristic_->SetCropRect(image, 0);
    ApplySizeLock();
}

CQzSizeRes::CQzSizeRes(const CQzSizeRes& other) : CQzSizeRes()
{
    *this = other;
}

CQzSizeRes& CQzSizeRes::operator=(const CQzSizeRes& other)
{
    // Self-assignment is skipped. Otherwise Assign copies the state into this object's existing
    // heuristic and the kind is then matched, so this object keeps its own heuristic, which the
    // destructor deletes.
    if (this == &other)
        return *this;
    heuristic_->Assign(*other.heuristic_);
    SetHeuristicType(other.GetHeuristicType());
    status_ = other.status_;
    mirrored_ = other.mirrored_;
    rotation_ = other.rotation_;
    return *this;
}

CQzSizeRes::~CQzSizeRes()
{
    delete heuristic_;
}

CQzSizeRes& CQzSizeRes::CopyFrom(const IQzState& other)
{
    // The current bounds are unmapped to upright orientation and halved to get this image's pixel
    // size. The other object's blob is then read as if it were being loaded for that image.
    QzDblRect bounds = GetImageBounds();
    UnmapRect(bounds, GetImageRect());
    const int32_t width = Truncated(bounds.Width() / 2.0);
    const int32_t height = Truncated(bounds.Height() / 2.0);
    std::vector<uint8_t> blob(static_cast<size_t>(std::max(other.GetSize(), 0)));
    other.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    SetDataForImage(blob.data(), static_cast<int32_t>(blob.size()), width, height);
    return *this;
}

double CQzSizeRes::InchesToUnit(double inches, int32_t unit)
{
    // Unit codes 1 to 5 scale inches by 1, 2.54, 25.4, 6 and 72, and any other code gives 0. For
    // example, 2 inches in unit 3 is 50.8.
    switch (unit) {
    case 1: return inches;
    case 2: return inches * 2.54;
    case 3: return inches * 25.4;
    case 4: return inches * 6.0;
    case 5: return inches * 72.0;
    default: return 0.0;
    }
}

double CQzSizeRes::PerInchToUnit(double perInch, int32_t unit)
{
    // Unit 0 passes the value through, and unit 1 divides by 2.54, so 300 becomes about 118.11.
    // Other codes give 0.
    switch (unit) {
    case 0: return perInch;
    case 1: return perInch * 0.39370078740157477;
    default: return 0.0;
    }
}

QzMeasure CQzSizeRes::UnitToInches(double value, int32_t unit)
{
    // Inverse of InchesToUnit for codes 2 to 5, with results tagged 0. Unit 1 and unknown codes
    // pass the value through rather than giving 0.
    switch (unit) {
    case 2: return QzMeasure{value * 0.39370078740157477, 0};
    case 3: return QzMeasure{value * 0.03937007874015748, 0};
    case 4: return QzMeasure{value * 0.16666666666666666, 0};
    case 5: return QzMeasure{value * 0.013888888888888888, 0};
    default: return QzMeasure{value, 0};
    }
}

QzMeasure CQzSizeRes::PerUnitToPerInch(double value, int32_t unit)
{
    // Inverse of PerInchToUnit: unit 1 multiplies by 2.54, and any other code passes through. The
    // result is tagged 1.
    return QzMeasure{unit == 1 ? value * 2.54 : value, 1};
}

QzMeasure CQzSizeRes::ResolutionPerUnit(double value, int32_t lengthUnit)
{
    // Turns a count per length unit into a count per inch using InchesToUnit's factors: 100 per
    // unit-2 length becomes 254.
    switch (lengthUnit) {
    case 2: return QzMeasure{value * 2.54, 1};
    case 3: return QzMeasure{value * 25.4, 1};
    case 4: return QzMeasure{value * 6.0, 1};
    case 5: return QzMeasure{value * 72.0, 1};
    default: return QzMeasure{value, 1};
    }
}

int32_t CQzSizeRes::SetOutputWidth(const QzMeasure& m)
{
    // ApplySizeLock runs after the heuristic has set or cleared kSizeLock, so it runs against the
    // updated flag.
    const int32_t result = heuristic_->SetOutputWidth(m);
    ApplySizeLock();
    return result;
}

int32_t CQzSizeRes::SetOutputHeight(const QzMeasure& m)
{
    const int32_t result = heuristic_->SetOutputHeight(m);
    ApplySizeLock();
    return result;
}

int32_t CQzSizeRes::SetPixelWidth(double pixels)
{
    const int32_t result = heuristic_->SetPixelWidth(pixels);
    ApplySizeLock();
    return result;
}

int32_t CQzSizeRes::SetPixelHeight(double pixels)
{
    const int32_t result = heuristic_->SetPixelHeight(pixels);
    ApplySizeLock();
    return result;
}

int32_t CQzSizeRes::SetSecondResolution(const QzMeasure& m, bool holdSizeLock)
{
    // With holdSizeLock, the lock is forced on during the change and then restored to its earlier
    // state, so the call leaves the lock as it found it.
    const bool locked = (heuristic_->GetFlags() & kSizeLock) != 0;
    if (holdSizeLock)
        heuristic_->SetSizeLock(true);
    const int32_t result = heuristic_->SetReferenceResolution(m);
    if (holdSizeLock)
        heuristic_->SetSizeLock(locked);
    return result;
}

void CQzSizeRes::FlipHorizontal()
{
    // Mirroring negates the rotation: 90 becomes (720 - 90) % 360 = 270. Adding 720 keeps the
    // operand positive.
    mirrored_ = !mirrored_;
    rotation_ = (720 - rotation_) % 360;
    heuristic_->FlipHorizontal();
}

void CQzSizeRes::FlipVertical()
{
    mirrored_ = !mirrored_;
    // The rotation becomes 180 minus itself: 0 gives 180 and 90 stays 90.
    rotation_ = (900 - rotation_) % 360;
    heuristic_->FlipVertical();
}

void CQzSizeRes::RotateRight()
{
    rotation_ = (rotation_ + 90) % 360;
    heuristic_->RotateRight();
}

void CQzSizeRes::RotateLeft()
{
    // Adding 270 is a quarter turn back without going negative.
    rotation_ = (rotation_ + 270) % 360;
    heuristic_->RotateLeft();
}

void CQzSizeRes::SetOrientation(int32_t mirrored, int32_t rotation)
{
    // The target rotation is normalised to [0, 360); for example, -90 becomes 270.
    rotation %= 360;
    if (rotation < 0)
        rotation += 360;
    const bool mirror = mirrored != 0;
    // With the same mirroring, only the rotation difference is applied; a half turn is done by
    // flipping both ways, since two flips cancel the mirror. A difference that is not a quarter
    // turn changes nothing.
    if (mirror == (mirrored_ != 0)) {
        const int32_t d = (rotation - rotation_ + 360) % 360;
        if (d == 180) {
            FlipHorizontal();
            FlipVertical();
        } else if (d == 90) {
            RotateRight();
        } else if (d == 270) {
            RotateLeft();
        }
        return;
    }
    // With different mirroring, a horizontal flip turns rotation_ into -rotation_, leaving
    // rotation + rotation_ still to turn; when that is 180, a single vertical flip reaches the
    // target. Going from unmirrored at 90 to mirrored at 0 gives d = 90: the flip produces 270,
    // and a right turn brings it to 0.
    const int32_t d = (rotation_ + rotation) % 360;
    if (d == 180) {
        FlipVertical();
        return;
    }
    FlipHorizontal();
    if (d == 90)
        RotateRight();
    else if (d == 270)
        RotateLeft();
}

double CQzSizeRes::GetPixelWidth() const
{
    const double value = heuristic_->GetPixelWidth();
    // Read-outs are whole pixels and never below 1: 0.4 gives 1 and 10.7 gives 10.
    return value < 1.0 ? 1.0 : std::trunc(value);
}

double CQzSizeRes::GetPixelHeight() const
{
    const double value = heuristic_->GetPixelHeight();
    return value < 1.0 ? 1.0 : std::trunc(value);
}

double CQzSizeRes::GetPixelCount() const
{
    // Uses the unrounded sizes, each raised to at least 1, so 10.7 × 3.2 counts 34.24 rather than
    // the 30 the whole-pixel getters would give.
    return std::max(1.0, heuristic_->GetPixelWidth()) * std::max(1.0, heuristic_->GetPixelHeight());
}

int32_t CQzSizeRes::GetCropSize(double* width, double* height) const
{
    const QzDblRect& crop = heuristic_->GetCrop();
    if (width)
        *width = crop.Width();
    if (height)
        *height = crop.Height();
    return 0;
}

int32_t CQzSizeRes::GetCropSizeInt(int32_t* width, int32_t* height) const
{
    // Both pointers must be non-null; unlike GetCropSize, neither is checked.
    const QzDblRect& crop = heuristic_->GetCrop();
    *width = WholePixels(crop.Width());
    *height = WholePixels(crop.Height());
    return 0;
}

int32_t CQzSizeRes::GetImageBoundsSize(double* width, double* height) const
{
    const QzDblRect& bounds = heuristic_->GetBounds();
    if (width)
        *width = bounds.Width();
    if (height)
        *height = bounds.Height();
    return 0;
}

void CQzSizeRes::MapRect(QzDblRect& rect, const QzDblRect& reference) const
{
    // Maps a rect from upright to the current orientation around the reference's centre, using the
    // same turns and mirrors that the heuristic applies.
    const double cx = (reference.left + reference.right) / 2.0;
    const double cy = (reference.top + reference.bottom) / 2.0;
    if (!mirrored_) {
        if (rotation_ == 90) {
            rect.TurnRight(cy);
        } else if (rotation_ == 180) {
            rect.MirrorX(cx);
            rect.MirrorY(cy);
        } else if (rotation_ == 270) {
            rect.TurnLeft(cx);
        }
        return;
    }
    // Mirrored at 180 is the state a single vertical flip from upright produces, so a vertical
    // mirror alone maps it. Every other mirrored state is a horizontal mirror followed by the
    // turn.
    if (rotation_ == 180) {
        rect.MirrorY(cy);
        return;
    }
    rect.MirrorX(cx);
    if (rotation_ == 90)
        rect.TurnRight(cy);
    else if (rotation_ == 270)
        rect.TurnLeft(cx);
}

// Mirrored orientations other than 180 are their own inverses; the turns
// swap direction.
void CQzSizeRes::UnmapRect(QzDblRect& rect, const QzDblRect& reference) const
{
    const double cx = (reference.left + reference.right) / 2.0;
    const double cy = (reference.top + reference.bottom) / 2.0;
    if (!mirrored_) {
        if (rotation_ == 90) {
            rect.TurnLeft(cx);
        } else if (rotation_ == 180) {
            rect.MirrorX(cx);
            rect.MirrorY(cy);
        } else if (rotation_ == 270) {
            rect.TurnRight(cy);
        }
        return;
    }
    if (rotation_ == 180) {
        rect.MirrorY(cy);
        return;
    }
    rect.MirrorX(cx);
    if (rotation_ == 90)
        rect.TurnRight(cy);
    else if (rotation_ == 270)
        rect.TurnLeft(cx);
}

void CQzSizeRes::MapRect(CQzRect& rect, const CQzRect& reference) const
{
    // The integer rect goes through doubles for the mapping, and the result is truncated toward
    // zero.
    QzDblRect r = ToDbl(rect);
    MapRect(r, ToDbl(reference));
    rect = ToInt(r);
}

void CQzSizeRes::UnmapRect(CQzRect& rect, const CQzRect& reference) const
{
    QzDblRect r = ToDbl(rect);
    UnmapRect(r, ToDbl(reference));
    rect = ToInt(r);
}

void CQzSizeRes::IntRect(const QzDblRect& rect, CQzRect& out, int32_t current) const
{
    // Sizes are whole pixels, at least 1 but no larger than the image, and the corner is clamped
    // so the rect fits. With an image 12 wide, a rect from -3.5 to 10.2 has width 13, capped to
    // 12, and x -4, clamped to 0. An image under one pixel wide leaves a width of 0.
    int32_t w = std::max(WholePixels(rect.Width()), 1);
    int32_t h = std::max(WholePixels(rect.Height()), 1);
    int32_t x = WholePixels(rect.left);
    int32_t y = WholePixels(rect.top);
    const int32_t imageW = std::max(WholePixels(GetImageWidth()), 0);
    const int32_t imageH = std::max(WholePixels(GetImageHeight()), 0);
    w = std::min(w, imageW);
    h = std::min(h, imageH);
    // Held inside the image on both sides.
    x = std::max(std::min(x, imageW - w), 0);
    y = std::max(std::min(y, imageH - h), 0);
    out = CQzRect(y, x, y + h, x + w);
    // current 0 asks for upright coordinates, so the rect is unmapped within the image rect in its
    // current orientation.
    if (current == 0) {
        CQzRect image;
        GetImageRectInt(image, 1);
        UnmapRect(out, image);
    }
}

void CQzSizeRes::GetCropRectInt(CQzRect& out, int32_t current) const
{
    IntRect(heuristic_->GetCrop(), out, current);
}

void CQzSizeRes::GetImageBoundsInt(CQzRect& out, int32_t current) const
{
    IntRect(heuristic_->GetBounds(), out, current);
}

void CQzSizeRes::GetImageRectInt(CQzRect& out, int32_t current) const
{
    // The image rect sits at the origin with negative sizes raised to 0; current 0 unmaps it
    // around itself.
    const CQzRect image(0, 0, std::max(WholePixels(GetImageHeight()), 0), std::max(WholePixels(GetImageWidth()), 0));
    out = image;
    if (current == 0)
        UnmapRect(out, image);
}

void CQzSizeRes::GetScaledCropRect(CQzRect& out, int32_t current) const
{
    CQzRect crop;
    GetCropRectInt(crop, current);
    // Crop coordinates are scaled by GetScale over GetHighestScale and truncated: at a ratio of
    // 0.5, a crop ending at 301 ends at 150.
    const double factor = GetScale() / GetHighestScale();
    out = CQzRect(Truncated(crop.GetTop() * factor), Truncated(crop.GetLeft() * factor),
                  Truncated(crop.GetBottom() * factor), Truncated(crop.GetRight() * factor));
}

double CQzSizeRes::GetScaleFactor() const
{
    // With output resolution 300 and maximum 600, the factor is 1.0.
    return 2.0 * GetOutputResolution().value / GetMaximumResolution().value;
}

bool CQzSizeRes::SetHeuristicType(uint32_t kind)
{
    // status_ is cleared on every call, and a kind already in place returns false without
    // rebuilding. MakeLockCrop or MakeLockSize receives the address of heuristic_; a nonzero
    // result records kStatusNoMemory, and any other kind records kStatusUnknownKind. Returns true
    // only when a status was recorded.
    status_ = 0;
    if (heuristic_ && heuristic_->GetType() == kind)
        return false;
    if (kind == kHeuristicCrop || kind == kHeuristicSize) {
        const int32_t made = kind == kHeuristicCrop ? MakeLockCrop(&heuristic_) : MakeLockSize(&heuristic_);
        if (made != 0)
            status_ = kStatusNoMemory;
    } else {
        status_ = kStatusUnknownKind;
    }
    if (heuristic_)
        ApplySizeLock();
    return status_ != 0;
}

void CQzSizeRes::Reset()
{
    // Kind and lock are saved first because the defaults are written while the heuristic is the
    // crop kind, and SetPixelWidth sets kSizeLock; both are restored at the end. The pixel width
    // is half the frame width, which is the image's pixel count.
    const uint32_t kind = GetHeuristicType();
    const bool locked = (heuristic_->GetFlags() & kSizeLock) != 0;
    const QzDblRect image = GetImageRect();
    SetHeuristicType(kHeuristicCrop);
    heuristic_->SetBounds(image);
    heuristic_->SetCropRect(image, 0);
    heuristic_->SetPixelWidth(image.Width() / 2.0);
    heuristic_->SetScale(1.0);
    heuristic_->SetResolution(kPerInch300);
    heuristic_->SetReferenceResolution(kPerInch300);
    SetHeuristicType(kind);
    heuristic_->SetSizeLock(locked);
}

int32_t CQzSizeRes::GetData(uint8_t* buffer, int32_t length) const
{
    // Layout is the identifier, version 3, the patched length, the kind, the nested heuristic's
    // size and bytes, a mirrored byte, then the rotation.
    qz::BlobWriter out(buffer, length);
    out.PutId(qz::kSizeResId);
    out.Put<uint16_t>(3);
    const uint64_t lengthField = out.Position();
    out.Put<uint32_t>(0);
    out.Put<uint32_t>(GetHeuristicType());
    int32_t size = 0;
    // The heuristic is measured with a null buffer first; its bytes are written only if Claim
    // returns space for that many.
    heuristic_->GetData(nullptr, size);
    out.Put<uint32_t>(static_cast<uint32_t>(size));
    if (uint8_t* target = out.Claim(static_cast<uint64_t>(size)))
        heuristic_->GetData(target, size);
    out.Put<uint8_t>(mirrored_ ? 1 : 0);
    out.Put<int32_t>(rotation_);
    out.FinishLength(lengthField);
    return out.Answer();
}

int32_t CQzSizeRes::SetDataForImage(const uint8_t* data, int32_t length, int32_t width, int32_t height)
{
    // A wrong identifier, or a version outside 1 to 3, returns 0 and leaves this object as it was.
    if (!qz::StartsWith(data, length, qz::kSizeResId))
        return 0;
    qz::BlobReader in(data, length);
    in.Skip(16);
    uint16_t version = 0;
    if (!in.Get(version) || version < 1 || version > 3)
        return 0;
    if (version == 3)
        in.SkipLengthField();

    // Everything is built in a separate object and assigned at the end, so this object changes
    // only once, after parsing.
    CQzSizeRes fresh;
    uint32_t kind = kHeuristicCrop;
    uint32_t size = 0;
    in.Get(kind);
    const bool sized = in.Get(size);
    bool complete = false;
    bool blank = true;
    // The declared size is compared in 64 bits: no value wraps past the buffer.
    if (sized && in.Covers(size)) {
        // The nested blob is read by the heuristic itself, with its length capped at INT32_MAX.
        // complete records whether it loaded, and blank records whether its limits make it
        // unusable.
        const uint8_t* own = in.Here();
        complete = fresh.heuristic_->SetData(own, static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX)));
        blank = IsBlank(*fresh.heuristic_);
    }
    // The declared block is skipped in full, whatever the heuristic consumed, so the orientation
    // fields are read where the writer put them.
    in.Take(size);
    // The image's own defaults stand in for a record of no use to it.
    if (!complete ||
        (!NeverSet(*fresh.heuristic_) && (!DescribesImage(*fresh.heuristic_) || !ResolutionOffered(*fresh.heuristic_))))
        qz::StrictReading::Note();
    // A blank record is replaced by the defaults for an image of width × height.
    if (blank)
        fresh = CQzSizeRes(width, height);
    if (version >= 2) {
        uint8_t mirrored = 0;
        int32_t rotation = 0;
        complete &= in.Get(mirrored);
        complete &= in.Get(rotation);
        // The stored rotation is normalised to [0, 360), and anything that is not a quarter turn
        // drops to 0: -90 becomes 270 and 45 becomes 0.
        rotation %= 360;
        if (rotation < 0)
            rotation += 360;
        if (rotation % 90 != 0)
            rotation = 0;
        fresh.mirrored_ = mirrored ? 1 : 0;
        fresh.rotation_ = rotation;
    }
    if (!blank) {
        // The loaded record carries its own stored orientation, which is turned into this object's
        // current orientation. Its frame is then rescaled to this image, with width and height
        // swapped for quarter turns: a 3000 × 2000 image at rotation 90 gives a 4000 × 6000 frame.
        // If width and height are both 0, the rescale is skipped.
        fresh.SetOrientation(mirrored_, rotation_);
        if (width != 0 || height != 0) {
            const bool upright = rotation_ == 0 || rotation_ == 180;
            const double w = 2.0 * (upright ? width : height);
            const double h = 2.0 * (upright ? height : width);
            fresh.heuristic_->Rescale(w, h, kPerInch1, kPerInch600);
        }
    }
    *this = fresh;
    // The stored kind and lock are applied only when every field was read; otherwise the crop kind
    // taken from the fresh object stays.
    if (complete) {
        SetHeuristicType(kind);
        ApplySizeLock();
    }
    status_ = 0;
    // Returns the bytes consumed, capped at length.
    return static_cast<int32_t>(std::min<uint64_t>(in.Position(), static_cast<uint64_t>(length)));
}
