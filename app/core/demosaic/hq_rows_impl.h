// Row stages of the high-quality kernel that have an SSE2 form beside the
// plain one; both give the same values, and the kernel takes the SSE2 form
// where the build has it.
#pragma once

#include <cstdint>

namespace demosaic {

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

} // namespace demosaic
