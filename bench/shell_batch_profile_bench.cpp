// A folder batch of small files from other programs, as the batch dialog's
// workers run it (load, settings, develop and write, one file after another
// on one thread, through the real engine): the same 50 pictures of 0.3 MP
// without a profile, carrying a matrix profile, and carrying a large
// lookup-table profile, as TIFF and as JPEG, each saved as its own type.
// Processor time of each batch, the sets alternated round by round. A
// tagged set is judged by the median over the rounds of its batch against
// the untagged batch of the same round: on a shared machine a processor can
// run a third slower for many seconds, and a best of each set taken from
// different seconds moved the ratio by a sixth. A tagged file should cost
// its conversion only:
//   matrix profile   within 1.25 x the batch without a profile
//   table profile    within 1.5 x (what is left is the table conversion)
//   padded matrix    the matrix profile with a private tag that brings it to
//                    the table profile's size: within 1.10 x the matrix
//                    profile (the conversion is the same; what is left is
//                    the profile's bytes)
//
//   shell_batch_profile_bench [files] [width] [height] [rounds]   (default 50 640 480 9)
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QRV/tools/rgb_space.h"
#include "app/core/engine/input_profile.h"
#include "bench/bench_batch.h"
#include "bench/bench_util.h"
#include "fileio/VorlatTagControl.h"

namespace fs = std::filesystem;

namespace {

double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A scanner-like RGB input profile of 16-bit tables at 33 points per axis:
// three intents towards the connection space and one back, about 860 kB.
std::vector<uint8_t> LargeTableProfile()
{
    constexpr int kGrid = 33;
    std::vector<uint16_t> toLab, toRgb;
    for (int r = 0; r < kGrid; ++r)
        for (int g = 0; g < kGrid; ++g)
            for (int b = 0; b < kGrid; ++b) {
                const double x[3] = {r / double(kGrid - 1), g / double(kGrid - 1), b / double(kGrid - 1)};
                const double l = std::pow(0.3 * x[0] + 0.59 * x[1] + 0.11 * x[2], 1 / 2.2);
                const auto code = [](double v) { return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
                toLab.insert(toLab.end(), {code(l), code(0.5 + (x[0] - x[1]) * 0.4), code(0.5 + (x[1] - x[2]) * 0.4)});
                toRgb.insert(toRgb.end(), {code(x[0]), code(x[1]), code(x[2])});
            }
    qrvtool::IccBuilder b("RGB ", "Lab ", "scnr");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249);
    for (const char* tag : {"A2B0", "A2B1", "A2B2"})
        b.Mft2(tag, 3, 3, kGrid, qrvtool::LinearCurves(3, 2), 2, toLab, qrvtool::LinearCurves(3, 2), 2);
    b.Mft2("B2A0", 3, 3, kGrid, qrvtool::LinearCurves(3, 2), 2, toRgb, qrvtool::LinearCurves(3, 2), 2);
    return b.Build();
}

// The profile grown to `size` bytes by a private tag of the 'data' type,
// which no conversion reads.
std::vector<uint8_t> Padded(qrvtool::IccBuilder builder, size_t size)
{
    const size_t unpadded = builder.Build().size();
    // Tag table entry (12), the type's header (12), and an even end.
    const size_t body = size > unpadded + 24 ? size - unpadded - 24 : 0;
    std::vector<uint8_t> data = {'d', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < body; ++i)
        data.push_back(uint8_t(i * 131 >> 3));
    return builder.Raw("tspd", data).Build();
}

void WriteSource(IVorlatManager* manager, const std::string& path, int32_t width, int32_t height, int seed,
                 const std::vector<uint8_t>& profile, int32_t format)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * width + x) * 3 + c] =
                    uint8_t((x * 255 / width * (c + 1) + y * 200 / height + (x % 5) * 9 + seed * 13) % 256);
    IVorlatImage* image = nullptr;
    benchcmd::Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
    benchcmd::Check(image->SetColorSpace(32), "colour space");
    benchcmd::Check(image->SetSize(width, height), "size");
    benchcmd::Check(image->SetData(pixels.data(), width * 3, RECT{0, 0, width, height}), "pixels");
    IVorlatTagControl* tags = nullptr;
    benchcmd::Check(IVorlatTagControl::CreateTagControl(&tags), "tag store");
    if (!profile.empty()) {
        benchcmd::Check(tags->AddTag(0x8773), "profile tag");
        benchcmd::Check(tags->SetTagValue(0x8773, kTagTypeBytes, uint32_t(profile.size()), profile.data(), 0),
                        "profile");
    }
    IVorlatFileStream* out = benchcmd::FileStream(path);
    IVorlatSave* save = nullptr;
    benchcmd::Check(IVorlatSave::CreateSave(&save), "saver");
    benchcmd::Check(save->AttachStream(out, tags, format, format == kFormatTiff ? 0 : 4), "create");
    benchcmd::Check(save->BeginSave(image, nullptr, 0), "begin save");
    benchcmd::RunToEnd(save, "save");
    save->DetachStream();
    save->Destroy();
    out->Destroy();
    tags->Destroy();
    image->Destroy();
}

struct Times {
    double total = 0, load = 0;  // processor seconds: the batch, and its loads
};

// One batch over the files.
Times Batch(const std::vector<std::string>& sources, int32_t kind, const fs::path& out)
{
    Times times;
    const shell::AutoSaveSettings run = bench::BatchRun(shell::kSaveSourceType);
    const double start = ProcessorSeconds();
    for (size_t i = 0; i < sources.size(); ++i) {
        shell::BatchJob job;
        job.sourcePath = sources[i];
        job.sourceKind = kind;
        const double loading = ProcessorSeconds();
        const int32_t loaded = shell::LoadBatchJob(job);
        times.load += ProcessorSeconds() - loading;
        if (loaded != 0) {
            std::printf("shell_batch_profile_bench: %s not loaded (%d)\n", sources[i].c_str(), int(loaded));
            std::exit(1);
        }
        shell::PrepareBatchJob(job, run, "");
        job.outputPath = (out / fs::path(sources[i]).filename()).string();
        if (const int32_t saved = shell::SaveBatchJob(job, run, false); saved != 0 || job.carriedProfileRefused) {
            std::printf("shell_batch_profile_bench: %s not written as asked (%d)\n", job.outputPath.c_str(),
                        int(saved));
            std::exit(1);
        }
    }
    times.total = ProcessorSeconds() - start;
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 50;
    const int32_t width = argc > 2 ? std::atoi(argv[2]) : 640;
    const int32_t height = argc > 3 ? std::atoi(argv[3]) : 480;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 9;
    if (files < 1 || width < 16 || height < 16 || rounds < 1)
        benchcmd::Usage("shell_batch_profile_bench [files] [width] [height] [rounds]");

    const fs::path root = bench::Scratch("shell_batch_profile_bench");
    fs::remove_all(root);
    fs::create_directories(root / "engine");
    fs::create_directories(root / "out");

    const qrvtool::RgbSpace srgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 0.0};
    const std::string folder = (root / "engine").string();
    const bench::BatchEngine engine(folder, qrvtool::RgbSpaceProfile(srgb, "sRGB").Build());
    IVorlatManager* manager = engine.Manager();
    // What files without a profile are read as, where the engine asks for it.
    bench::WriteFile(std::string(GetEngineFolder()) + kSrgbProfileName, qrvtool::RgbSpaceProfile(srgb, "sRGB").Build());

    const qrvtool::RgbSpace adobe = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, qrvtool::kWhiteD65, 563.0 / 256.0};
    const std::vector<uint8_t> table = LargeTableProfile();
    // Each tagged set against the set of index `against`, run earlier in the same round.
    const struct {
        const char* name;
        std::vector<uint8_t> profile;
        size_t against;
        double goal;
    } sets[] = {
        {"no profile", {}, 0, 0},
        {"matrix profile", qrvtool::RgbSpaceProfile(adobe, "Adobe RGB (1998)").Build(), 0, 1.25},
        {"table profile", table, 0, 1.5},
        {"padded matrix", Padded(qrvtool::RgbSpaceProfile(adobe, "Adobe RGB (1998)"), table.size()), 1, 1.10},
    };
    const struct {
        const char* name;
        int32_t format, kind;
        const char* extension;
    } types[] = {{"TIFF", kFormatTiff, 5, ".tif"}, {"JPEG", kFormatJpeg, 3, ".jpg"}};

    bench::PrintProcessor();
    std::printf("folder batch: %d files of %d x %d (%.2f MP) each, saved as their own type, one thread;\n"
                "processor seconds, best of %d alternated rounds; ratio: median of the rounds' own (best beside)\n",
                files, width, height, width * double(height) / 1e6, rounds);
    bool within = true;
    for (const auto& type : types) {
        std::vector<std::vector<std::string>> sources(std::size(sets));
        for (size_t s = 0; s < std::size(sets); ++s) {
            const fs::path in = root / ("in" + std::to_string(s));
            fs::create_directories(in);
            for (int i = 0; i < files; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "PIC_%04d%s", i + 1, type.extension);
                sources[s].push_back((in / name).string());
                WriteSource(manager, sources[s].back(), width, height, i, sets[s].profile, type.format);
            }
        }
        std::vector<Times> best(std::size(sets), Times{1e30, 0});
        std::vector<std::vector<double>> ratios(std::size(sets));
        for (int round = 0; round < rounds; ++round) {
            std::vector<double> totals(std::size(sets));
            for (size_t s = 0; s < std::size(sets); ++s) {
                const Times t = Batch(sources[s], type.kind, root / "out");
                if (t.total < best[s].total)
                    best[s] = t;
                totals[s] = t.total;
                ratios[s].push_back(t.total / totals[sets[s].against]);
            }
        }
        std::printf("%s sources\n", type.name);
        for (size_t s = 0; s < std::size(sets); ++s) {
            std::vector<double>& r = ratios[s];
            std::nth_element(r.begin(), r.begin() + r.size() / 2, r.end());
            const double ratio = r[r.size() / 2];
            const double goal = sets[s].goal;
            const bool met = s == 0 || ratio <= goal;
            within = within && met;
            std::printf("  %-16s %6zu kB profile %8.3f s (loads %6.3f s)  %5.2f x (best %5.2f x)", sets[s].name,
                        sets[s].profile.size() / 1000, best[s].total, best[s].load, ratio,
                        best[s].total / best[sets[s].against].total);
            if (s)
                std::printf("   goal %.2f x %s: %s", goal, sets[sets[s].against].name, met ? "within" : "OUTSIDE");
            std::printf("\n");
        }
    }

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return within ? 0 : 1;
}
