// CDlgCameraCurves: edits the user tone curve that the camera applies to
// its pictures (at most 20 points), previewed on the sample image beside
// the program, loaded from and saved to Curves files, and sent to the
// camera on OK. Nothing reaches the camera before OK.
#pragma once

#include "app/camera/dialogs/camera_curves_image.h"
#include "app/core/curve_edit/win/lut_edit.h"
#include "app/core/curves/lut_group.h"
#include "app/shell/controls/qz_button.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/dialogs/dlg_base.h"

class CQzLutChannel;

class CDlgCameraCurves : public CDlgBase, public IQzLutContainer {
public:
    explicit CDlgCameraCurves(CWnd* parent);

    static constexpr UINT kEditorId = 1000;
    static constexpr UINT kPreviewId = 1001;
    static constexpr UINT kResetId = 1013;
    static constexpr UINT kLoadId = 1056;
    static constexpr UINT kSaveId = 1057;
    static constexpr UINT kInputReadoutId = 1014;
    static constexpr UINT kOutputReadoutId = 1015;
    // The four tool buttons that stay disabled.
    static constexpr UINT kToolIds[4] = {1008, 1009, 1012, 1010};

    CQzLutGroup& GetGroup() { return m_group; }
    CQzLutEdit& GetEditor() { return m_editor; }
    // One of the five number fields by its id; null for another id.
    CQzEdit* GetField(UINT id);

    // IQzLutContainer
    void GetStyle(CQzLutEdit& editor, LutEditStyle& style) override;
    void ShowValue(CQzLutEdit& editor, uint32_t code) override;
    void OnChanging(CQzLutEdit& editor, uint32_t code) override;
    void OnChanged(CQzLutEdit& editor, uint32_t code) override;

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnReset();
    void OnLoad();
    void OnSave();
    void OnFieldUpdate(UINT id);
    void OnFieldKillFocus(UINT id);
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CQzLutChannel* Master() const;
    // Rewrites the fields that the editor's change bits name.
    void RefillFields(uint32_t changeBits);
    void ShowReadouts(const char* input, const char* output);
    void CurveChanged();

    CQzLutGroup m_group;
    CQzLutEdit m_editor;
    CCameraCurvesImage m_preview;
    CQzEdit m_fields[5];
    CQzButton m_buttons[5];
    // Set while the dialog writes the fields itself, and while it answers a change of the curve.
    bool m_updating = false;
    bool m_inChange = false;
};
