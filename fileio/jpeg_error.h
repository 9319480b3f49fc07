// Source-file ids and error values of the JPEG reader, decoder, encoder and
// writer (the library-wide ones are in quarnite_error.h).
#pragma once

#include <cstdint>

#include "fileio/quarnite_error.h"

namespace quarnite {

constexpr int32_t kSrcJpegEncoder = 231;
constexpr int32_t kSrcJpegBandFetch = 234;

enum JpegErrorValue : int32_t {
    kErrJpegMarker = 1302,          // a marker the reader does not accept
    kErrJpegSegment = 1303,         // an application segment shorter than its length or inconsistent
    kErrJpegComment = 1304,
    kErrJpegNoScan = 1306,          // EOI before any scan
    kErrJpegRestartSegment = 1307,
    kErrJpegQuantSegment = 1308,
    kErrJpegQuantCount = 1309,
    kErrJpegQuantPrecision = 1310,
    kErrJpegHuffmanSegment = 1311,  // also a table that cannot be decoded from
    kErrJpegHuffmanCount = 1312,
    kErrJpegFrameHeader = 1313,     // also a second frame header, or a size of 0
    kErrJpegPrecision = 1314,
    kErrJpegComponents = 1315,
    kErrJpegScanHeader = 1316,      // also a length that runs into the coded data
    kErrJpegScanOrder = 1317,
    kErrJpegScan = 1318,            // component count, spectral range or sampling not supported
    kErrJpegScanComponent = 1319,
    kErrJpegNoQuantTable = 1320,
    kErrJpegNoHuffmanTable = 1321,
    kErrJpegRestartMarker = 1322,
    kErrJpegBlockTooLarge = 1324,   // a segment whose length would not fit 16 bits
    kErrJpegScanRepeated = 1325,    // a component named twice, in one scan or in two
    kErrJpegScanMissing = 1326,     // EOI before every component of the frame had its scan
    // Damaged coded data (CJpegDecoder::Damage tells which scan); 1322 is a
    // restart marker missing, 1316 also a scan header longer than its fields.
    kErrJpegBadCode = 1327,         // a code that its table does not hold
    kErrJpegRestartOrder = 1328,    // restart markers numbered out of order
    kErrJpegRestartUnexpected = 1329,  // restart markers where no interval expects them
    kErrJpegDataShort = 1330,       // a scan's data ends before its last row
    kErrJpegDataLong = 1331,        // a scan's data runs on past its last row
    kErrJpegMarkerInData = 1332,    // a marker that cannot stand there within or after a scan's data
};

} // namespace quarnite
