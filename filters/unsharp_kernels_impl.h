// The unsharp mask's pixel work: the processor features that pick the MMX
// path, the per-sample formula with its threshold and range weights, the
// local means of the plain and the MMX path, and the eight kernels, one
// per source layout.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "filters/UnsharpMaskFilter.h"

namespace unsharp {

using Params = CUnsharpMaskFilter::CKernelParams;

// One set for the whole library, written by the first filter's processor test.
struct ProcessorFeatures {
    bool mmx;
    bool amd3dnow;
    bool sse;
    bool tested;
};
ProcessorFeatures& Features();
// CPUID: MMX, then SSE (only with MMX), then 3DNow!; runs once per process.
void TestProcessor();

// x lies in the arc (lo, hi] of the circle of 65536 hue steps.
bool InHueArc(int32_t x, int32_t lo, int32_t hi);
// The range weight of a 16-bit sample under the linear limits (inside the gate).
double LinearWeight(const Params& p, int32_t s);
// The range weight of a hue and chroma under the cyclic limits.
double GetHueWeight(const Params& p, int32_t hue, int32_t chroma);
// The sharpened 16-bit sample for a sample s (inside the gate), the mean of
// its neighbourhood and its range weight. Inline: the kernels call it for
// every sample.
inline int32_t SharpenSample(const Params& p, int32_t s, double mean, double weight)
{
    double power = p.power;
    const double d = s - mean;
    double shifted = d;
    const double t = p.threshold16;
    if (t > 0) {
        // Beyond the threshold a difference shrinks by it; inside it vanishes,
        // or with affect noise pulls the sample toward the mean at most at power 1.
        if (d < 0) {
            const double e = d + t;
            double limit = 0;
            if (p.affectNoise) {
                limit = -d;
                if (e > 0)
                    power = p.cappedPower;
            }
            shifted = std::min(e, limit);
        } else {
            const double e = d - t;
            double limit = 0;
            if (p.affectNoise) {
                limit = -d;
                if (e < 0)
                    power = p.cappedPower;
            }
            shifted = std::max(e, limit);
        }
    }
    double delta = shifted * weight * power;
    // Half away from zero; beyond any sample range the clamp below decides.
    delta = std::clamp(delta, -1e6, 1e6);
    const int32_t step = static_cast<int32_t>(delta >= 0 ? delta + 0.5 : delta - 0.5);
    return std::clamp(s + step, 0, 65535);
}

// The box mean of four adjacent columns. rows: the 2 reach + 1 buffer rows,
// each pointing at the first sample of the first column's neighbourhood; the
// samples of the next columns follow.
void MeansBox(const Params& p, const uint16_t* const* rows, double mean[4]);
// The sums of one weight row (n weights) against one buffer row, for count
// adjacent columns, with the arithmetic of the plain or the MMX path
// (p.mmxWeights); symmetric: the row reads the same both ways. scratch holds
// RowSumsScratch entries.
void RowSumsPortable(const Params& p, const uint16_t* weights, bool symmetric, const uint16_t* samples, int32_t count,
                     uint32_t* sums, uint32_t* scratch);
// The scratch entries that the row sums of count columns need.
int32_t RowSumsScratch(int32_t reach, int32_t count);
// The same for rows weight rows against one buffer row, row d's sums going to
// sums[d]. The SSE2 form of the MMX path reads samples and writes sums in
// whole groups of eight columns: samples holds count rounded up to eight + 2
// reach entries and each sums[d] count rounded up to eight; RowSumsPortable is
// its plain-code twin.
void RowSums(const Params& p, const uint16_t* const* weights, const bool* symmetric, uint32_t* const* sums,
             int32_t rows, const uint16_t* samples, int32_t count, uint32_t* scratch);

// S: the weighted sum brought to 16 fractional bits of the mean, plain path.
inline uint32_t NormalisePlain(const Params& p, double sum)
{
    if (p.kernelTotal <= 65536)
        return static_cast<uint32_t>((static_cast<uint64_t>(sum) << 16) / static_cast<uint64_t>(p.kernelTotal));
    return static_cast<uint32_t>(
        static_cast<uint64_t>(std::trunc(static_cast<double>(p.reciprocal) * sum * (1.0 / 4294967296.0))));
}

// S of the MMX path, from the sum of halved samples.
inline uint32_t NormaliseMmx(const Params& p, uint64_t sum)
{
    if (p.kernelTotal <= 65536)
        return 2 * static_cast<uint32_t>((sum << 16) / static_cast<uint64_t>(p.kernelTotal));
    return 2 * static_cast<uint32_t>((sum * p.reciprocal) >> 32);
}

// The mean from the 64-bit total of a neighbourhood's row sums.
inline double MeanOfTotal(const Params& p, uint64_t total)
{
    if (p.mmxWeights)
        return NormaliseMmx(p, total) / 65536.0;
    // The row sums are below 2^32 and there are at most a few hundred: exact in a double.
    return NormalisePlain(p, static_cast<double>(total)) * p.kernelScale;
}

// The runs of terms whose row sums cannot pass 2^32 together, from the
// weight row of each of the n terms: runEnd[k] is one past run k's last term.
// Returns the number of runs.
int32_t TotalRuns(const Params& p, const uint16_t* const* termWeights, int32_t n, int32_t* runEnd);
// The 64-bit totals of count columns over the terms' row sums, as the plain
// code adds them one by one. The SSE2 form adds each run in 32 bits and works
// in whole groups of four columns: the terms and totals hold count rounded up
// to four; ColumnTotalsPortable (all n terms) is its plain-code twin.
void ColumnTotals(const uint32_t* const* terms, const int32_t* runEnd, int32_t runs, int32_t count, uint64_t* totals);
void ColumnTotalsPortable(const uint32_t* const* terms, int32_t n, int32_t count, uint64_t* totals);

// The sharpened samples of count columns under the full range (weight 1,
// no sample gated out) from the neighbourhoods' totals and the centre
// samples. The SSE2 form (the MMX path with a reciprocal) works in whole
// groups of four columns: centre, totals and out hold count rounded up to
// four; SharpenFullRangePortable is its plain-code twin.
void SharpenFullRange(const Params& p, const uint64_t* totals, const uint16_t* centre, int32_t count, int32_t* out);
void SharpenFullRangePortable(const Params& p, const uint64_t* totals, const uint16_t* centre, int32_t count,
                              int32_t* out);

// Row stride of the weight table, in entries.
inline int32_t KernelStride(int32_t reach) { return ((2 * reach + 1 + 6) & ~3) + 4; }

using Kernel = IVorlatError* (*)(const Params&, IVorlatTile*, const RECT&, const IVorlatDataSource*);
IVorlatError* SharpenGrey8(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* SharpenGrey16(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* SharpenRGB24(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* SharpenRGB48(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* Sharpen4x8(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* SharpenFirstHue48(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
IVorlatError* SharpenFirst48(const Params& p, IVorlatTile* tile, const RECT& rect, const IVorlatDataSource* source);
// The kernel for a colour space, or null.
Kernel KernelFor(int32_t colorSpace);

} // namespace unsharp
