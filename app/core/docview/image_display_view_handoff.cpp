// The image menu's hand-offs of the display view: the record developed into a
// transfer file for the outside image editor (32892), and its reduced raw
// copy written where the camera curves dialog reads its sample (32810).
#include "app/core/docview/image_display_view.h"

#include "app/core/camera_sample/camera_curve_sample.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/profile_check.h"
#include "app/core/external_editor/editor_transfer_develop.h"
#include "app/core/external_editor/win/photoshop_handoff.h"
#include "app/core/record/image_record.h"
#include "app/core/save/develop_save.h"
#include "clx/app.h"
#include "clx/resources.h"
#include "app/core/text/string_resource.h"

namespace {

// Settings by string-table id.
constexpr uint32_t kSettingTempFolder = 1051;
// Read through the host as integer settings with a default of 0, so an unset value counts as off.
constexpr uint32_t kSettingCopyShootingData = 1067;
constexpr uint32_t kSettingPhotoshopWarningDone = 1109;

// The progress window's caption while the transfer file is made.
constexpr uint32_t kStrPreparingForEditor = qz::StringId(10023);
// Message ids that ViewCameraSample shows through the host's message box.
constexpr uint32_t kMsgCameraSampleNotSaved = 9606;
constexpr uint32_t kMsgUseAsCameraSample = 9607;

// Adapts the view's host and current record to the interface that OpenInPhotoshop drives. It holds
// references only and lives on OnOpenInEditor's stack, so it serves that one hand-off.
class ViewEditorHandoff final : public IPhotoshopHandoffHost {
public:
    ViewEditorHandoff(IImageViewHost& host, CImageRecord& record) : host_(host), record_(record) {}

    int ShowMessage(uint32_t textId, uint32_t type) override { return host_.ShowMessageBox(textId, type); }
    std::string LoadText(uint32_t textId) override { return clx::LoadStr(textId).str(); }
    // Any nonzero value of the setting counts as done, and SetFirstUseWarningDone writes 1.
    bool IsFirstUseWarningDone() override { return host_.GetIntSetting(kSettingPhotoshopWarningDone, 0) != 0; }
    void SetFirstUseWarningDone() override { host_.SetIntSetting(kSettingPhotoshopWarningDone, 1); }
    std::string GetTempFolder() override { return host_.GetStringSetting(kSettingTempFolder); }
    void ShowProgress(bool show) override
    {
        // Both cases go through BeginProgress; hiding passes zero for both the count and the
        // caption.
        if (show)
            host_.BeginProgress(1, kStrPreparingForEditor);
        else
            host_.BeginProgress(0, 0);
    }
    // Develops with the record's current parameters. Shooting data goes along as text only when
    // the copy-shooting-data setting is nonzero; otherwise the string passed stays empty.
    int32_t DevelopToTiff(const char* path) override
    {
        const CDevelopParams params(record_);
        CQzString shooting;
        if (host_.GetIntSetting(kSettingCopyShootingData, 0) != 0)
            record_.shooting.FormatAsText(shooting);
        // The engine's result code is returned unchanged for the caller to judge.
        return qz::DevelopEditorTransferFile(params, shooting, path);
    }
    std::string ProfileFaultOfDevelop(int32_t result) override
    {
        // A full disk is not a profile problem, so no profile text is given for it.
        if (result == kEngineDiskFull)
            return {};
        // The transfer file is 8-bit working RGB, sharpened through the
        // lightness-chroma-hue profile.
        ProfileCheck profile;
        const int32_t unusable = FindUnusableEngineProfile(0x1u | 0x4u, &profile);
        // A negative index yields the empty string, meaning there is no profile fault to report.
        return unusable >= 0 ? ProfileFaultText(GetColorProfilePath(unusable), profile) : std::string();
    }
    // Unlike ShowMessage, which takes a string-table id through the host, this shows ready-made
    // text directly in the framework's message box.
    int ShowText(const std::string& text, uint32_t type) override { return AfxMessageBox(text.c_str(), type); }

private:
    IImageViewHost& host_;
    CImageRecord& record_;
};

// Adapts host, record and view to the camera curves sample interface; the view is used only for
// the wait cursor.
class ViewCameraSample final : public ICameraCurveSampleHost {
public:
    ViewCameraSample(IImageViewHost& host, CImageRecord& record, CCmdTarget& view)
        : host_(host), record_(record), view_(view)
    {
    }

    bool AskUseAsSample() override
    {
        // No is the default button, so Enter declines; only an explicit Yes returns true.
        return host_.ShowMessageBox(kMsgUseAsCameraSample, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    void ReportSaveFailure() override { host_.ShowMessageBox(kMsgCameraSampleNotSaved, MB_OK); }
    std::string GetProgramFolder() override { return host_.GetProgramFolder(); }
    void BeginWait() override { view_.BeginWaitCursor(); }
    void EndWait() override { view_.EndWaitCursor(); }
    // The raw copy is reduced to fit the caller's box using the record's current develop
    // parameters.
    int32_t SaveReducedRawCopy(const char* path, int32_t boxWidth, int32_t boxHeight) override
    {
        const CDevelopParams params(record_);
        // The global-scope qualifier is needed because this member has the same name as the free
        // function it forwards to.
        return ::SaveReducedRawCopy(&params, path, boxWidth, boxHeight);
    }

private:
    IImageViewHost& host_;
    CImageRecord& record_;
    CCmdTarget& view_;
};

}  // namespace

// Returns without a record or without OLE initialised, the same two conditions
// OnUpdateOpenInEditor tests to enable the command.
void CImageDisplayView::OnOpenInEditor()
{
    CImageRecord* record = GetRecord();
    IImageViewHost& host = GetImageViewHost();
    if (!record || !host.IsOleInitialized())
        return;
    ViewEditorHandoff handoff(host, *record);
    OpenInPhotoshop(handoff);
}

void CImageDisplayView::OnUpdateOpenInEditor(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetImageViewHost().IsOleInitialized() && GetRecord() != nullptr);
}

// Needs a record and a raw image, the same test OnUpdateUseForCameraCurvesSample uses to enable
// the command.
void CImageDisplayView::OnUseForCameraCurvesSample()
{
    CImageRecord* record = GetRecord();
    if (!record || !IsRawImage())
        return;
    // Passing *this gives the adapter the view for BeginWaitCursor and EndWaitCursor.
    ViewCameraSample sample(GetImageViewHost(), *record, *this);
    qz::UseForCameraCurvesSample(sample);
}

void CImageDisplayView::OnUpdateUseForCameraCurvesSample(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetRecord() != nullptr && IsRawImage());
}
