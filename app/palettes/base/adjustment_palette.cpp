/*
 * Runs the shared life of an adjustment palette: SetTarget chooses which settings object is edited
 * (the palette's own copy, a record's member or none) and syncs the kind's global apply flag with
 * the record's flag, SetEnabled moves that flag and switches off an excluded partner palette, and
 * applies reach the image view through a scheduler that the constructor wires to the host's tick
 * count, a window timer and ApplyNow. Load, save and reset work on the edited object for one or no
 * image, or on every selected record when several are targeted, with the own copy kept as a
 * mirror. A waiting apply is flushed before every retarget and before the window goes.
 */
#include "app/palettes/base/adjustment_palette.h"

#include <memory>

#include "app/core/docview/image_display_view.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/settings_file_ui.h"

// Destroy and timer messages reach OnDestroy and OnTimer, which drive the scheduler.
BEGIN_MESSAGE_MAP(CAdjustmentPalette, CToolBase)
    ON_WM_DESTROY()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CAdjustmentPalette::CAdjustmentPalette(PaletteId id, PaletteKind kind, SettingsFileKind fileKind,
                                       IQzState& ownSettings)
    : CToolBase(PaletteInfoOf(id).positionSettingId, PaletteInfoOf(id).loadCommandId, PaletteInfoOf(id).helpId),
      kind_(kind),
      fileKind_(fileKind),
      own_(ownSettings),
      edited_(&ownSettings),
      scheduler_(ApplyRuleOf(kind),
                 {[] { return GetPaletteHost().GetTickCount(); },
                  [this](uint32_t period) { return IsOpen() && SetTimer(kPaletteApplyTimerId, period) != 0; },
                  [this] {
                      // Once the window is closed the stop does nothing, and the start lambda
                      // above reports failure, so the scheduler cannot rely on a timer then.
                      if (IsOpen())
                          KillTimer(kPaletteApplyTimerId);
                  },
                  [this] { ApplyNow(); }})
{
}

CAdjustmentPalette::~CAdjustmentPalette() = default;

bool CAdjustmentPalette::GetApplyFlag() const
{
    // A kind without a global flag counts as always on.
    const bool* flag = GlobalApplyFlag(kind_);
    return flag ? *flag : true;
}

// ---------------------------------------------------------------- hand-over

void CAdjustmentPalette::SetTarget(int32_t count, CImageRecord* record)
{
    // A change still waiting belongs to the image it was made on.
    scheduler_.Flush();
    // A single target without a record is treated as no target, so the image-kind query below
    // always has a record to read.
    if (count == 1 && !record)
        count = 0;
    // The image kind only matters for a single image; several thumbnails or none pass 0.
    const int32_t imageKind = count == 1 ? GetPaletteHost().GetImageKind(*record) : 0;
    const PaletteTargetDecision decision = DecideTarget(kind_, count, imageKind);
    targetCount_ = count;
    // The record is kept only when the decision says so; RequestApply and the partner palette's
    // checks in SetEnabled both test this pointer.
    targetRecord_ = decision.keepsRecord ? record : nullptr;
    // A refused image disables the check box and controls in EnableAll.
    refusedImage_ = decision.clearsFlag;
    if (decision.editsOwn)
        edited_ = &own_;
    else if (decision.editsRecord)
        edited_ = &RecordMember(*record);
    else
        edited_ = nullptr;

    // The global flag takes the record's stored flag (any nonzero value is on) or is forced off
    // for a refused image.
    bool* flag = GlobalApplyFlag(kind_);
    if (flag && decision.takesRecordFlag)
        *flag = *RecordApplyFlag(kind_, *record) != 0;
    if (flag && decision.clearsFlag)
        *flag = false;
    // Runs on the object just chosen as edited, before the own copy mirrors it.
    if (decision.resetsRecord)
        ResetRefusedImage(*edited_);
    // The own copy follows the last image.
    if (edited_ && edited_ != &own_)
        CopySettings(own_, *edited_);

    EnableAll();
    // Controls are refilled only when an object is edited; with none they keep what they showed.
    if (IsOpen()) {
        ::SendDlgItemMessageA(m_hWnd, kApplyCheckId, BM_SETCHECK, ShowsApplied() ? BST_CHECKED : BST_UNCHECKED, 0);
        if (edited_) {
            UpdateEnableCheck();
            UpdateControls();
        }
    }
}

void CAdjustmentPalette::EnableAll()
{
    if (!IsOpen())
        return;
    // The check box is enabled only for no image or one image that is not refused; the controls
    // also need the apply flag to be on.
    const bool oneOrNone = targetCount_ == 0 || targetCount_ == 1;
    if (HWND check = ::GetDlgItem(m_hWnd, kApplyCheckId))
        ::EnableWindow(check, oneOrNone && !refusedImage_ ? TRUE : FALSE);
    EnableControls(oneOrNone && !refusedImage_ && GetApplyFlag());
}

void CAdjustmentPalette::UpdateEnableCheck()
{
    if (!IsOpen())
        return;
    ::SendDlgItemMessageA(m_hWnd, kApplyCheckId, BM_SETCHECK, ShowsApplied() ? BST_CHECKED : BST_UNCHECKED, 0);
    EnableAll();
}

bool CAdjustmentPalette::ShowsApplied() const
{
    // A picture whose settings could not be read shows unchecked whatever the flag holds.
    return !IsUnreadTarget() && GetApplyFlag();
}

bool CAdjustmentPalette::RefusesUnreadTarget()
{
    if (!IsUnreadTarget())
        return false;
    // The camera image window names the picture and its settings file.
    SaveSelectedImageSettings();
    // True tells the calling command to stop before changing anything.
    return true;
}

void CAdjustmentPalette::SetEnabled(bool on, CImageRecord* record)
{
    PaletteKind other{};
    // When this palette has an excluded partner, turning it on must turn the partner's flag off.
    const bool excludes = ExcludedPalette(kind_, &other);
    // With a record only stored flags and check boxes change; nothing is applied.
    if (record) {
        if (uint32_t* flag = RecordApplyFlag(kind_, *record))
            *flag = on ? 1 : 0;
        if (on && excludes)
            *RecordApplyFlag(other, *record) = 0;
        // The palettes whose target is this record show its flags at once
        // (a paste): their flags move with the record's.
        if (record == targetRecord_) {
            if (bool* flag = GlobalApplyFlag(kind_))
                *flag = on;
            UpdateEnableCheck();
        }
        // The partner palette's global flag is cleared only when that palette targets the same
        // record.
        if (on && excludes)
            if (CAdjustmentPalette* palette = GetPaletteHost().GetAdjustmentPalette(other);
                palette && palette->GetTargetRecord() == record) {
                *GlobalApplyFlag(other) = false;
                palette->UpdateEnableCheck();
            }
        return;
    }
    // The flags of an unread picture are left as they are.
    if (IsUnreadTarget())
        return;

    bool* flag = GlobalApplyFlag(kind_);
    const bool old = flag ? *flag : true;
    if (flag) {
        *flag = on;
        if (targetRecord_)
            *RecordApplyFlag(kind_, *targetRecord_) = on ? 1 : 0;
    }
    UpdateEnableCheck();

    // Turning on while the partner is on clears the partner's flag globally, in this target record
    // and in the partner's own target record, then applies.
    if (excludes && on && *GlobalApplyFlag(other)) {
        *GlobalApplyFlag(other) = false;
        if (targetRecord_)
            *RecordApplyFlag(other, *targetRecord_) = 0;
        if (CAdjustmentPalette* palette = GetPaletteHost().GetAdjustmentPalette(other)) {
            if (CImageRecord* itsRecord = palette->GetTargetRecord())
                *RecordApplyFlag(other, *itsRecord) = 0;
            palette->UpdateEnableCheck();
        }
        RequestApply(false);
    } else if (old == on) {
        if (on)
            RequestApply(false);
    } else if (!(edited_ && IsNeutral(*edited_))) {
        RequestApply(false);
    }
    EnableAll();
    GetPaletteHost().RefreshImageAdjustments();
}

// ---------------------------------------------------------------- apply

void CAdjustmentPalette::RequestApply(bool deferred)
{
    // Requests without a record or without a view on it are dropped, not queued.
    if (!targetRecord_ || !targetRecord_->view)
        return;
    scheduler_.Request(deferred);
}

void CAdjustmentPalette::ApplyNow()
{
    // The view may have gone while the apply waited.
    if (targetRecord_ && targetRecord_->view)
        targetRecord_->view->UpdateAdjustments(ApplyRuleOf(kind_).updateHint, false, nullptr);
}

void CAdjustmentPalette::OnTimer(UINT_PTR id)
{
    if (id == kPaletteApplyTimerId)
        scheduler_.OnTimer();
    // Default runs for every timer, the apply timer included.
    Default();
}

void CAdjustmentPalette::OnDestroy()
{
    // What the user changed last still reaches the image.
    scheduler_.Flush();
    // The flush comes before the base class destroys the window, so the scheduler's timer can
    // still be killed while the window is open.
    CToolBase::OnDestroy();
}

// ---------------------------------------------------------------- settings files

void CAdjustmentPalette::GetSourceSize(int32_t* width, int32_t* height) const
{
    *width = 0;
    *height = 0;
}

bool CAdjustmentPalette::TakesSettings(CImageRecord& record)
{
    const RawRule raw = ApplyRuleOf(kind_).raw;
    // A kind open to any image takes every record; the others take only raw records, and a
    // leave-alone kind also takes the second raw kind.
    if (raw == RawRule::AnyImage)
        return true;
    const int32_t imageKind = GetPaletteHost().GetImageKind(record);
    return imageKind == kRawImageKind || (raw == RawRule::LeaveAlone && imageKind == kRawImageKindAlt);
}

int32_t CAdjustmentPalette::ReadSettingsFile(const char* path, IQzState& object, bool* flagStored, bool* storedFlag)
{
    SettingsFileRead read;
    switch (fileKind_) {
    case SettingsFileKind::Curves:
    case SettingsFileKind::ColourBalance:
        // Curves and colour balance share one LUT-group reader, told apart by fileKind_.
        read = ::ReadSettingsFile(fileKind_, path, static_cast<CQzLutGroup&>(object));
        break;
    case SettingsFileKind::Usm: read = ::ReadSettingsFile(path, static_cast<CQzUSMList&>(object)); break;
    case SettingsFileKind::SizeRes: {
        int32_t width = 0;
        int32_t height = 0;
        // The base palette reports 0 by 0; Size/Resolution overrides it with the real image size.
        GetSourceSize(&width, &height);
        read = ::ReadSettingsFile(path, static_cast<CQzSizeRes&>(object), width, height);
        break;
    }
    case SettingsFileKind::Exposure:
        read = ::ReadSettingsFile(path, static_cast<CQzExposureAdjustment&>(object));
        break;
    case SettingsFileKind::WhiteBalance:
        read = ::ReadSettingsFile(path, static_cast<CQzWBAdjustment&>(object));
        break;
    case SettingsFileKind::NoiseReduction:
        read = ::ReadSettingsFile(path, static_cast<CQzNoiseReduction&>(object));
        break;
    // The image adjustment kind has no file of its own, so every read is invalid.
    case SettingsFileKind::ImageAdjustment: read.result = kSettingsFileInvalid; break;
    }
    // The message is shown whether the read worked or not.
    ShowSettingsFileMessage(read.message);
    *flagStored = read.result == kSettingsFileOk && read.flagStored;
    *storedFlag = read.flag != 0;
    return read.result;
}

BOOL CAdjustmentPalette::WriteSettingsFile(const char* path)
{
    IQzState& settings = GetSettingsObject();
    // Curves, colour balance, sharpening, exposure and white balance files store the global flag;
    // Size/Resolution and noise reduction files do not.
    const bool flag = GetApplyFlag();
    SettingsFileMessage message;
    switch (fileKind_) {
    case SettingsFileKind::Curves:
    case SettingsFileKind::ColourBalance:
        message = ::WriteSettingsFile(fileKind_, path, static_cast<CQzLutGroup&>(settings), flag);
        break;
    case SettingsFileKind::Usm: message = ::WriteSettingsFile(path, static_cast<CQzUSMList&>(settings), flag); break;
    case SettingsFileKind::SizeRes: message = ::WriteSettingsFile(path, static_cast<CQzSizeRes&>(settings)); break;
    case SettingsFileKind::Exposure:
        message = ::WriteSettingsFile(path, static_cast<CQzExposureAdjustment&>(settings), flag);
        break;
    case SettingsFileKind::WhiteBalance:
        message = ::WriteSettingsFile(path, static_cast<CQzWBAdjustment&>(settings), flag);
        break;
    case SettingsFileKind::NoiseReduction:
        message = ::WriteSettingsFile(path, static_cast<CQzNoiseReduction&>(settings));
        break;
    // Returns FALSE without showing any message.
    case SettingsFileKind::ImageAdjustment: return FALSE;
    }
    ShowSettingsFileMessage(message);
    // A message id of 0 means the write worked.
    return message.id == 0;
}

BOOL CAdjustmentPalette::LoadSettings(const char* path, const IQzState* source, bool enable)
{
    // The file is read once, before anything changes: a refused file leaves
    // the settings, the flags and every selected record as they were.
    if (IsUnreadTarget())
        return FALSE;
    // Owns the object read from the file for as long as `source` points into it.
    std::unique_ptr<IQzState> file;
    if (!source) {
        file = NewSettingsObject(fileKind_);
        bool stored = false;
        bool storedFlag = false;
        if (!file || ReadSettingsFile(path, *file, &stored, &storedFlag) != kSettingsFileOk)
            return FALSE;
        // A flag stored in the file wins over the caller's `enable`.
        if (stored)
            enable = storedFlag;
        source = file.get();
    }
    IPaletteHost& host = GetPaletteHost();
    // For none or one image the edited object takes the settings and the own copy mirrors it.
    if (targetCount_ < 2) {
        IQzState& into = GetSettingsObject();
        CopySettings(into, *source);
        if (&into != &own_)
            CopySettings(own_, into);
    } else {
        PaletteKind other{};
        const bool excludes = ExcludedPalette(kind_, &other);
        CImageRecord* record = nullptr;
        // Records of a kind this palette does not take are skipped, flags included.
        for (int n = 0; host.GetSelectedImageSettings(n, &record); ++n) {
            if (!TakesSettings(*record))
                continue;
            CopySettings(RecordMember(*record), *source);
            if (uint32_t* recordOn = RecordApplyFlag(kind_, *record))
                *recordOn = enable ? 1 : 0;
            if (enable && excludes)
                *RecordApplyFlag(other, *record) = 0;
        }
        // The own copy shows the first image that took the settings.
        CImageRecord* first = nullptr;
        for (int n = 0; !first && host.GetSelectedImageSettings(n, &record); ++n)
            if (TakesSettings(*record))
                first = record;
        // When no selected record took the settings, the own copy shows the first selected record;
        // with no selection it stays as it was.
        if (first || host.GetSelectedImageSettings(0, &first))
            CopySettings(own_, RecordMember(*first));
    }
    // Sets the global flag and the target's flag, then applies or not by the SetEnabled rules.
    SetEnabled(enable, nullptr);
    UpdateControls();
    return TRUE;
}

void CAdjustmentPalette::LoadSettingsFile()
{
    if (RefusesUnreadTarget())
        return;
    CString path;
    if (!AskSettingsFilePath(GetDialogOwner(), true, SettingsFileInfo(fileKind_).loadFilter, &path))
        return;
    if (!LoadSettings(path, nullptr, true))
        return;
    UpdateControls();
    // With several images the selected records' settings are saved, except for noise reduction.
    if (targetCount_ > 1 && kind_ != PaletteKind::NoiseReduction)
        SaveSelectedImageSettings();
    // The loaded settings are applied at once when the flag is on.
    if (GetApplyFlag())
        RequestApply(false);
}

void CAdjustmentPalette::SaveSettingsFile()
{
    if (RefusesUnreadTarget())
        return;
    CString path;
    if (!AskSettingsFilePath(GetDialogOwner(), false, SettingsFileInfo(fileKind_).saveFilter, &path))
        return;
    WriteSettingsFile(path);
}

void CAdjustmentPalette::ResetSettings()
{
    if (RefusesUnreadTarget())
        return;
    IPaletteHost& host = GetPaletteHost();
    // For none or one image the edited object is reset, applied if the flag is on, and mirrored
    // into the own copy.
    if (targetCount_ < 2) {
        IQzState& settings = GetSettingsObject();
        ResetToNeutral(settings);
        if (GetApplyFlag())
            RequestApply(false);
        if (&settings != &own_)
            CopySettings(own_, settings);
    } else {
        CImageRecord* record = nullptr;
        // Every selected record is reset, with no check of its image kind, unlike LoadSettings.
        for (int n = 0; host.GetSelectedImageSettings(n, &record); ++n)
            ResetSelected(RecordMember(*record));
        if (kind_ != PaletteKind::NoiseReduction)
            SaveSelectedImageSettings();
        // The own copy shows the first selected record's reset settings.
        if (host.GetSelectedImageSettings(0, &record))
            CopySettings(own_, RecordMember(*record));
    }
    UpdateControls();
}
