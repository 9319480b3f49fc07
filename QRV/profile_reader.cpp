/*
 * Parses an ICC profile held in the caller's memory block. Parse reads the header fields in file
 * order, then the tag directory that follows byte 128, checking each entry's offset plus size
 * against the block length. The Read methods first call FindTag, which leaves the matching
 * directory index in lastIndex_, then read that entry, check the type signature at the tag's
 * offset and decode its big-endian values. ReadLut only records offsets into the block, and
 * CopyLutCurve and CopyLutTable16 copy values from them later, so the block must stay valid for
 * the reader's lifetime and Parse must succeed before any other call.
 */
#include "QRV/profile_reader.h"

#include "QRV/numeric.h"
#include "QRV/parametric_curve.h"

namespace qrv {

namespace {

constexpr uint32_t kSigAcsp = Sig("acsp");
constexpr uint32_t kTypeXYZ = Sig("XYZ ");
constexpr uint32_t kTypeCurv = Sig("curv");
constexpr uint32_t kTypePara = Sig("para");
constexpr uint32_t kTypeMft1 = Sig("mft1");
constexpr uint32_t kTypeMft2 = Sig("mft2");

// Reinterprets the 32 bits as signed and divides by 2^16, so 0x00018000 gives 1.5 and 0xFFFF0000
// gives -1.0.
double S15Fixed16(uint32_t v)
{
    return static_cast<int32_t>(v) / 65536.0;
}

}  // namespace

// A null block is given length 0, so Parse refuses it at its first check instead of reading
// through the pointer.
ProfileReader::ProfileReader(const uint8_t* block, uint32_t length)
    : block_(block), length_(block ? length : 0), directory_(MakeCountedBuffer())
{
}

ProfileReader::~ProfileReader()
{
    CbFree(directory_);
}

// Assembles four bytes most significant first; it does no range check of its own.
uint32_t ProfileReader::U32(uint64_t at) const
{
    const uint8_t* p = block_ + at;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t ProfileReader::U16(uint64_t at) const
{
    return static_cast<uint32_t>(block_[at]) << 8 | block_[at + 1];
}

int ProfileReader::Parse()
{
    // 128 header bytes plus the 4-byte tag count must be present before any field is read.
    if (length_ < 132)
        return 9;
    cursor_ = 0;
    // next32 reads at cursor_ and advances it, so the assignments below must stay in header order.
    auto next32 = [&] {
        uint32_t v = U32(cursor_);
        cursor_ += 4;
        return v;
    };
    profileSize_ = next32();
    cmm_ = next32();
    version_ = next32();
    deviceClass_ = next32();
    dataSpace_ = next32();
    pcs_ = next32();
    // Six 16-bit date-time fields fill bytes 24 to 35, which puts the signature read next at byte
    // 36.
    for (uint16_t& d : dateTime_) {
        d = static_cast<uint16_t>(U16(cursor_));
        cursor_ += 2;
    }
    signature_ = next32();
    platform_ = next32();
    flags_ = next32();
    manufacturer_ = next32();
    model_ = next32();
    attributes_[0] = next32();
    attributes_[1] = next32();
    intent_ = next32();
    for (double& w : illuminant_)
        w = S15Fixed16(next32());
    creator_ = next32();
    // Of the header fields, only the PCS and the 'acsp' signature are checked; the others are
    // stored as read.
    if (!IsPcsSpace(pcs_) || signature_ != kSigAcsp)
        return 9;

    const uint64_t count = U32(128);
    // count is 64-bit, so 12 * count cannot wrap: a count of 0xFFFFFFFF puts the directory's end
    // near 51.5 GB, and that block is refused.
    if (132 + 12 * count > length_)
        return 9;
    if (CbSetLength(directory_, count, sizeof(TagEntry), 1) != 0)
        return 2;
    TagEntry* entries = CbAs<TagEntry>(directory_);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = 132 + 12 * i;
        TagEntry& e = entries[i];
        e.signature = U32(at);
        e.offset = U32(at + 4);
        e.size = U32(at + 8);
        // Each tag needs at least 8 bytes for its type signature and reserved field. Its end is
        // summed in 64 bits, so offset 0xFFFFFFF0 with size 0x20 is refused rather than wrapping
        // to a small value.
        if (e.size < 8 || static_cast<uint64_t>(e.offset) + e.size > length_)
            return 9;
    }
    // Clears the lookup cache so no index from an earlier directory is trusted after a new parse.
    lastFound_ = false;
    return 0;
}

// A repeated lookup of the same signature reuses the cached index; otherwise the scan runs from
// the last entry down, so a duplicated signature resolves to the later entry. The result is passed
// only through lastIndex_.
int ProfileReader::FindTag(uint32_t signature)
{
    const TagEntry* entries = CbAs<TagEntry>(directory_);
    if (lastFound_ && lastIndex_ < directory_.length && entries[lastIndex_].signature == signature)
        return 0;
    for (uint32_t i = directory_.length; i-- > 0;) {
        if (entries[i].signature == signature) {
            lastIndex_ = i;
            lastFound_ = true;
            return 0;
        }
    }
    return 10;
}

int ProfileReader::ReadXYZ(uint32_t signature, CountedBuffer& triples)
{
    int r = FindTag(signature);
    if (r != 0)
        return r;
    const TagEntry& e = CbAs<TagEntry>(directory_)[lastIndex_];
    if (U32(e.offset) != kTypeXYZ)
        return 9;
    // Triples of 12 bytes follow the 8-byte type header, and a partial trailing triple is dropped:
    // a size of 28 gives (28 - 8) / 12 = 1.
    const uint64_t count = (e.size - 8) / 12;
    // Too short for one triple: there is no colour to take.
    if (count == 0)
        return 9;
    if (CbSetLength(triples, count * 3, sizeof(int32_t), 1) != 0)
        return 2;
    int32_t* v = CbAs<int32_t>(triples);
    for (uint64_t i = 0; i < count * 3; ++i)
        v[i] = static_cast<int32_t>(U32(e.offset + 8 + 4 * i));
    return 0;
}

int ProfileReader::ReadCurve(uint32_t signature, Curve& curve)
{
    int r = FindTag(signature);
    if (r != 0)
        return r;
    const TagEntry& e = CbAs<TagEntry>(directory_)[lastIndex_];
    // A 'para' tag is handled by ReadParametricCurve, which is passed the tag's own offset and
    // size.
    if (U32(e.offset) == kTypePara)
        return ReadParametricCurve(e.offset, e.size, curve);
    if (U32(e.offset) != kTypeCurv || e.size < 12)
        return 9;
    // n is 64-bit, so n * 2 + 12 cannot wrap for any stored count.
    const uint64_t n = U32(e.offset + 8);
    if (n * 2 + 12 > e.size)
        return 9;
    // A count of 0 means identity, and 1 means a single u8Fixed8 gamma (0x0233 = 563 / 256, about
    // 2.2); larger counts are tables of n entries.
    if (n == 0) {
        curve.kind = Curve::Identity;
    } else if (n == 1) {
        curve.kind = Curve::Gamma;
        curve.gamma256 = U16(e.offset + 12);
    } else {
        curve.kind = Curve::Table;
        if (CbSetLength(curve.entries, n, sizeof(uint16_t), 1) != 0)
            return 2;
        uint16_t* v = CbAs<uint16_t>(curve.entries);
        for (uint64_t i = 0; i < n; ++i)
            v[i] = static_cast<uint16_t>(U16(e.offset + 12 + 2 * i));
    }
    return 0;
}

int ProfileReader::ReadParametricCurve(uint64_t at, uint32_t size, Curve& curve)
{
    // Type signature, reserved, function type (16 bits), reserved (16 bits).
    if (size < 12)
        return 9;
    const uint32_t type = U16(at + 8);
    // The function type selects how many parameters follow the 12-byte head, and a type with k
    // parameters needs 12 + 4k bytes.
    if (type >= kParametricTypes || 12 + 4ull * kParametricParameters[type] > size)
        return 9;
    // Parameters the type does not use stay zero.
    double p[7] = {};
    for (uint32_t k = 0; k < kParametricParameters[type]; ++k)
        p[k] = S15Fixed16(U32(at + 12 + 4 * k));
    // Sampled into a table: every later stage (the input tables, the
    // inverted output curve, the grid nodes) reads a curve as one.
    curve.kind = Curve::Table;
    if (CbSetLength(curve.entries, kParametricSamples, sizeof(uint16_t), 1) != 0)
        return 2;
    uint16_t* v = CbAs<uint16_t>(curve.entries);
    for (uint32_t i = 0; i < kParametricSamples; ++i) {
        // Sample i is taken at x = i / 4095, so the first sample is at 0 and the last at exactly
        // 1.0.
        const double y = EvaluateParametricCurve(type, p, i / double(kParametricSamples - 1));
        // Clamped to [0, 1], then scaled and rounded: y = 0.5 gives 32767.5 + 0.5 = 32768. A NaN
        // fails both comparisons and maps to 0.
        v[i] = TruncSat<uint16_t>((y > 1.0 ? 1.0 : y > 0.0 ? y : 0.0) * 65535.0 + 0.5);
    }
    return 0;
}

int ProfileReader::ReadLut(uint32_t signature, LutTag& lut)
{
    int r = FindTag(signature);
    if (r != 0)
        return r;
    const TagEntry& e = CbAs<TagEntry>(directory_)[lastIndex_];
    const uint32_t type = U32(e.offset);
    if (type != kTypeMft1 && type != kTypeMft2)
        return 9;
    lut.eightBit = type == kTypeMft1;
    // An 'mft1' head is 48 bytes; 'mft2' adds two 16-bit entry counts at bytes 48 and 50.
    const uint64_t head = lut.eightBit ? 48 : 52;
    if (e.size < head)
        return 9;
    const uint64_t at = e.offset;
    lut.inputs = block_[at + 8];
    lut.outputs = block_[at + 9];
    lut.grid = block_[at + 10];
    // A grid of one point has no cell to interpolate in, and a side holds
    // at most four curves each way.
    if (lut.grid < 2 || lut.inputs > 4 || lut.outputs > 4)
        return 9;
    for (int i = 0; i < 9; ++i)
        lut.matrix[i] = S15Fixed16(U32(at + 12 + 4 * i));
    // nodes is grid^inputs, and inputs is at most 4 here, so the product fits. Grid 17 with 3
    // inputs and 3 outputs gives 4913 * 3 = 14739 table values.
    uint64_t nodes = 1;
    for (uint32_t k = 0; k < lut.inputs; ++k)
        nodes *= lut.grid;
    lut.tableValues = nodes * lut.outputs;
    uint64_t bytes;
    if (lut.eightBit) {
        lut.inEntries = lut.outEntries = 256;
        // Each input and output curve holds 256 one-byte entries, and each table value is one
        // byte.
        bytes = (lut.inputs + lut.outputs) * 256ull + lut.tableValues;
    } else {
        lut.inEntries = U16(at + 48);
        lut.outEntries = U16(at + 50);
        // Curves are read between neighbouring entries: fewer than two leave
        // nothing to read between.
        if (lut.inEntries < 2 || lut.outEntries < 2)
            return 9;
        // With 3 input curves of 256 entries, 14739 values and 3 output curves of 4096 entries,
        // this gives 2 * (768 + 14739 + 12288) = 55590 bytes.
        bytes = 2 * (static_cast<uint64_t>(lut.inputs) * lut.inEntries + lut.tableValues +
                     static_cast<uint64_t>(lut.outputs) * lut.outEntries);
    }
    // e.size >= head was checked above, so this subtraction cannot wrap.
    if (bytes > e.size - head)
        return 9;
    const uint64_t valueBytes = lut.eightBit ? 1 : 2;
    // The input curves come first, then the table, then the output curves; all three offsets are
    // into the block.
    lut.inCurvesAt = at + head;
    lut.tableAt = lut.inCurvesAt + valueBytes * lut.inputs * lut.inEntries;
    lut.outCurvesAt = lut.tableAt + valueBytes * lut.tableValues;
    return 0;
}

int ProfileReader::CopyLutCurve(const LutTag& lut, bool output, uint32_t channel, CountedBuffer& values) const
{
    const uint32_t n = output ? lut.outEntries : lut.inEntries;
    // A side's curves are stored one after another, so channel c starts c * n entries in. Bytes of
    // 'mft1' are widened without scaling.
    const uint64_t at = (output ? lut.outCurvesAt : lut.inCurvesAt) + (lut.eightBit ? 1ull : 2ull) * channel * n;
    if (CbSetLength(values, n, sizeof(uint16_t), 1) != 0)
        return 2;
    uint16_t* v = CbAs<uint16_t>(values);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = static_cast<uint16_t>(lut.eightBit ? block_[at + i] : U16(at + 2ull * i));
    return 0;
}

int ProfileReader::CopyLutTable16(const LutTag& lut, CountedBuffer& values) const
{
    if (CbSetLength(values, lut.tableValues, sizeof(uint16_t), 1) != 0)
        return 2;
    uint16_t* v = CbAs<uint16_t>(values);
    // Reads two bytes per value, which matches the 'mft2' layout.
    for (uint64_t i = 0; i < lut.tableValues; ++i)
        v[i] = static_cast<uint16_t>(U16(lut.tableAt + 2 * i));
    return 0;
}

}  // namespace qrv
