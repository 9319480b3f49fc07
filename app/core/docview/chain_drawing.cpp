/*
 * Draws part of a filter chain's output into a device context. MapRect turns the output rectangle
 * into a grid of tiles. Each tile is locked, its used part is copied through a 24-bit top-down DIB
 * header, and the tile is then unlocked. The loop stops at the first error, and the grid is
 * destroyed whether or not drawing succeeded.
 */
#include "app/core/docview/chain_drawing.h"

#include "Vorlat/VorlatFilterChain.h"
#include "Vorlat/VorlatTileGrid.h"

IVorlatError* DrawChainOutput(HDC dc, IVorlatFilterChain* chain, const RECT& output, POINT at, bool* drawn)
{
    *drawn = false;
    IVorlatTileGrid* grid = nullptr;
    IVorlatError* err = chain->MapRect(&grid, output);
    if (!err && grid) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        for (int32_t row = 0; row < grid->GetRows() && !err; ++row) {
            for (int32_t column = 0; column < grid->GetColumns() && !err; ++column) {
                RECT used{};
                if ((err = grid->GetTileUsed(&used, column, row)) != nullptr)
                    break;
                void* pixels = nullptr;
                RECT tile{}, lockedUsed{};
                int32_t rowBytes = 0;
                if ((err = chain->LockTile(&pixels, &tile, &lockedUsed, &rowBytes, *grid, column, row, nullptr)) !=
                    nullptr)
                    break;
                const int32_t width = used.right - used.left, height = used.bottom - used.top;
                // rowBytes / 3 sets the DIB width to the buffer's row stride, so each source row
                // lines up. Because the height is negative the DIB is top-down, and StretchDIBits
                // counts the source y from the bottom, which is why tile.bottom - used.bottom is
                // passed.
                info.bmiHeader.biWidth = rowBytes / 3;
                info.bmiHeader.biHeight = -(tile.bottom - tile.top);
                ::StretchDIBits(dc, at.x + used.left, at.y + used.top, width, height, used.left - tile.left,
                                tile.bottom - used.bottom, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
                err = chain->UnlockTile(*grid, column, row);
            }
        }
        *drawn = !err;
    }
    // The grid is destroyed on every path, including a failed MapRect that still produced one.
    // Only the error chain goes back to the caller.
    if (grid)
        grid->Destroy();
    return err;
}
