// The Bird's Eye navigator: the whole active image scaled to fit through a
// small filter chain of its own, with the part the image view shows framed
// in red; dragging the frame scrolls the view. As a data destination of the
// chain it repaints whenever the image changes.
#pragma once

#include <cstdint>

#include "Vorlat/Vorlat.h"
#include "app/core/display/birds_eye_chain.h"
#include "app/core/palette_model/birds_eye_geometry.h"
#include "app/palettes/base/tool_base.h"

class CToolBirdsEye : public CToolBase, public IVorlatDataDestination {
public:
    CToolBirdsEye();
    ~CToolBirdsEye() override;
    BOOL Create(CWnd* parent) override;
    void SetTarget(int32_t count, CImageRecord* record) override;
    // The image view: its image or transform changed.
    void FitImage();
    // The image view: it scrolled, zoomed or turned the image (a turn the
    // navigator has not fitted yet refits it first).
    void UpdateViewFrame();

    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override;

    int32_t GetTargetCount() const { return targetCount_; }
    CImageRecord* GetTargetRecord() const { return targetRecord_; }
    bool HasChain() const { return chain_.GetChain() != nullptr; }
    IVorlatFilterChain* GetChain() const { return chain_.GetChain(); }
    bool IsDemosaicEnabled() const { return chain_.IsDemosaicEnabled(); }
    double GetScale() const { return fit_.scale; }
    POINT GetImageOffset() const { return {fit_.offset.x, fit_.offset.y}; }
    SIZE GetImageSize() const { return {imageWidth_, imageHeight_}; }
    // In scaled-image coordinates.
    RECT GetViewFrame() const { return {viewFrame_.left, viewFrame_.top, viewFrame_.right, viewFrame_.bottom}; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCaptureChanged(CWindow newCapture);
    BOOL OnSetCursor(CWindow wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    // Over the target's image; false leaves no chain.
    bool BuildChain();
    bool HasViewAndChain() const;
    bool IsOverFrame(POINT client) const;
    void PaintImage(HDC dc, const RECT& client);

    int32_t targetCount_ = 0;
    CImageRecord* targetRecord_ = nullptr;
    CBirdsEyeChain chain_{*this};

    // The turn the image was last fitted with.
    bool fittedFlip_ = false;
    int32_t fittedRotation_ = 0;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;
    birdseye::Fit fit_;
    qz::ViewRect viewFrame_;
    bool dragging_ = false;
    birdseye::Point grabPoint_;
    birdseye::Point frameOrigin_;
};
