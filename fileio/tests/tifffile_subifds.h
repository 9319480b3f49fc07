// TIFF files whose IFD 0 is a reduced image and whose SubIFDs hold the
// full-size image and reduced ones, as tifffile (Debian's python3-tifffile)
// writes them: made by running its script, for the file library's peer
// tests and the folder batch's.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "port/tests/peer_tool.h"

namespace tiff_test {

// The full size of tifffile's files; IFD 0 is 100 x 63.
constexpr int kTifffileWidth = 400;
constexpr int kTifffileHeight = 250;

// Writes to `path` a file of `bits` (8 or 16) RGB samples in the byte order
// given, whose SubIFDs are `levels`: comma-separated
// "subfiletype:divisor:kind", where subfiletype is NewSubfileType's value,
// or "o" and the older SubfileType's value with no NewSubfileType, and kind
// is rgb, cfa (16-bit whatever `bits`), float (32-bit floating point),
// int16 (signed), rgba (an unassociated alpha), mask1 (a 1-bit
// transparency mask), mask8 (8-bit grey) or depth (16-bit grey); "+icc"
// after the kind gives the level the profile in the file `profile`. IFD 0
// carries the one in `headProfile` when it is named. The levels may begin
// with IFD 0's own "ifd0:subfiletype:divisor" where it is not the reduced
// 100 x 63 one. The levels
// "plain[:kind]" make instead a file of the full-size image alone, in IFD 0,
// with the pixels a full-size level of that kind (rgb when none is named)
// has in any slot. The script is written to `script` first. A failure when
// tifffile did not make the file.
inline ::testing::AssertionResult MakeTifffileSubIfds(const std::string& script, const std::string& path, bool big, int bits,
                                const std::string& levels, const std::string& profile = "",
                                const std::string& headProfile = "")
{
    {
        std::ofstream out(script, std::ios::trunc);
        out << R"(import sys, numpy, tifffile
path, order, bits, layout, profile, head = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6]
W, H = 400, 250
kind = numpy.uint8 if bits == 8 else numpy.uint16
def rgb(w, h, seed):
    y, x = numpy.mgrid[0:h, 0:w]
    a = numpy.stack([(x * 7 + seed) % 200, (y * 5 + seed) % 200, (x + y + 3 * seed) % 200], -1) + 20
    return (a * (1 if bits == 8 else 257)).astype(kind)
def cfa(w, h):
    y, x = numpy.mgrid[0:h, 0:w]
    return (600 + (x * 37 + y * 11) % 2400).astype(numpy.uint16)
def icc(name):
    data = open(name, 'rb').read()
    return [(34675, 7, len(data), data)]
def level(t, w, h, seed, what, old=0, **marks):
    extra = (icc(profile) if what.endswith('+icc') else []) + ([(255, 'H', 1, old)] if old else [])
    what = what.replace('+icc', '')
    y, x = numpy.mgrid[0:h, 0:w]
    if what == 'cfa':
        t.write(cfa(w, h), photometric='cfa', **marks,
                extratags=extra + [(33421, 'H', 2, (2, 2)), (33422, 'B', 4, (0, 1, 1, 2))])
    elif what == 'float':
        t.write(rgb(w, h, seed).astype(numpy.float32) / (255 if bits == 8 else 65535), photometric='rgb',
                extratags=extra, **marks)
    elif what == 'int16':
        t.write((rgb(w, h, seed) // (1 if bits == 8 else 2)).astype(numpy.int16), photometric='rgb',
                extratags=extra, **marks)
    elif what == 'rgba':
        alpha = numpy.full((h, w, 1), 200 * (1 if bits == 8 else 257), kind)
        t.write(numpy.concatenate([rgb(w, h, seed), alpha], -1), photometric='rgb', extrasamples=('unassalpha',),
                extratags=extra, **marks)
    elif what == 'mask1':
        t.write((x + y) % 3 == 0, photometric='mask', extratags=extra, **marks)
    elif what == 'mask8':
        # tifffile marks only a 1-bit image as a mask: the entry is given as it stands.
        extra += [(254, 'I', 1, marks.pop('subfiletype', 4))]
        t.write(((x + y) % 256).astype(numpy.uint8), photometric='minisblack', extratags=extra, **marks)
    elif what == 'depth':
        t.write((x * 100 + y).astype(numpy.uint16), photometric='minisblack', extratags=extra, **marks)
    else:
        t.write(rgb(w, h, seed), photometric='rgb', extratags=extra, **marks)
with tifffile.TiffWriter(path, byteorder=order) as t:
    if layout.startswith('plain'):
        level(t, W, H, 1, (layout.split(':') + ['rgb'])[1])
        sys.exit(0)
    levels = [item.split(':') for item in layout.split(',')]
    if levels[0][0] == 'ifd0':
        # IFD 0 of its own subfiletype and size.
        _, subfiletype, divisor = levels.pop(0)
        t.write(rgb(W // int(divisor), H // int(divisor), 0), subfiletype=int(subfiletype), subifds=len(levels),
                photometric='rgb', extratags=icc(head) if head else [])
    else:
        t.write(rgb(100, 63, 0), subfiletype=1, subifds=len(levels), photometric='rgb',
                extratags=icc(head) if head else [])
    for subfiletype, divisor, what in levels:
        w, h = W // int(divisor), H // int(divisor)
        if subfiletype.startswith('o'):
            # SubfileType alone: tifffile writes no NewSubfileType of 0.
            level(t, w, h, int(divisor), what, old=int(subfiletype[1:]))
        else:
            level(t, w, h, int(divisor), what, subfiletype=int(subfiletype))
)";
        if (!out.flush())
            return ::testing::AssertionFailure() << "cannot write " << script;
    }
    // Debian's interpreter, which has the package, whatever python3 the PATH finds first.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "' '" + (big ? ">" : "<") + "' " +
                                std::to_string(bits) + " '" + levels + "' '" + profile + "' '" + headProfile + "'";
    return peer_test::RunPeer(command, {path});
}

}  // namespace tiff_test
