/*
 * Holds the process-wide palette host: GetPaletteHost returns the host set by SetPaletteHost, or a
 * quiet fallback with an empty selection that reads image kinds from record tags, the system tick
 * count and the program folder.
 */
#include "app/palettes/base/palette_host.h"

#include <windows.h>

#include "app/core/engine/image_open.h"
#include "app/core/record/image_record.h"
#include "app/shell/program_folder.h"

namespace {

CQuietPaletteHost g_quietHost;
IPaletteHost* g_host = nullptr;

}  // namespace

bool CQuietPaletteHost::GetSelectedImageSettings(int, CImageRecord** record)
{
    *record = nullptr;
    return false;
}

int32_t CQuietPaletteHost::GetImageKind(const CImageRecord& record)
{
    return GetImageFileKind(record.tags);
}

uint32_t CQuietPaletteHost::GetTickCount()
{
    return ::GetTickCount();
}

std::string CQuietPaletteHost::GetProgramFolder()
{
    return shell::GetProgramFolder();
}

void SetPaletteHost(IPaletteHost* host)
{
    g_host = host;
}

IPaletteHost& GetPaletteHost()
{
    // A host never set, or set to null, falls back to the quiet host, so callers always get a
    // usable reference.
    return g_host ? *g_host : g_quietHost;
}
