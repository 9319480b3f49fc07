/*
 * Builds ICC profile blocks in memory. IccBuilder collects tag bodies in order, each encoded
 * big-endian behind an 8-byte type head. Build then writes a 128-byte header, the tag count, a
 * 12-byte directory entry per tag, and the tag data, with each body padded to a 4-byte boundary.
 * Alias entries share the offset and size of an earlier tag. The free functions assemble ready
 * profiles from these pieces: Lab and Lch lookup profiles, two RGB matrix profiles that differ
 * only in their primaries, and lookup profiles with a chosen channel count.
 */
#include "QRV/tools/icc_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qrvtool {

uint32_t Sig(const char* s)
{
    // Exactly four bytes are read, so signatures such as "RGB " need their trailing space. Each
    // char is cast to uint8_t first, so bytes above 127 do not sign-extend into the higher bytes.
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

namespace {

void Add32(std::vector<uint8_t>& b, uint32_t v)
{
    // Writes the most significant byte first.
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

void Add16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void AddS15(std::vector<uint8_t>& b, double v)
{
    // s15Fixed16: 1.0 becomes 0x00010000, and the cast through int32_t turns -1.0 into 0xFFFF0000.
    Add32(b, uint32_t(int32_t(std::lround(v * 65536.0))));
}

std::vector<uint8_t> TypeHead(const char* type)
{
    // Every typed body starts with its type signature followed by 4 reserved zero bytes.
    std::vector<uint8_t> b;
    Add32(b, Sig(type));
    Add32(b, 0);
    return b;
}

}  // namespace

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Overwrites bytes already present; b must already hold at + 4 bytes.
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

IccBuilder::IccBuilder(const char* dataSpace, const char* pcs, const char* deviceClass)
    : dataSpace_(Sig(dataSpace)), pcs_(Sig(pcs)), class_(Sig(deviceClass))
{
}

IccBuilder& IccBuilder::Illuminant(double x, double y, double z)
{
    illuminant_[0] = x;
    illuminant_[1] = y;
    illuminant_[2] = z;
    return *this;
}

IccBuilder& IccBuilder::Version(uint32_t version)
{
    version_ = version;
    return *this;
}

IccBuilder& IccBuilder::Raw(const char* sig, std::vector<uint8_t> body)
{
    // Tags are never merged, so a second tag with the same signature follows the first in the
    // directory.
    tags_.push_back({Sig(sig), std::move(body)});
    return *this;
}

IccBuilder& IccBuilder::XYZ(const char* sig, double x, double y, double z)
{
    std::vector<uint8_t> b = TypeHead("XYZ ");
    AddS15(b, x);
    AddS15(b, y);
    AddS15(b, z);
    return Raw(sig, b);
}

IccBuilder& IccBuilder::CurveIdentity(const char* sig)
{
    std::vector<uint8_t> b = TypeHead("curv");
    // A count of 0 with no entries marks the identity curve.
    Add32(b, 0);
    return Raw(sig, b);
}

IccBuilder& IccBuilder::CurveGamma(const char* sig, uint16_t u8Fixed8)
{
    std::vector<uint8_t> b = TypeHead("curv");
    // A count of 1 means the single entry is a u8Fixed8 gamma: 0x0233 = 563 stands for 2.19921875.
    Add32(b, 1);
    Add16(b, u8Fixed8);
    return Raw(sig, b);
}

IccBuilder& IccBuilder::CurveTable(const char* sig, const std::vector<uint16_t>& entries)
{
    std::vector<uint8_t> b = TypeHead("curv");
    Add32(b, uint32_t(entries.size()));
    for (uint16_t e : entries)
        Add16(b, e);
    return Raw(sig, b);
}

IccBuilder& IccBuilder::Description(const char* text)
{
    std::vector<uint8_t> b = TypeHead("desc");
    // The length counts the terminating NUL, which is copied along with the text.
    const size_t length = std::strlen(text) + 1;
    Add32(b, uint32_t(length));
    b.insert(b.end(), text, text + length);
    // Unicode language and count, Script Code code, count and its 67 bytes.
    b.resize(b.size() + 4 + 4 + 2 + 1 + 67, 0);
    return Raw("desc", b);
}

IccBuilder& IccBuilder::Alias(const char* sig, const char* of)
{
    // The alias points at the first non-alias tag with signature `of`. It is added with an empty
    // body; if no such tag exists yet, nothing is added, so the target must be added first.
    for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].sig == Sig(of) && tags_[i].aliasOf < 0) {
            tags_.push_back({Sig(sig), {}, int(i)});
            break;
        }
    return *this;
}

IccBuilder& IccBuilder::Mft2(const char* sig, int inputs, int outputs, int grid, const std::vector<uint16_t>& inCurves,
                             int inEntries, const std::vector<uint16_t>& table, const std::vector<uint16_t>& outCurves,
                             int outEntries, const std::array<double, 9>& matrix)
{
    // The head is: input, output and grid counts, one pad byte, nine s15Fixed16 matrix values,
    // then the two 16-bit entry counts. The curve and table vectors are written as given, without
    // checking them against those counts.
    std::vector<uint8_t> b = TypeHead("mft2");
    b.push_back(uint8_t(inputs));
    b.push_back(uint8_t(outputs));
    b.push_back(uint8_t(grid));
    b.push_back(0);
    for (double m : matrix)
        AddS15(b, m);
    Add16(b, uint16_t(inEntries));
    Add16(b, uint16_t(outEntries));
    for (uint16_t v : inCurves)
        Add16(b, v);
    for (uint16_t v : table)
        Add16(b, v);
    for (uint16_t v : outCurves)
        Add16(b, v);
    return Raw(sig, b);
}

IccBuilder& IccBuilder::Mft1(const char* sig, int inputs, int outputs, int grid, const std::vector<uint8_t>& inCurves,
                             const std::vector<uint8_t>& table, const std::vector<uint8_t>& outCurves,
                             const std::array<double, 9>& matrix)
{
    // Unlike mft2, no entry counts are written, and the curves and table are copied byte for byte.
    std::vector<uint8_t> b = TypeHead("mft1");
    b.push_back(uint8_t(inputs));
    b.push_back(uint8_t(outputs));
    b.push_back(uint8_t(grid));
    b.push_back(0);
    for (double m : matrix)
        AddS15(b, m);
    b.insert(b.end(), inCurves.begin(), inCurves.end());
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), outCurves.begin(), outCurves.end());
    return Raw(sig, b);
}

std::vector<uint8_t> IccBuilder::Build() const
{
    // The header is laid out in order: total size at 0, version at 8, class at 12, space at 16,
    // PCS at 20, "acsp" at 36, and the s15Fixed16 illuminant from 68. The count goes at 128.
    std::vector<uint8_t> p(128, 0);
    PutU32(p, 8, version_);
    PutU32(p, 12, class_);
    PutU32(p, 16, dataSpace_);
    PutU32(p, 20, pcs_);
    PutU32(p, 36, Sig("acsp"));
    for (int i = 0; i < 3; ++i)
        PutU32(p, 68 + 4 * i, uint32_t(int32_t(std::lround(illuminant_[i] * 65536.0))));
    Add32(p, uint32_t(tags_.size()));
    // Data starts after the directory. With 3 tags it begins at 132 + 36 = 168; a 14-byte body
    // placed there ends at 182, so the next body is padded to 184.
    size_t dataAt = 132 + 12 * tags_.size();
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (const Tag& t : tags_) {
        // An alias entry reports its target's body size.
        const Tag& own = t.aliasOf < 0 ? t : tags_[size_t(t.aliasOf)];
        uint32_t offset;
        if (t.aliasOf < 0) {
            while ((dataAt + data.size()) % 4)
                data.push_back(0);
            offset = uint32_t(dataAt + data.size());
            data.insert(data.end(), t.body.begin(), t.body.end());
        } else {
            // aliasOf always indexes an earlier entry, so its offset is already recorded.
            offset = offsets[size_t(t.aliasOf)];
        }
        offsets.push_back(offset);
        Add32(p, t.sig);
        Add32(p, offset);
        Add32(p, uint32_t(own.body.size()));
    }
    p.insert(p.end(), data.begin(), data.end());
    // The total size is written last, once the data has been appended.
    PutU32(p, 0, uint32_t(p.size()));
    return p;
}

std::vector<uint16_t> LinearCurves(int channels, int entries)
{
    std::vector<uint16_t> c;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < entries; ++i)
            c.push_back(uint16_t(std::lround(i * 65535.0 / (entries - 1))));
    return c;
}

namespace {

std::vector<uint16_t> IdentityTable(int inputs, int outputs, int grid)
{
    std::vector<uint16_t> t;
    int nodes = 1;
    for (int k = 0; k < inputs; ++k)
        nodes *= grid;
    // Node n is split into per-input grid indices, with the last input varying fastest. Output j
    // takes input j's index scaled to 0..65535, and outputs past the inputs repeat the last input.
    // With three inputs and a grid of 2, n = 5 gives indices {1, 0, 1} and outputs {65535, 0,
    // 65535}.
    for (int n = 0; n < nodes; ++n) {
        int idx[4] = {0, 0, 0, 0};
        int rest = n;
        for (int k = inputs - 1; k >= 0; --k) {
            idx[k] = rest % grid;
            rest /= grid;
        }
        for (int j = 0; j < outputs; ++j)
            t.push_back(uint16_t(std::lround(idx[j < inputs ? j : inputs - 1] * 65535.0 / (grid - 1))));
    }
    return t;
}

}  // namespace

IccBuilder LabIdentityProfile(const char* dataSpace)
{
    IccBuilder b(dataSpace, "Lab ", "abst");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249);
    // All six intent tags carry the same 2-point identity table.
    for (const char* tag : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"})
        b.Mft2(tag, 3, 3, 2, LinearCurves(3, 2), 2, IdentityTable(3, 3, 2), LinearCurves(3, 2), 2);
    return b;
}

IccBuilder LchProfile()
{
    IccBuilder b("Lch ", "Lab ", "abst");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249);
    const double pi = 3.14159265358979323846;
    const int grid = 2;
    const std::vector<uint16_t> lab = IdentityTable(3, 3, grid);
    std::vector<uint16_t> lch;
    // The A2B tags keep the identity nodes, while each B2A node is rewritten as L, chroma and hue.
    for (size_t i = 0; i + 2 < lab.size(); i += 3) {
        // Legacy Lab encoding of the node: a* and b* are value / 256 - 128.
        const double a = lab[i + 1] / 256.0 - 128.0, bStar = lab[i + 2] / 256.0 - 128.0;
        // The chroma is returned to 1/256 steps and capped at 65535.
        const double chroma = std::min(std::hypot(a, bStar) * 256.0, 65535.0);
        // 65536 steps a turn, from 0 at the positive a* axis.
        const double turn = std::fmod(std::fmod(std::atan2(bStar, a), 2.0 * pi) + 4.0 * pi, 2.0 * pi);
        lch.push_back(lab[i]);
        lch.push_back(uint16_t(std::lround(chroma)));
        // 10430.378350470453 is 65536 / 2π. The % 65536 folds a hue that rounds up to a full turn
        // back to 0.
        lch.push_back(uint16_t(std::lround(turn * 10430.378350470453) % 65536));
    }
    for (const char* tag : {"A2B0", "A2B1", "A2B2"})
        b.Mft2(tag, 3, 3, grid, LinearCurves(3, 2), 2, lab, LinearCurves(3, 2), 2);
    for (const char* tag : {"B2A0", "B2A1", "B2A2"})
        b.Mft2(tag, 3, 3, grid, LinearCurves(3, 2), 2, lch, LinearCurves(3, 2), 2);
    return b;
}

IccBuilder NarrowRgbProfile()
{
    IccBuilder b("RGB ", "XYZ ");
    // All three curves are identity, so only the primaries set the matrix.
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249)
        .CurveIdentity("rTRC")
        .CurveIdentity("gTRC")
        .CurveIdentity("bTRC")
        .XYZ("rXYZ", 0.4361, 0.2225, 0.0139)
        .XYZ("gXYZ", 0.3851, 0.7169, 0.0971)
        .XYZ("bXYZ", 0.1431, 0.0606, 0.7139);
    return b;
}

IccBuilder WideRgbProfile()
{
    IccBuilder b("RGB ", "XYZ ");
    // Identity curves again; of the three primaries only blue has a nonzero Z.
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249)
        .CurveIdentity("rTRC")
        .CurveIdentity("gTRC")
        .CurveIdentity("bTRC")
        .XYZ("rXYZ", 0.7977, 0.2880, 0.0)
        .XYZ("gXYZ", 0.1352, 0.7119, 0.0)
        .XYZ("bXYZ", 0.0313, 0.0001, 0.8249);
    return b;
}

IccBuilder LutProfile(const char* dataSpace, const char* pcs, int deviceChannels, int grid, const char* a2b,
                      const char* b2a)
{
    IccBuilder b(dataSpace, pcs, "prtr");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249);
    // A null tag name skips that table. A2B maps deviceChannels to 3 PCS channels and B2A maps 3
    // back, both through grid-point identity tables.
    if (a2b)
        b.Mft2(a2b, deviceChannels, 3, grid, LinearCurves(deviceChannels, 2), 2, IdentityTable(deviceChannels, 3, grid),
               LinearCurves(3, 2), 2);
    if (b2a)
        b.Mft2(b2a, 3, deviceChannels, grid, LinearCurves(3, 2), 2, IdentityTable(3, deviceChannels, grid),
               LinearCurves(deviceChannels, 2), 2);
    return b;
}

}  // namespace qrvtool
