// Writes the large-frame inputs of the JPEG fuzz targets into the folder
// given: a small file that declares a frame of 8192 x 8192 (4:4:4) over
// 300 KiB of random entropy data, once as a scan a component and once as one
// scan of all three. A reader must refuse either at about the cost of the
// data it holds; a fuzz target runs them under a memory limit. And a whole
// picture 65535 x 15, a scan a component: drawn tile by tile, each tile of
// a row wider than the pipeline's budget decodes the row again, so a
// target that drew every tile spent some 40 s of processor time on 25 KB.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kSide = 8192;
constexpr uint32_t kDataBytes = 300 * 1024;

void Put16(std::vector<uint8_t>& file, uint32_t value)
{
    file.push_back(static_cast<uint8_t>(value >> 8));
    file.push_back(static_cast<uint8_t>(value));
}

// Entropy bytes from a fixed generator, each 0xFF stuffed as in a scan.
void PutRandomData(std::vector<uint8_t>& file, uint32_t bytes, uint32_t& state)
{
    for (uint32_t i = 0; i < bytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const uint8_t byte = static_cast<uint8_t>(state >> 24);
        file.push_back(byte);
        if (byte == 0xFF)
            file.push_back(0x00);
    }
}

// Whole data of the tables below: each block a DC of size 0 and an end of
// block, four 0 bits.
void PutZeroBlocks(std::vector<uint8_t>& file, uint32_t width, uint32_t height)
{
    const uint64_t blocks = static_cast<uint64_t>((width + 7) / 8) * ((height + 7) / 8);
    file.insert(file.end(), static_cast<size_t>((blocks * 4 + 7) / 8), 0);
}

// scans: the components of each scan (ids 1 to 3); random: the data shared
// among them is random (else whole).
std::vector<uint8_t> Frame(const std::vector<std::vector<uint8_t>>& scans, uint32_t width = kSide,
                           uint32_t height = kSide, bool random = true)
{
    std::vector<uint8_t> file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    file.insert(file.end(), 64, 1);
    file.insert(file.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08});
    Put16(file, height);
    Put16(file, width);
    file.insert(file.end(), {0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00});
    // Tables of two 2-bit codes each (DC: sizes 0 and 1; AC: the end of
    // block and a run of 0 with size 1): every code that begins with a 1 bit
    // is corrupt, so that random data meets one within a few blocks.
    const uint8_t tables[] = {0xFF, 0xC4, 0x00, 0x15, 0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01,
                              0xFF, 0xC4, 0x00, 0x15, 0x10, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
    file.insert(file.end(), tables, tables + sizeof tables);
    uint32_t state = 2463534242u;
    for (const std::vector<uint8_t>& ids : scans) {
        file.insert(file.end(), {0xFF, 0xDA});
        Put16(file, static_cast<uint32_t>(6 + 2 * ids.size()));
        file.push_back(static_cast<uint8_t>(ids.size()));
        for (uint8_t id : ids)
            file.insert(file.end(), {id, 0x00});
        file.insert(file.end(), {0x00, 0x3F, 0x00});
        if (random)
            PutRandomData(file, kDataBytes / static_cast<uint32_t>(scans.size()), state);
        else
            PutZeroBlocks(file, width, height);
    }
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fileio_fuzz_frames FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = !error;
    ok = ok && Write(folder / "8192-scan-a-component", Frame({{1}, {2}, {3}}));
    ok = ok && Write(folder / "8192-one-scan", Frame({{1, 2, 3}}));
    ok = ok && Write(folder / "65535-wide-scan-a-component", Frame({{1}, {2}, {3}}, 65535, 15, false));
    if (!ok)
        std::fprintf(stderr, "fileio_fuzz_frames: could not write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
