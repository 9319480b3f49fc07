/*
 * Thin wrappers that reach the camera source through the palette host and show camera messages in
 * the application's message box; an error code without a message id shows nothing and returns
 * false.
 */
#include "app/camera/dialogs/camera_source.h"

#include "app/palettes/base/palette_host.h"
#include "app/shell/program/camera_messages.h"
#include "clx/app.h"

namespace camdlg {

namespace {

constexpr UINT kCameraNotFound = 16544;

}  // namespace

COrlaKavoSource* GetCameraSource(bool open)
{
    return GetPaletteHost().GetCameraSource(open);
}

bool ShowCameraError(int32_t code)
{
    const uint32_t message = shell::GetCameraErrorMessageId(code);
    if (!message)
        return false;
    AfxMessageBox(message, MB_OK);
    return true;
}

void ShowCameraNotFound()
{
    AfxMessageBox(kCameraNotFound, MB_OK);
}

}  // namespace camdlg
