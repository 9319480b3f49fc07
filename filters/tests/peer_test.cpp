// The filters against independent tools on the same input: ImageMagick and
// libvips for crop and BGR ordering, lcms2's tificc for colour management,
// vips hist_find for histogram counts. Native only: the Windows test programs
// cannot start Linux tools.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kolvex_test_util.h"
#include "port/tests/peer_tool.h"

using namespace kolvex_test;

namespace {

// Both the tificc run and the engine use these profile files; the colour test is skipped when
// either is absent.
const char* const kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* const kAdobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// Runs the command through the shell with all output discarded and is true only on exit status 0;
// used to skip a test when a tool is not installed.
bool Have(const char* command) { return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0; }

// Netpbm files: 8-bit samples, or 16-bit big-endian ones; our 16-bit pixels are little-endian.
void WritePnm(const std::string& path, int32_t channels, int32_t width, int32_t height, int32_t bits,
              const std::vector<uint8_t>& pixels)
{
    std::ofstream out(path, std::ios::binary);
    // Header: P5 for one channel, P6 otherwise, then width, height and the largest sample, 255 for
    // 8 bits and 65535 for 16.
    out << (channels == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n" << (bits == 8 ? 255 : 65535) << "\n";
    std::vector<uint8_t> data = pixels;
    if (bits == 16) {
        // Swaps the two bytes of every 16-bit sample into the big-endian order Netpbm uses; only
        // the copy is changed, never the caller's vector.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    }
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Whole file as bytes; a file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The samples of an 8-bit P5 or P6 file.
std::vector<uint8_t> ReadPnmSamples(const std::string& path)
{
    std::vector<uint8_t> file = ReadFile(path);
    size_t pos = 0;
    int fields = 0;
    // Skips the four header fields (magic, width, height, largest sample) with the whitespace and
    // '#' comment lines between them; afterwards pos sits on the single whitespace byte that ends
    // the header.
    while (fields < 4 && pos < file.size()) {
        while (pos < file.size() && std::isspace(file[pos]))
            ++pos;
        if (pos < file.size() && file[pos] == '#') {
            while (pos < file.size() && file[pos] != '\n')
                ++pos;
            continue;
        }
        while (pos < file.size() && !std::isspace(file[pos]))
            ++pos;
        ++fields;
    }
    // pos + 1 steps over that byte: for "P6\n200 140\n255\n" the samples start just after the last
    // newline.
    return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(pos + 1), file.end());
}

class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Absolute, so that Run's cd and the paths from At agree whatever the current directory
        // is.
        folder = std::filesystem::absolute(ScratchPath("peer")).string();
        std::filesystem::create_directories(folder);
        manager = MakeManager(16384);
    }
    void TearDown() override
    {
        manager->Destroy();
        // Removes the inputs and every output the tools left in the folder.
        std::filesystem::remove_all(folder);
    }
    std::string At(const std::string& name) const { return folder + "/" + name; }
    // Runs peer tools in the folder, where they are to write `output`.
    ::testing::AssertionResult Run(const std::string& command, const std::string& output)
    {
        // The folder is single-quoted for the shell, and RunPeer is told the one output file the
        // command must produce.
        return peer_test::RunPeer("cd '" + folder + "' && " + command, {At(output)});
    }

    std::string folder;
    IVorlatManager* manager = nullptr;
};

TEST_F(PeerTest, CropMatchesImageMagickAndVips)
{
    if (!Have("convert -version") || !Have("vips --version"))
        GTEST_SKIP() << "imagemagick and libvips-tools are test-only packages that scripts/test installs";
    const std::vector<uint8_t> pixels = Pattern(301 * 157 * 3, 21);
    WritePnm(At("in.ppm"), 3, 301, 157, 8, pixels);
    // Both tools cut the same 200 x 140 block at x 37, y 11; +repage drops ImageMagick's page
    // offset so the file holds just the block.
    ASSERT_TRUE(Run("convert in.ppm -crop 200x140+37+11 +repage magick.ppm", "magick.ppm"));
    ASSERT_TRUE(Run("vips crop in.ppm vips.ppm 37 11 200 140", "vips.ppm"));
    IVorlatImage* source = MakeImage(manager, 32, 301, 157, pixels);
    CCropFilter crop(manager);
    KOLVEX_OK(VorlatDataConnect(source, &crop));
    // The same block as left, top, right and bottom with right and bottom exclusive: 37 + 200 =
    // 237 and 11 + 140 = 151.
    KOLVEX_OK(crop.SetCrop(RECT{37, 11, 237, 151}, false));
    const std::vector<uint8_t> ours = ReadAll(&crop);
    // Compared byte for byte with each tool's samples, header stripped.
    EXPECT_TRUE(ours == ReadPnmSamples(At("magick.ppm")));
    EXPECT_TRUE(ours == ReadPnmSamples(At("vips.ppm")));
    source->Destroy();
}

TEST_F(PeerTest, BGROrderMatchesImageMagickAndTheHighBytesOfVips)
{
    if (!Have("convert -version") || !Have("vips --version"))
        GTEST_SKIP() << "imagemagick and libvips-tools are test-only packages that scripts/test installs";
    // Each case pairs a source colour space with the channel count and depth of the PNM written
    // for it; for 16-bit input vips msb keeps the high byte of each sample before convert writes
    // BGR, so the filter's output must hold those 8-bit high bytes.
    struct Case {
        int32_t colorSpace, channels, bits;
        const char* command;  // makes out.bgr from in.pnm
    } cases[] = {
        {32, 3, 8, "convert in.pnm bgr:out.bgr"},
        {2, 1, 8, "convert in.pnm bgr:out.bgr"},
        {33, 3, 16, "vips msb in.pnm msb.ppm && convert msb.ppm bgr:out.bgr"},
        {3, 1, 16, "vips msb in.pnm msb.pgm && convert msb.pgm bgr:out.bgr"},
    };
    for (const Case& c : cases) {
        // 211 x 97 pixels of channels * bits / 8 bytes each; in.pnm and out.bgr are overwritten by
        // every case.
        const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(211) * 97 * c.channels * c.bits / 8, 3);
        WritePnm(At("in.pnm"), c.channels, 211, 97, c.bits, pixels);
        ASSERT_TRUE(Run(c.command, "out.bgr"));
        IVorlatImage* source = MakeImage(manager, c.colorSpace, 211, 97, pixels);
        CBGRizeFilter bgr(manager);
        KOLVEX_OK(VorlatDataConnect(source, &bgr));
        EXPECT_TRUE(ReadAll(&bgr) == ReadFile(At("out.bgr"))) << c.colorSpace;
        source->Destroy();
    }
}

TEST_F(PeerTest, ColourManagementAgreesWithTificc)
{
    if (!Have("command -v tificc"))
        GTEST_SKIP() << "liblcms2-utils is a test-only package that scripts/test installs";
    if (!Have("vips --version") || !std::ifstream(kSRGB) || !std::ifstream(kAdobe))
        GTEST_SKIP() << "libvips-tools or the Debian profiles are missing";
    // Every red and green at eight blue levels.
    std::vector<uint8_t> pixels;
    // A 2048 x 256 image: red is x % 256, green is y and blue is (x / 256) * 36, so the eight
    // 256-pixel strips carry blue 0, 36, ..., 252.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256 * 8; ++x) {
            pixels.push_back(static_cast<uint8_t>(x % 256));
            pixels.push_back(static_cast<uint8_t>(y));
            pixels.push_back(static_cast<uint8_t>((x / 256) * 36));
        }
    }
    WritePnm(At("in.ppm"), 3, 2048, 256, 8, pixels);
    // vips writes no chromaticity tags, which tificc would take over the given input profile.
    ASSERT_TRUE(Run("vips copy in.ppm in.tif", "in.tif"));
    // Intent 1 here matches SetRenderingIntent(1) on the engine below, with the same input and
    // output profiles on both sides.
    ASSERT_TRUE(Run(std::string("tificc -t 1 -i ") + kSRGB + " -o " + kAdobe + " in.tif out.tif", "out.tif"));
    // Back to PPM so ReadPnmSamples can strip the header.
    ASSERT_TRUE(Run("vips copy out.tif out.ppm", "out.ppm"));
    const std::vector<uint8_t> theirs = ReadPnmSamples(At("out.ppm"));
    // Equal sizes keep the index i + k below valid for the reference as well.
    ASSERT_EQ(theirs.size(), pixels.size());

    CVorlatFilterQRVEngine engine;
    KOLVEX_OK(engine.SetProfiles(FileName(kSRGB), FileName(kAdobe)));
    KOLVEX_OK(engine.SetBitsPerComponent(false, 8));
    KOLVEX_OK(engine.SetBitsPerComponent(true, 8));
    KOLVEX_OK(engine.SetRenderingIntent(1));
    IVorlatImage* source = MakeImage(manager, 32, 2048, 256, pixels);
    {
        CVorlatFilterQRV filter(manager);
        KOLVEX_OK(VorlatDataConnect(source, &filter));
        KOLVEX_OK(filter.SetQRVEngine(&engine, false));
        const std::vector<uint8_t> ours = ReadAll(&filter);
        // As the engine's own agreement with lcms2: its 2.2 curve has a linear toe, so
        // pixels are compared where input and reference are at least 64.
        double sum = 0;
        int worst = 0;
        size_t compared = 0;
        // A pixel is compared only when all three channels are at least 64 in both input and
        // reference; compared counts channels, so at least 10001 must be compared, with a largest
        // difference of 2 and a mean of at most 0.6.
        for (size_t i = 0; i < pixels.size(); i += 3) {
            bool lit = true;
            for (int k = 0; k < 3; ++k)
                lit = lit && pixels[i + k] >= 64 && theirs[i + k] >= 64;
            for (int k = 0; lit && k < 3; ++k) {
                const int d = std::abs(int(ours[i + k]) - int(theirs[i + k]));
                worst = std::max(worst, d);
                sum += d;
                ++compared;
            }
        }
        ASSERT_GT(compared, 10000u);
        EXPECT_LE(worst, 2);
        EXPECT_LE(sum / compared, 0.6);
        KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
    }
    source->Destroy();
}

TEST_F(PeerTest, HistogramCountsMatchVipsHistFind)
{
    if (!Have("vips --version"))
        GTEST_SKIP() << "libvips-tools is a test-only package that scripts/test installs";
    const std::vector<uint8_t> pixels = Pattern(301 * 157 * 3, 8);
    WritePnm(At("in.ppm"), 3, 301, 157, 8, pixels);
    IVorlatImage* source = MakeImage(manager, 32, 301, 157, pixels);
    CVorlatFilterHistogram histogram(manager);
    KOLVEX_OK(VorlatDataConnect(source, &histogram));
    KOLVEX_OK(histogram.ForceCompletion());
    for (int band = 0; band < 3; ++band) {
        const std::string csv = "band" + std::to_string(band) + ".csv";
        ASSERT_TRUE(
            Run("vips hist_find in.ppm hist.v --band " + std::to_string(band) + " && vips csvsave hist.v " + csv, csv));
        std::ifstream in(At(csv));
        std::vector<uint32_t> theirs;
        for (uint32_t v; in >> v;)
            theirs.push_back(v);
        std::vector<uint32_t> ours(256);
        // Channel numbers start at 1 here: vips band 0 is histogram channel 1; with 8 bits asked
        // the 256-entry buffer is filled and 8 is returned.
        EXPECT_EQ(histogram.GetHistogram(band + 1, ours.data(), 8), 8);
        EXPECT_EQ(ours, theirs) << band;
    }
    source->Destroy();
}

} // namespace
