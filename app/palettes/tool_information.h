// The Information palette: the pointer's position in the image and the two
// colour triples under it, each with its weighted average. The image view
// feeds it; the main frame clears it when the target changes.
#pragma once

#include <cstdint>

#include "app/core/palette_model/information_values.h"
#include "app/palettes/base/tool_base.h"

class CToolInformation : public CToolBase {
public:
    // Read-out controls, in the order of information::Readout.
    static constexpr UINT kFirstReadoutId = 1100;

    CToolInformation();
    BOOL Create(CWnd* parent) override;
    // x, y, red, green, blue, second red, green, blue; -1 blanks a value.
    // Kept while the window is closed, shown from the next call after it opens.
    void SetValues(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t red2, int32_t green2,
                   int32_t blue2);
    void ClearValues() { SetValues(-1, -1, -1, -1, -1, -1, -1, -1); }
    const information::Values& GetValues() const { return values_; }
    // "Advanced Color Preferences..." alone: the palette has no submenu.
    void AddContextMenuItems(CMenu& menu) override;

private:
    information::Values values_ = information::kNoValues;
};
