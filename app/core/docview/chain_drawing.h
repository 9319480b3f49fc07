// Drawing a filter chain's 24-bit BGR output into a device context, tile by
// tile, for the small pictures that show a whole chain at once (the camera
// curves' sample, the thumbnails).
#pragma once

#include <windows.h>

class IVorlatError;
class IVorlatFilterChain;

// Draws `output` of the chain's image into `dc` with the rectangle's top
// left at `at`. The caller holds the engine lock. Answers the error chain of
// the first failure (the caller's to destroy), null otherwise; `drawn`
// tells whether the chain gave tiles and all of them were drawn.
IVorlatError* DrawChainOutput(HDC dc, IVorlatFilterChain* chain, const RECT& output, POINT at, bool* drawn);
