// TIFF files whose IFD 0 is a reduced image and whose SubIFDs hold the
// full-size image and reduced ones, as tifffile (Debian's python3-tifffile)
// writes them: made by running its script, for the file library's peer
// tests and the folder batch's.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace tiff_test {

// The full size of tifffile's files; IFD 0 is 100 x 63.
constexpr int kTifffileWidth = 400;
constexpr int kTifffileHeight = 250;

// Writes to `path` a file of `bits` (8 or 16) RGB samples in the byte order
// given, whose SubIFDs are `levels`: comma-separated
// "subfiletype:divisor:rgb|cfa" (a CFA level is 16-bit whatever `bits`),
// after IFD 0's own "ifd0:subfiletype:divisor" where it is not the reduced
// 100 x 63 one.
// The levels "plain" make instead a file of the full-size image alone, in
// IFD 0, with the pixels a full-size RGB level has in any slot. The script
// is written to `script` first. True when tifffile made the file.
inline bool MakeTifffileSubIfds(const std::string& script, const std::string& path, bool big, int bits,
                                const std::string& levels)
{
    {
        std::ofstream out(script, std::ios::trunc);
        out << R"(import sys, numpy, tifffile
path, order, bits, spec = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
W, H = 400, 250
kind = numpy.uint8 if bits == 8 else numpy.uint16
def rgb(w, h, seed):
    y, x = numpy.mgrid[0:h, 0:w]
    a = numpy.stack([(x * 7 + seed) % 200, (y * 5 + seed) % 200, (x + y + 3 * seed) % 200], -1) + 20
    return (a * (1 if bits == 8 else 257)).astype(kind)
def cfa(w, h):
    y, x = numpy.mgrid[0:h, 0:w]
    return (600 + (x * 37 + y * 11) % 2400).astype(numpy.uint16)
with tifffile.TiffWriter(path, byteorder=order) as t:
    if spec == 'plain':
        t.write(rgb(W, H, 1), photometric='rgb')
        sys.exit(0)
    levels = [level.split(':') for level in spec.split(',')]
    if levels[0][0] == 'ifd0':
        # IFD 0 of its own subfiletype and size.
        _, subfiletype, divisor = levels.pop(0)
        t.write(rgb(W // int(divisor), H // int(divisor), 0), subfiletype=int(subfiletype), subifds=len(levels),
                photometric='rgb')
    else:
        t.write(rgb(100, 63, 0), subfiletype=1, subifds=len(levels), photometric='rgb')
    for subfiletype, divisor, photometric in levels:
        w, h = W // int(divisor), H // int(divisor)
        if photometric == 'cfa':
            t.write(cfa(w, h), subfiletype=int(subfiletype), photometric='cfa',
                    extratags=[(33421, 'H', 2, (2, 2)), (33422, 'B', 4, (0, 1, 1, 2))])
        else:
            t.write(rgb(w, h, int(divisor)), subfiletype=int(subfiletype), photometric='rgb')
)";
        if (!out.flush())
            return false;
    }
    // Debian's interpreter, which has the package, whatever python3 the PATH finds first.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' '" + (big ? ">" : "<") + "' " +
                                std::to_string(bits) + " '" + levels + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace tiff_test
