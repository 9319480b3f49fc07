/*
 * Helpers shared by the camera pages. They get the camera source, either silently or telling the
 * user it is missing, and show the message for a write's error code. They also lay out label and
 * value rows from PageMetrics, using m_labelWidth as the label column width.
 */
#include "app/camera/control/camera_page.h"

#include <algorithm>

#include "app/camera/app/orla_kavo.h"
#include "app/shell/preferences/page_metrics.h"
#include "app/shell/program/camera_messages.h"
#include "clx/app.h"

namespace {

constexpr UINT kCameraNotFound = 16544;

}  // namespace

COrlaKavoSource* CCameraPage::HandlerSource() const
{
    COrlaKavoSource* source = m_owner.GetCameraSource();
    if (!source)
        AfxMessageBox(kCameraNotFound, MB_OK);
    return source;
}

void CCameraPage::Report(int32_t result)
{
    // A result with no message id, where the lookup gives 0, shows nothing.
    if (const uint32_t message = shell::GetCameraErrorMessageId(result))
        AfxMessageBox(message, MB_OK);
}

bool CCameraPage::AddRowLabel(UINT textId, int y, int height)
{
    const PageMetrics m;
    // Centres the label on the row: a 24-high row with rowHeight 14 puts it 5 down, plus
    // labelOffset.
    const int top = y + (height - m.rowHeight) / 2 + m.labelOffset;
    return AddControl("STATIC", textId, shell::kLabelStyle, m.margin, top, m_labelWidth, m.rowHeight) != nullptr;
}

HWND CCameraPage::AddValueText(int y, int width, UINT id)
{
    const PageMetrics m;
    return AddControl("STATIC", "", shell::kLabelStyle, ControlX(), y + m.labelOffset, width, m.rowHeight, id);
}

int CCameraPage::ControlX() const
{
    const PageMetrics m;
    // The control column starts one character width after the label column, so it depends on
    // m_labelWidth already being set.
    return m.margin + m_labelWidth + m.charWidth;
}

int CCameraPage::WidestText(HDC dc, const UINT* ids, size_t count)
{
    int widest = 0;
    for (size_t i = 0; i < count; ++i)
        widest = std::max(widest, TextWidth(dc, ids[i]));
    return widest;
}
