// IFD 0, the next IFD and the sub-IFDs of a TIFF structure: image-structure
// entries into and out of a TiffImageRecord, descriptive tags into and out of
// the tag store, and the pointers to the Exif and GPS directories.
#pragma once

#include <cstdint>
#include <vector>

#include "fileio/tiff/ifd_codec.h"
#include "fileio/tiff/tiff_image_record.h"

namespace quarnite {

class MainIfdCodec : public IfdCodec {
public:
    // ---- Reading
    // Which IFD of the file is read. The colour profile entry of the main
    // image's own IFD (IFD 0, or the SubIFD that holds it behind a reduced
    // IFD 0) is the one its pixels are read through; another IFD's (a
    // reduced image, a further page) describes only that IFD's pixels and is
    // passed over.
    enum class Role { kMain, kOther };

    // Reads the IFD at `offset` (0: nothing) into the record; tags unknown to
    // the store go to `group`.
    IVorlatError* ReadIfd(uint32_t offset, TiffImageRecord* record, uint32_t group, Role role = Role::kMain);

    // What the IFD at `offset` says of its image, read without a record or
    // the store: its use as NewSubfileType's bits (254; where it is absent,
    // the older SubfileType's 2 as reduced and 3 as a page; 0 when neither
    // tells), the photometric (-1 when absent), the size (0 when absent) and
    // the offset of the next IFD. The codec's other fields are left as they
    // are.
    struct ImageKind {
        uint32_t subfileType = 0;
        int32_t photometric = -1;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t next = 0;
    };
    IVorlatError* PeekIfd(uint32_t offset, ImageKind* kind);

    uint32_t exifOffset = 0;
    uint32_t gpsOffset = 0;
    uint32_t nextIfdOffset = 0;
    // The SubIFDs (330) of the IFD read last: the offsets read, at most
    // kMaxSubIfds, and the count its entry declares, more than were read
    // when the values run past the file's end or beyond the bound.
    static constexpr uint32_t kMaxSubIfds = 64;
    std::vector<uint32_t> subIfdOffsets;
    uint32_t subIfdsDeclared = 0;

    // ---- Writing
    // Writes IFD `index` (0 main image, 1 thumbnail) at the stream position.
    IVorlatError* WriteIfd(int index, uint32_t group, TiffImageRecord* record);

    uint32_t format = 0;            // FileFormatCode of the file being written
    uint32_t exifPointerPosition = 0;
    uint32_t gpsPointerPosition = 0;
    uint32_t subIfdPositions[2] = {};
    uint32_t linkPosition = 0;      // next-IFD field of the IFD written last
    // Set while an IFD's image data is copied from the file read (an update):
    // its tags of sample layout and colour transform still describe that data,
    // where they would contradict data written anew.
    bool mainDataAsStored = false;
    bool thumbnailDataAsStored = false;

private:
    IVorlatError* ReadCfaPattern(const IfdEntry& entry, TiffImageRecord* record);
    IVorlatError* ReadStripTable(const IfdEntry& entry, std::vector<uint32_t>* table, uint32_t* count);
};

// The pipeline colour-space code of a record's pixels, or an error value for
// layouts that cannot be loaded.
IVorlatError* DerivePixelType(TiffImageRecord* record);

} // namespace quarnite
