#include "app/camera/dialogs/camera_source.h"

#include "app/shell/program/camera_messages.h"
#include "clx/app.h"

namespace camdlg {

namespace {

CameraSourceGetter g_getter = nullptr;

constexpr UINT kCameraNotFound = 16544;

}  // namespace

void SetCameraSourceGetter(CameraSourceGetter getter)
{
    g_getter = getter;
}

COrlaKavoSource* GetCameraSource(bool open)
{
    return g_getter ? g_getter(open) : nullptr;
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
