// The single-pass filter's row kernel and its row stages, for the filter and
// its tests. The stages have an SSE2 form beside the plain one; both give the
// same values, and the kernel takes the SSE2 form where the build has it.
#pragma once

#include "app/core/demosaic/demosaic_kernel_impl.h"

namespace demosaic {

// Green of a row m of coded samples, rows holding m's rows two above to two
// below: for columns begin to end, at the red and blue sites (the columns c
// with (c & 1) == site) a blend of the vertical and horizontal estimates
// weighed by the gradients, elsewhere the sample itself. Columns begin - 2 to
// end + 1 are read; coded values lie in 0 .. 2^18 - 1.
void GreenBlendRowPlain(const int32_t* const* rows, int32_t begin, int32_t end, int32_t site, int32_t* green);
#if defined(__SSE2__)
void GreenBlendRowSse2(const int32_t* const* rows, int32_t begin, int32_t end, int32_t site, int32_t* green);
#endif

inline void GreenBlendRow(const int32_t* const* rows, int32_t begin, int32_t end, int32_t site, int32_t* green)
{
#if defined(__SSE2__)
    GreenBlendRowSse2(rows, begin, end, site, green);
#else
    GreenBlendRowPlain(rows, begin, end, site, green);
#endif
}

// Red, green and blue of columns begin to end of a row from its coded samples
// and its green, mosaic and green holding the rows one above to one below:
// red and blue from the colour differences to green around each site. The
// green sites are the columns c with (c & 1) == greenSite; on a red row red
// lies left and right of them. Columns begin - 1 to end are read.
void ColourRowPlain(const int32_t* const* mosaic, const int32_t* const* green, int32_t begin, int32_t end,
                    int32_t greenSite, bool redRow, uint16_t* out);
#if defined(__SSE2__)
void ColourRowSse2(const int32_t* const* mosaic, const int32_t* const* green, int32_t begin, int32_t end,
                   int32_t greenSite, bool redRow, uint16_t* out);
#endif

inline void ColourRow(const int32_t* const* mosaic, const int32_t* const* green, int32_t begin, int32_t end,
                      int32_t greenSite, bool redRow, uint16_t* out)
{
#if defined(__SSE2__)
    ColourRowSse2(mosaic, green, begin, end, greenSite, redRow, out);
#else
    ColourRowPlain(mosaic, green, begin, end, greenSite, redRow, out);
#endif
}

// Rings: the coded mosaic (5 rows), green (3 rows) and colour (4 rows). After
// source row y is read, green is made for row y - 2 and colour for row y - 3.
class CSinglePassKernel : public CDemosaicKernel {
public:
    int32_t Reach() const override { return 3; }
    size_t BytesPerColumn() const override;
    bool Reserve(int32_t colourColumns) override;
    void Start(int32_t firstColumn, const uint32_t* const* tables) override;
    void Advance(int32_t y, const uint16_t* samples) override;
    const uint16_t* Colour(int32_t y) const override { return colour_.Row(y) + 3 * Reach(); }

    // Ring rows for tests: column j is source column firstColumn - Reach() + j.
    const int32_t* MosaicRow(int32_t y) const { return mosaic_.Row(y); }
    const int32_t* GreenRow(int32_t y) const { return green_.Row(y); }

private:
    void Green(int32_t r);
    void RedBlue(int32_t r);

    CRingBlock block_;
    Ring<int32_t> mosaic_, green_;
    Ring<uint16_t> colour_;
    int32_t columns_ = 0;
    int32_t left_ = 0;  // source column of ring column 0
    const uint32_t* tables_[3] = {};
};

} // namespace demosaic
