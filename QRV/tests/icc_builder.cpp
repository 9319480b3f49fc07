/*
 * Builds the ICC profiles the tests use by chaining IccBuilder calls, one tag per call. Each
 * function returns the builder itself, not the finished bytes, so a test can still add or change
 * tags before building. SetTagEntry works on a profile already built: it points one directory
 * entry at any offset and size.
 */
#include "QRV/tests/icc_builder.h"

#include <algorithm>

namespace qrvtest {

// Entry i of the tag directory starts at byte 132 + 12i, after the 128-byte header and the 4-byte
// tag count. Its signature at +0 is left as it is. For index 2, the offset goes at byte 160 and
// the size at byte 164.
void SetTagEntry(std::vector<uint8_t>& profile, int index, uint32_t offset, uint32_t size)
{
    PutU32(profile, 132 + 12 * index + 4, offset);
    PutU32(profile, 132 + 12 * index + 8, size);
}

IccBuilder RgbMatrixProfile(uint16_t gamma)
{
    IccBuilder b("RGB ", "XYZ ");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249)
        .CurveGamma("rTRC", gamma)
        .CurveGamma("gTRC", gamma)
        .CurveGamma("bTRC", gamma)
        .XYZ("rXYZ", 0.6097, 0.3111, 0.0195)
        .XYZ("gXYZ", 0.2053, 0.6257, 0.0609)
        .XYZ("bXYZ", 0.1492, 0.0632, 0.7446);
    return b;
}

IccBuilder RgbMatrixProfileIdentityCurves()
{
    IccBuilder b("RGB ", "XYZ ");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249)
        .CurveIdentity("rTRC")
        .CurveIdentity("gTRC")
        .CurveIdentity("bTRC")
        .XYZ("rXYZ", 0.6097, 0.3111, 0.0195)
        .XYZ("gXYZ", 0.2053, 0.6257, 0.0609)
        .XYZ("bXYZ", 0.1492, 0.0632, 0.7446);
    return b;
}

IccBuilder ParametricRgbProfile(uint32_t version)
{
    // Function type 0, one s15Fixed16 parameter: the gamma.
    const std::vector<uint8_t> gamma22 = {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x33, 0x33};
    IccBuilder b("RGB ", "XYZ ");
    b.Version(version).XYZ("wtpt", 0.9642, 1.0, 0.8249);
    // The same 'para' bytes serve all three channels, so the three curves are identical.
    for (const char* trc : {"rTRC", "gTRC", "bTRC"})
        b.Raw(trc, gamma22);
    b.XYZ("rXYZ", 0.4361, 0.2225, 0.0139).XYZ("gXYZ", 0.3851, 0.7169, 0.0971).XYZ("bXYZ", 0.1431, 0.0606, 0.7139);
    return b;
}

IccBuilder Version4TableProfile()
{
    // Type, reserved, 3 in, 3 out, padding, five offsets (none set): a table
    // type the engine does not read, whatever it holds.
    std::vector<uint8_t> ab(32, 0), ba(32, 0);
    const char* types[2] = {"mAB ", "mBA "};
    std::vector<uint8_t>* tags[2] = {&ab, &ba};
    for (int i = 0; i < 2; ++i) {
        // The type signature fills the first four bytes. Bytes 8 and 9 take the counts of 3 inputs
        // and 3 outputs; the rest stays zero.
        std::copy(types[i], types[i] + 4, tags[i]->begin());
        (*tags[i])[8] = (*tags[i])[9] = 3;
    }
    IccBuilder b("RGB ", "Lab ");
    b.Version(0x04300000).XYZ("wtpt", 0.9642, 1.0, 0.8249).Raw("A2B0", ab).Raw("B2A0", ba);
    return b;
}

IccBuilder GreyProfile(uint16_t gamma, const char* pcs)
{
    IccBuilder b("GRAY", pcs);
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249).CurveGamma("kTRC", gamma);
    return b;
}

}  // namespace qrvtest
