// Tiles that a pass over an image is done with.
#pragma once

#include "Vorlat/VorlatTile.h"

// A pass that reads an image in bands, rows in one direction and each band left
// to right, is done with a tile once it has read the tile's last row at its
// right edge. When that tile's page copy is current (paged and clean) and
// nobody else holds it, its buffer goes back to the manager at once: the next
// lock of the pass takes that buffer instead of evicting the least recently
// used tile, which in a pass over an image larger than the tile budget is the
// one the pass needs soonest, not yet paged. Nothing is written and the tile
// reads back as it was. used: the part of the tile that this band read.
inline IVorlatError* VorlatReleasePassedTile(IVorlatTile* tile, const RECT& used, bool upward)
{
    RECT whole;
    tile->GetCoordinates(&whole);
    const bool lastRow = upward ? used.top == whole.top : used.bottom == whole.bottom;
    if (!lastRow || used.right != whole.right || tile->IsLocked() || !tile->InMemory() || !tile->IsPaged() ||
        tile->IsDirty())
        return nullptr;
    return tile->Discard();
}
