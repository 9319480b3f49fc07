// A folder batch as the batch dialog's workers run it: camera raw files
// loaded, given the run's settings, developed and written as Exif JPEGs, one
// after another on one thread, through the real engine. Prints images per
// second (the first file, which warms the engine, also on its own).
//
//   shell_batch_bench [files] [mosaic width] [mosaic height]   (default 20 2012 1324)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/engine/image_open.h"
#include "bench/bench_batch.h"
#include "bench/bench_raw.h"
#include "bench/bench_util.h"

namespace fs = std::filesystem;

namespace {

// Wall seconds from `since` to now, on the steady clock, so a change of the system time cannot
// move a measurement.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 20;
    const int32_t width = argc > 2 ? std::atoi(argv[2]) : 2012;
    const int32_t height = argc > 3 ? std::atoi(argv[3]) : 1324;
    // At least two files are needed because the report divides by files - 1 and by the time of the
    // files after the first.
    if (files < 2 || width < 16 || height < 16)
        benchcmd::Usage("shell_batch_bench [files >= 2] [mosaic width] [mosaic height]");

    const fs::path root = bench::Scratch("shell_batch_bench");
    // Leftovers of an earlier run are removed first, so the folders hold only this run's inputs
    // and outputs.
    fs::remove_all(root);
    for (const char* sub : {"in", "out", "engine"})
        fs::create_directories(root / sub);

    const bench::BatchEngine engine((root / "engine").string(), qrvtest::RgbMatrixProfile(563).Build());
    IVorlatManager* manager = engine.Manager();

    // Soft gradients with some detail, different in each file.
    std::vector<std::string> sources;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DSC_%04d.xqv", i + 1);
        sources.push_back((root / "in" / name).string());
        // Samples stay in 300..3999. For example, file 0 at x = 0, y = 0 gives 300 + 0 % 3700 =
        // 300, and each further file shifts the pattern by 50.
        bench::WriteCameraRaw(sources.back(), width, height, [=](int32_t x, int32_t y) {
            return static_cast<uint16_t>(300 + (x * 3000 / width + y * 700 / height + (x % 7) * 40 + i * 50) % 3700);
        });
    }
    // The camera profile that the model asks for: the working space stands in.
    {
        // The first file is loaded once, untimed, only to read its tags and so its camera model;
        // the working profile is then copied to where that model's camera profile is looked for,
        // so every timed load finds one.
        IVorlatTagControl* tags = nullptr;
        benchcmd::Check(IVorlatTagControl::CreateTagControl(&tags), "tag store");
        IVorlatFileStream* in = benchcmd::FileStream(sources.front());
        IVorlatLoad* load = nullptr;
        benchcmd::Check(IVorlatLoad::CreateLoad(&load), "loader");
        benchcmd::Check(load->AttachStream(in, tags, 0, 0), "open");
        IVorlatImage* image = nullptr;
        benchcmd::Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
        benchcmd::Check(load->BeginLoadImage(image), "begin load");
        benchcmd::RunToEnd(load, "load");
        image->Destroy();
        CDevelopParams params;
        params.tags = tags;
        params.cameraModel = static_cast<int16_t>(GetCameraModelCode(tags));
        std::string camera;
        // A path that cannot be found or a copy that fails is reported as a failure of the camera
        // profile.
        if (!GetCameraProfilePath(camera, params) ||
            !fs::copy_file(engine.WorkingPath(), camera, fs::copy_options::overwrite_existing))
            benchcmd::Fail("camera profile", nullptr);
        // The stream is detached before the loader is destroyed, and the tag store, which params
        // still points at, goes last.
        load->DetachStream();
        load->Destroy();
        in->Destroy();
        tags->Destroy();
    }

    // One set of settings, for Exif JPEG output, serves every job of the batch.
    const shell::AutoSaveSettings run = bench::BatchRun(shell::kSaveExifJpeg);

    double first = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
        // Each job is loaded, prepared and saved in that order; file 0's own time is kept because
        // it includes the engine's warm-up.
        const auto one = std::chrono::steady_clock::now();
        shell::BatchJob job;
        job.sourcePath = sources[static_cast<size_t>(i)];
        job.sourceKind = 1;
        if (const int32_t loaded = shell::LoadBatchJob(job); loaded != 0) {
            std::printf("shell_batch_bench: %s not loaded (%d)\n", job.sourcePath.c_str(), static_cast<int>(loaded));
            return 1;
        }
        shell::PrepareBatchJob(job, run, "");
        char name[32];
        std::snprintf(name, sizeof name, "Img%04d.jpg", i + 1);
        job.outputPath = (root / "out" / name).string();
        if (const int32_t saved = shell::SaveBatchJob(job, run, false); saved != 0) {
            std::printf("shell_batch_bench: %s not written (%d)\n", job.outputPath.c_str(), static_cast<int>(saved));
            return 1;
        }
        if (i == 0)
            first = Seconds(one);
    }
    const double total = Seconds(start);
    // The first output is read back only to report its pixel size.
    IVorlatImage* output = benchcmd::Load(manager, (root / "out" / "Img0001.jpg").string());
    int32_t outWidth = 0, outHeight = 0;
    output->GetSize(&outWidth, &outHeight);
    output->Destroy();

    std::printf("folder batch: %d camera raw files of %d x %d to Exif JPEG %d x %d, one thread (warm in-process)\n",
                files, width, height, static_cast<int>(outWidth), static_cast<int>(outHeight));
    std::printf("  first file              %8.2f s\n", first);
    // The rate leaves out the first file: for example, 20 files in 6 s with 1 s for the first
    // gives 19 / 5 = 3.8 images/s.
    std::printf("  the other %3d files     %8.2f s   %6.2f images/s\n", files - 1, total - first,
                (files - 1) / (total - first));
    std::printf("  whole run               %8.2f s   %6.2f images/s\n", total, files / total);

    // The error_code overload keeps a failed cleanup from throwing after the results are printed.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
