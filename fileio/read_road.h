// How a reader's rows that lie together in a file reach its image.
#pragma once

#include <cstdint>

class IVorlatStream;

namespace quarnite {

// Rows that lie together in a file reach a reader's image by one of two
// roads: read into the reader's band (the system copies them there), or
// copied straight out of the file stream's mapped view (the system makes each
// page of the view at its first touch). Which costs less depends on the
// machine, by an order of magnitude either way: a virtual machine may take an
// exit for every page it makes. So a process measures it once, in the first
// load of two bands or more, and takes the cheaper road from then on.
enum class ReadRoad { kMeasure, kRead, kMap };
ReadRoad ProcessReadRoad();
// Tests choose a road, or kMeasure to measure again.
void SetProcessReadRoad(ReadRoad road);

// One load's part in the measurement: after a first band read (which warms
// what both roads share), the next one read, timed, then a few of its pages
// touched in the mapped view, timed. Besides the copy into the image, the
// read road costs the system's copy, the mapped one the making of the pages.
class ReadRoadProbe {
public:
    // Whether this load still measures.
    bool Measuring() const;
    // After a band of `bytes` at `at` was read in `nanoseconds` of
    // ThreadClockNanoseconds.
    void Read(IVorlatStream* stream, uint32_t at, uint32_t bytes, int64_t nanoseconds);

private:
    int bands_ = 0;
    bool done_ = false;
};

} // namespace quarnite
