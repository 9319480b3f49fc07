// CCameraCurvesImage: the camera curves dialog's preview of the sample
// image "CamCurve.bin" beside the program, drawn through a colour
// management filter whose input tables carry the edited curve, and the
// sample's colour under the mouse in the Information palette.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Vorlat/VorlatDataDestination.h"
#include "app/camera/dialogs/camera_curve_preview.h"
#include "clx/wnd.h"
#include "filters/VorlatFilterQRVEngine.h"

class CBGRizeFilter;
class CImageRecord;
class CQzLutChannel;
class CVorlatFilterQRV;
class IVorlatFilterChain;
class IVorlatImage;

class CCameraCurvesImage : public CWnd, public IVorlatDataDestination {
public:
    CCameraCurvesImage();
    ~CCameraCurvesImage() override;

    // A child named "Sample"; false, with the message shown, when the
    // sample or the colour engine cannot be had.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    static SIZE GetPreviewSize() { return SIZE{kPreviewSide, kPreviewSide}; }
    // The channel's curve into the colour filter's tables.
    void SetCurve(const CQzLutChannel& channel);
    // The sample's developed size.
    SIZE GetSampleSize() const { return SIZE{m_width, m_height}; }
    // The colour around a client point into the Information palette; false
    // (read-outs blanked) off the sample.
    bool ShowColourAt(CPoint point);

    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override;

    static constexpr int kPreviewSide = 201;

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // 0, or the message that says why the preview cannot be made.
    uint32_t BuildChain();
    void ReleaseAll();
    POINT Offset() const;

    CVorlatFilterQRV* m_colour = nullptr;
    CBGRizeFilter* m_bgr = nullptr;
    IVorlatFilterChain* m_chain = nullptr;
    std::unique_ptr<CImageRecord> m_record;
    IVorlatImage* m_image = nullptr;  // one reference held
    CVorlatFilterQRVEngine::Pointer m_engine;
    int32_t m_width = 0;
    int32_t m_height = 0;
    camdlg::CameraCurvePreviewTables m_tables;
};
