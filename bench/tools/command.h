// What the benchmark commands share: they are run as whole processes beside a
// peer's command, so each one is what a person would run to do one kind of
// work: open a file through the loader, do the work, write the result through
// the saver. One thread, one tile manager with a fixed budget; any failure
// ends the process with a message and a non-zero status.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlat/Vorlat.h"
#include "Vorlat/VorlatImage_impl.h"
#include "Vorlat/VorlatManager_impl.h"
#include "bench/tools/budget.h"
#include "fileio/VorlatLoad.h"
#include "fileio/VorlatStream.h"
#include "port/slab_memory.h"

namespace benchcmd {

[[noreturn]] inline void Fail(const char* what, IVorlatError* err)
{
    std::fprintf(stderr, "%s failed: error %d\n", what, err ? static_cast<int>(err->GetDeepestValue()) : 0);
    std::exit(1);
}

inline void Check(IVorlatError* err, const char* what)
{
    if (err)
        Fail(what, err);
}

inline _VorlatFile FileName(const std::string& path)
{
    _VorlatFile file{};
    if (path.size() >= sizeof file.path)
        Fail("path too long", nullptr);
    std::strncpy(file.path, path.c_str(), sizeof file.path - 1);
    return file;
}

// The page file goes to TESS_BENCH_SCRATCH (else /tmp), one per process.
inline IVorlatManager* OpenManager()
{
    const char* scratch = std::getenv("TESS_BENCH_SCRATCH");
    const std::string page = std::string(scratch && *scratch ? scratch : "/tmp") + "/bench_cmd_" +
                             std::to_string(static_cast<long>(getpid())) + ".tmp";
    IVorlatManager* manager = nullptr;
    Check(IVorlatManager::CreateManager(&manager, FileName(page), kBudgetBytes, kTileBytes, 0), "tile manager");
    return manager;
}

inline IVorlatFileStream* FileStream(const std::string& path)
{
    IVorlatFileStream* stream = nullptr;
    Check(IVorlatFileStream::CreateFileStream(&stream), "file stream");
    Check(stream->SetFile(FileName(path)), path.c_str());
    return stream;
}

template <class Task>
void RunToEnd(Task* task, const char* what)
{
    while (!task->IsFinished())
        Check(task->Execute(), what);
}

// The whole file's pixels, read through the loader into a new image.
inline IVorlatImage* Load(IVorlatManager* manager, const std::string& path)
{
    IVorlatImage* image = nullptr;
    Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
    IVorlatFileStream* in = FileStream(path);
    IVorlatLoad* load = nullptr;
    Check(IVorlatLoad::CreateLoad(&load), "loader");
    Check(load->AttachStream(in, nullptr, 0, 0), "open");
    Check(load->BeginLoadImage(image), "begin load");
    RunToEnd(load, "load");
    load->DetachStream();
    load->Destroy();
    in->Destroy();
    return image;
}

// A file's pixels through the loader in one pass, for a command that uses
// each row once: Ready(rows) loads until that many rows (or all) are in the
// image, GiveBack(rows) gives the tiles whose rows all lie above back to the
// manager, so that the next band's tiles take their buffers instead of new
// memory. Rows given back are gone; the image keeps its size and colour space.
class PassingLoad {
public:
    PassingLoad(IVorlatManager* manager, const std::string& path)
    {
        Check(manager->CreateImage(&image_, kVorlatUsageKeep), "image");
        in_ = FileStream(path);
        Check(IVorlatLoad::CreateLoad(&load_), "loader");
        Check(load_->AttachStream(in_, nullptr, 0, 0), "open");
        Check(load_->BeginLoadImage(image_), "begin load");
        Check(image_->GetWidth(&width_), "size");
        Check(image_->GetHeight(&height_), "size");
    }
    ~PassingLoad()
    {
        load_->DetachStream();
        load_->Destroy();
        in_->Destroy();
    }
    PassingLoad(const PassingLoad&) = delete;
    PassingLoad& operator=(const PassingLoad&) = delete;

    IVorlatImage* Image() const { return image_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Loaded() const { return loaded_; }

    // Rows 0 .. min(rows, height) are in the image after it.
    void Ready(int32_t rows)
    {
        rows = std::min(rows, height_);
        while (loaded_ < rows) {
            if (!load_->IsFinished())
                Check(load_->Execute(), "load");
            // The loader counts in the file's rows: the image's rows it has handed over, rounded down.
            int32_t done = 0, total = 0;
            load_->GetProgress(&done, &total);
            loaded_ = load_->IsFinished() ? height_
                      : total > 0 ? std::max(loaded_, static_cast<int32_t>(static_cast<int64_t>(done) * height_ / total))
                                  : loaded_;
        }
    }
    void GiveBack(int32_t rows)
    {
        const auto* tiles = static_cast<const CVorlatImage*>(image_);
        const int32_t side = tiles->TileSide();
        for (; side > 0 && (givenBack_ + 1) * side <= rows; ++givenBack_)
            for (int32_t column = 0; column < tiles->TilesPerRow(); ++column) {
                IVorlatTile* tile = nullptr;
                Check(image_->GetTile(&tile, column, givenBack_), "tile");
                Check(tile->Discard(), "give back");
            }
    }

private:
    IVorlatImage* image_ = nullptr;
    IVorlatFileStream* in_ = nullptr;
    IVorlatLoad* load_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t loaded_ = 0;     // rows in the image
    int32_t givenBack_ = 0;  // tile rows given back
};

// format: kFormatTiff or kFormatJpeg; option: the JPEG level (1 to 5).
inline void Save(IVorlatDataSource* source, const std::string& path, int32_t format, int32_t option)
{
    IVorlatFileStream* out = FileStream(path);
    IVorlatSave* save = nullptr;
    Check(IVorlatSave::CreateSave(&save), "saver");
    Check(save->AttachStream(out, nullptr, format, option), "create");
    Check(save->BeginSave(source, nullptr, 0), "begin save");
    RunToEnd(save, "save");
    save->DetachStream();
    save->Destroy();
    out->Destroy();
}

// A file's pixels saved as they are loaded (see PassingLoad): the loader
// keeps at least `ahead` rows before what the saver has written, more than
// any band the saver reads at once, and the rows written are given back.
// A saver that got ahead of the loader would have read rows not yet there:
// that ends the command as a failure.
inline IVorlatImage* LoadAndSave(IVorlatManager* manager, const std::string& in, const std::string& path,
                                 int32_t format, int32_t option)
{
    PassingLoad load(manager, in);
    int32_t side = 0;
    Check(load.Image()->GetTileSize(&side), "tile size");
    const int32_t ahead = std::max(256, 2 * side);
    load.Ready(ahead);
    IVorlatFileStream* out = FileStream(path);
    IVorlatSave* save = nullptr;
    Check(IVorlatSave::CreateSave(&save), "saver");
    Check(save->AttachStream(out, nullptr, format, option), "create");
    Check(save->BeginSave(load.Image(), nullptr, 0), "begin save");
    for (;;) {
        int32_t written = 0, total = 0;
        save->GetProgress(&written, &total);
        const bool finished = save->IsFinished();
        if ((finished ? load.Height() : written) > load.Loaded())
            Fail("the saver went past the rows loaded", nullptr);
        if (finished)
            break;
        load.GiveBack(written);
        load.Ready(written + ahead);
        Check(save->Execute(), "save");
    }
    save->DetachStream();
    save->Destroy();
    out->Destroy();
    return load.Image();
}

// Rows of an RGB 8-bit image written as a PPM (what djpeg writes by
// default), read back in bands: the header first, then any runs of rows in
// order, then Close.
class PpmWriter {
public:
    PpmWriter(const std::string& path, int32_t width, int32_t height) : width_(width)
    {
        // A band buffer as the readers have theirs: not a page fault per 4 KB.
        if (!band_.Resize(static_cast<size_t>(width) * 3 * kBand))
            Fail("band", nullptr);
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            Fail(path.c_str(), nullptr);
        std::fprintf(file_, "P6\n%d %d\n255\n", width, height);
    }
    void Write(IVorlatImage* image, int32_t top, int32_t bottom)
    {
        for (; top < bottom; top += kBand) {
            const int32_t rows = std::min(kBand, bottom - top);
            const size_t bytes = static_cast<size_t>(width_) * 3 * rows;
            Check(image->GetData(band_.data(), width_ * 3, RECT{0, top, width_, top + rows}), "read pixels");
            if (std::fwrite(band_.data(), 1, bytes, file_) != bytes)
                Fail("write", nullptr);
        }
    }
    void Close()
    {
        if (std::fclose(file_) != 0)
            Fail("write", nullptr);
    }

private:
    static constexpr int32_t kBand = 64;
    int32_t width_;
    port::SlabBuffer band_;
    FILE* file_ = nullptr;
};

// Every pixel of an RGB 8-bit image as a PPM.
inline void WritePpm(IVorlatImage* image, const std::string& path)
{
    int32_t width = 0, height = 0;
    Check(image->GetWidth(&width), "size");
    Check(image->GetHeight(&height), "size");
    PpmWriter ppm(path, width, height);
    ppm.Write(image, 0, height);
    ppm.Close();
}

// With TESS_BENCH_PAGE_COUNTS naming a file, one line goes there: the image's
// tiles (all, and in one row), the budget in tiles, and the page-file writes, reads and seeks of the
// whole command (the benchmark prints them beside the overflow).
inline void WritePageTraffic(IVorlatManager* manager, IVorlatImage* image)
{
    const char* path = std::getenv("TESS_BENCH_PAGE_COUNTS");
    if (!path || !*path)
        return;
    const auto* tiles = static_cast<const CVorlatImage*>(image);
    const auto* memory = static_cast<const CVorlatManager*>(manager);
    const int32_t side = tiles->TileSide();
    const int64_t count = side > 0 ? static_cast<int64_t>(tiles->TilesPerRow()) * ((tiles->Height() + side - 1) / side) : 0;
    const VorlatPageTraffic& traffic = memory->PageTraffic();
    FILE* f = std::fopen(path, "w");
    if (!f)
        Fail(path, nullptr);
    std::fprintf(f, "%lld %d %d %lld %lld %lld\n", static_cast<long long>(count), tiles->TilesPerRow(), memory->Budget(),
                 static_cast<long long>(traffic.writes), static_cast<long long>(traffic.reads),
                 static_cast<long long>(traffic.seeks));
    std::fclose(f);
}

// With TESS_BENCH_FRESH naming a file, the command writes there at its exit
// what it asked of the system for tile slabs and working buffers: blocks made,
// their bytes, blocks taken from the pool instead, bytes the system made at
// once (and so cleared) and the processor time of that in nanoseconds.
inline void WriteFreshMemory()
{
    const char* path = std::getenv("TESS_BENCH_FRESH");
    if (!path || !*path)
        return;
    const port::SlabTally& tally = port::Tally();
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%lld %lld %lld %lld %lld\n", static_cast<long long>(tally.blocksMade.load()),
                     static_cast<long long>(tally.bytesMade.load()), static_cast<long long>(tally.blocksReused.load()),
                     static_cast<long long>(tally.bytesCleared.load()),
                     static_cast<long long>(tally.clearNanoseconds.load()));
        std::fclose(f);
    }
}
inline const bool kFreshMemoryAtExit = std::atexit(WriteFreshMemory) == 0;

[[noreturn]] inline void Usage(const char* usage)
{
    std::fprintf(stderr, "usage: %s\n", usage);
    std::exit(2);
}

}  // namespace benchcmd
