// What the batch dialogs' tests read back: a window's text and the error log.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/shell/errorlog/error_log.h"

namespace receiving_test {

inline std::string TextOf(HWND window)
{
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string Log()
{
    std::ifstream in(shell::GetErrorLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace receiving_test
