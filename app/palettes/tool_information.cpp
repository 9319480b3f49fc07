/*
 * Builds the Information palette as six rows of a label plus one or two right-hand value statics,
 * sized from the widest texts, and fills those statics from stored values. SetValues keeps the
 * eight values even while the window is closed, and writes the formatted texts into the statics by
 * control id only while it is open.
 */
#include "app/palettes/tool_information.h"

#include <algorithm>

#include "app/palettes/base/palette_layout.h"
#include "app/palettes/base/palette_table.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/resources.h"

namespace {

// "x:", "y:", "R:", "G:", "B:", "Avg:"; the second column's measure texts
// "R*:" to "B*:" follow.
constexpr UINT kRowLabelIds[] = {9329, 9330, 9331, 9332, 9333, 9334};
// Every row's label fits its column ("Avg:" is wider than "x:" and "y:").
constexpr uint32_t kRowLabels[] = {9329, 9330, 9331, 9332, 9333, 9334, 0};
constexpr uint32_t kValueMeasures[] = {9331, 9332, 9333, 9334, 9335, 9336, 9337, 0};

}  // namespace

CToolInformation::CToolInformation()
    : CToolBase(PaletteInfoOf(PaletteId::Information).positionSettingId, 0,
                PaletteInfoOf(PaletteId::Information).helpId)
{
}

BOOL CToolInformation::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::Information);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;

    const int margin = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    const int gap = shell::GetUiCharWidth();
    // Uses the widest label, "Avg:" included, so every label fits one column; the values start one
    // character width after it.
    const int labelWidth = WidestText(kRowLabels);
    // Three digits and the slash fit within the widest label of the values.
    const int valueWidth = std::max(WidestText(kValueMeasures), shell::GetUiCharWidth() * 5);
    const int firstX = margin + labelWidth + gap;
    const int secondX = firstX + valueWidth + gap;
    // Each row's top is margin plus row times the line height; row 3, for example, starts at
    // margin + 3 * line.
    for (int row = 0; row < 6; ++row) {
        const int top = margin + row * line;
        MakePaletteChild(*this, "STATIC", clx::LoadStr(kRowLabelIds[row]), shell::kChildWindowStyle | SS_NOPREFIX,
                         RECT{margin, top, firstX, top + line}, kRowLabelIds[row]);
        // The first column's read-outs take ids kFirstReadoutId + 0 to + 5, one per row.
        MakePaletteChild(*this, "STATIC", "", shell::kChildWindowStyle | SS_RIGHT | SS_NOPREFIX,
                         RECT{firstX, top, firstX + valueWidth, top + line}, kFirstReadoutId + row);
        // x and y have no second value.
        if (row >= 2)
            MakePaletteChild(*this, "STATIC", "", shell::kChildWindowStyle | SS_NOPREFIX,
                             RECT{secondX, top, secondX + valueWidth, top + line}, kFirstReadoutId + 4 + row);
    }
    // Wide enough for the second column plus a margin, and tall enough for six lines between two
    // margins.
    SetPaletteClientSize(*this, secondX + valueWidth + margin, 2 * margin + 6 * line);
    return TRUE;
}

void CToolInformation::SetValues(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue, int32_t red2,
                                 int32_t green2, int32_t blue2)
{
    values_ = {x, y, red, green, blue, red2, green2, blue2};
    if (!IsOpen())
        return;
    // Each formatted text goes to the static whose id is kFirstReadoutId plus its index, in the
    // order the ids were given out in Create.
    const auto texts = information::FormatReadouts(values_);
    for (int i = 0; i < information::kReadoutCount; ++i)
        ::SetDlgItemTextA(m_hWnd, kFirstReadoutId + i, texts[i].c_str());
}

void CToolInformation::AddContextMenuItems(CMenu& menu)
{
    menu.AppendMenu(MF_STRING, kColorPreferencesCommand, clx::LoadStr(kColorPreferencesTextId));
}
