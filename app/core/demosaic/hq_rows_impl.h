// Row stages of the high-quality kernel that have an SSE2 form beside the
// plain one; both give the same values, and the kernel takes the SSE2 form
// where the build has it.
#pragma once

#include <cstdint>

namespace demosaic {

// A direction test: 1 when a exceeds b by more than the threshold, 2 for the reverse.
inline uint8_t Direction(int32_t a, int32_t b, int32_t threshold)
{
    if (a - b > threshold)
        return 1;
    if (b - a > threshold)
        return 2;
    return 0;
}

// The activities of the red and blue sites first, first + 2, ... below end of
// a row m of coded samples between rows u and d: per site c, a[4c .. 4c + 3]
// horizontal, vertical, main and anti-diagonal, hv[2c], hv[2c + 1] the
// horizontal and vertical gradients. Columns first - 1 to end of the three
// rows are read; coded values lie in 0 .. 2^18 - 1.
void ActivityRowPlain(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t* a,
                      int32_t* hv);
#if defined(__SSE2__)
void ActivityRowSse2(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t* a,
                     int32_t* hv);
#endif

inline void ActivityRow(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t* a,
                        int32_t* hv)
{
#if defined(__SSE2__)
    ActivityRowSse2(u, m, d, first, end, a, hv);
#else
    ActivityRowPlain(u, m, d, first, end, a, hv);
#endif
}

// The direction class of the red and blue sites first, first + 2, ... below
// end of activity row m, between rows u2, u1 above and d1, d2 below (four
// activities per site as ActivityRow writes them): each activity weighed over
// the site (4), its diagonal neighbours (2) and the sites two away (1), then
// bits 2-3 from horizontal against vertical and bits 0-1 from the two
// diagonals, 1 where the first exceeds the second by more than the threshold,
// 2 for the reverse. Sites first - 2 to end + 1 are read.
void ClassifyRowPlain(const int32_t* const* rows, int32_t first, int32_t end, int32_t direction, int32_t diagonal,
                      uint8_t* out);
#if defined(__SSE2__)
void ClassifyRowSse2(const int32_t* const* rows, int32_t first, int32_t end, int32_t direction, int32_t diagonal,
                     uint8_t* out);
#endif

inline void ClassifyRow(const int32_t* const* rows, int32_t first, int32_t end, int32_t direction, int32_t diagonal,
                        uint8_t* out)
{
#if defined(__SSE2__)
    ClassifyRowSse2(rows, first, end, direction, diagonal, out);
#else
    ClassifyRowPlain(rows, first, end, direction, diagonal, out);
#endif
}

// The colour differences of the red and blue sites first, first + 2, ...
// below end of row m of coded samples, between rows u2, u1 above and d1, d2
// below, at 16 times scale, by the row/column part of each site's class
// byte in cls: along the column (1), along the row (2) or neither. Columns
// first - 3 to end + 2 are read; coded values lie in 0 .. 2^18 - 1. The
// entries of the other sites are left as they are.
void DifferenceRowPlain(const int32_t* const* rows, const uint8_t* cls, int32_t first, int32_t end, int32_t* out);
#if defined(__SSE2__)
void DifferenceRowSse2(const int32_t* const* rows, const uint8_t* cls, int32_t first, int32_t end, int32_t* out);
#endif

inline void DifferenceRow(const int32_t* const* rows, const uint8_t* cls, int32_t first, int32_t end, int32_t* out)
{
#if defined(__SSE2__)
    DifferenceRowSse2(rows, cls, first, end, out);
#else
    DifferenceRowPlain(rows, cls, first, end, out);
#endif
}

// Both colour-difference planes at the sites first to end - 1 of row m, from
// the differences of rows u, m and d (present at red and blue sites): a
// site's own difference four times, at a green site twice the sum of its two
// neighbours along the row into `same` and along the column into `other`,
// at a red or blue site the sum of its four diagonal neighbours into
// `other`. Site c is green when c + odd is odd. Columns first - 1 to end are
// read; differences lie within 40 (2^18 - 1) of 0.
void PlanesRowPlain(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t odd,
                    int32_t* same, int32_t* other);
#if defined(__SSE2__)
void PlanesRowSse2(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t odd,
                   int32_t* same, int32_t* other);
#endif

inline void PlanesRow(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t odd,
                      int32_t* same, int32_t* other)
{
#if defined(__SSE2__)
    PlanesRowSse2(u, m, d, first, end, odd, same, other);
#else
    PlanesRowPlain(u, m, d, first, end, odd, same, other);
#endif
}

// The rows the colour of row r is made from: the luminance of rows r - 1 to
// r + 1, the two colour difference planes of rows r - 2 to r + 2, and the
// colour flags of row r.
struct RecombineRows {
    const int32_t* luma[3];
    const int32_t* planes[2][5];
    const uint8_t* flag;
};

// The colour of columns first to end - 1 into out (three 16-bit samples per
// column from out[3 first] on): the luminance's sharpened value plus the
// colour differences smoothed over the sites of the same colour around, or
// the nearest ones where the flags mark strong colour. Luminance and plane
// columns first - 2 to end + 1 are read; luminance lies in 0 .. 16 (2^18 - 1)
// and the planes within 4 x 24 (2^18 - 1) of 0.
void RecombineRowPlain(const RecombineRows& rows, int32_t first, int32_t end, uint16_t* out);
#if defined(__SSE2__)
void RecombineRowSse2(const RecombineRows& rows, int32_t first, int32_t end, uint16_t* out);
#endif

inline void RecombineRow(const RecombineRows& rows, int32_t first, int32_t end, uint16_t* out)
{
#if defined(__SSE2__)
    RecombineRowSse2(rows, first, end, out);
#else
    RecombineRowPlain(rows, first, end, out);
#endif
}

} // namespace demosaic
