/*
 * Each call blocks in SendMessageA until the progress window's thread handles it, passing the
 * command as wParam.
 */
#include "app/core/engine/seams/progress_sink.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

void CProgressWindowSink::SetFraction(int32_t tenThousandths)
{
    SendMessageA(window_, kMessage, CRecordingProgress::kFraction, tenThousandths);
}

void CProgressWindowSink::Hide() { SendMessageA(window_, kMessage, CRecordingProgress::kHide, 0); }
