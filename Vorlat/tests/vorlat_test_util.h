// Helpers shared by the framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Vorlat/Vorlat.h"
#include "Vorlat/VorlatManager_impl.h"
#include "Vorlat/tests/vorlat_error_test_util.h"

namespace vorlat_test {

// The values of a chain, newest first, without the location frames; destroys the chain.
inline std::vector<int32_t> Values(IVorlatError* err)
{
    std::vector<int32_t> values;
    // Frames are read through Next before the chain is destroyed; a null chain gives an empty
    // list.
    for (IVorlatError* f = err; f; f = f->Next()) {
        if (f->GetValue() != kVorlatErrLocation)
            values.push_back(f->GetValue());
    }
    if (err)
        err->Destroy();
    return values;
}

// How many destinations a source feeds (-1 when the count fails).
inline int32_t DestinationCount(const IVorlatDataSource* source)
{
    int32_t count = -1;
    // A failed call records a test failure and leaves count at -1.
    EXPECT_EQ(Deepest(VorlatGetDataDestinationCount(source, &count)), 0);
    return count;
}

// The newest value that is not a location frame (0 for success); destroys the chain.
inline int32_t Failure(IVorlatError* err)
{
    std::vector<int32_t> values = Values(err);
    // The front entry is the newest frame.
    return values.empty() ? 0 : values.front();
}

// ASSERT returns from the enclosing function on failure, so this fits only functions returning
// void; the message names the failing call.
#define VORLAT_OK(call) ASSERT_EQ(::vorlat_test::Deepest(call), 0) << #call

inline std::string ScratchPath(const char* stem)
{
    // The test run's random seed and a shared counter give each call its own path; the atomic
    // keeps the counter right when tests run on several threads.
    static std::atomic<int> counter{0};
    return std::string(TESS_SCRATCH_DIR) + "/" + stem + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + std::to_string(counter++) + ".tmp";
}

inline _VorlatFile FileName(const std::string& path)
{
    _VorlatFile file{};
    // The struct is zero-filled first and at most size-1 bytes are copied, so the path stays
    // terminated; longer paths are cut short.
    std::strncpy(file.path, path.c_str(), sizeof file.path - 1);
    return file;
}

// A manager with its page file in the scratch folder.
inline CVorlatManager* MakeManager(int32_t memoryBytes, int32_t tileBytes, const char* stem = "vorlat")
{
    IVorlatManager* manager = nullptr;
    // Failures are recorded with EXPECT, so the test goes on and the caller gets whatever pointer
    // CreateManager left.
    IVorlatError* err = IVorlatManager::CreateManager(&manager, FileName(ScratchPath(stem)), memoryBytes, tileBytes, 0);
    EXPECT_EQ(Deepest(err), 0);
    return static_cast<CVorlatManager*>(manager);
}

inline IVorlatImage* MakeImage(IVorlatManager* manager, int32_t usage, int32_t colorSpace, int32_t width,
                               int32_t height)
{
    IVorlatImage* image = nullptr;
    // The colour space is set before the size; failures are recorded, but the image is still
    // returned.
    EXPECT_EQ(Deepest(manager->CreateImage(&image, usage)), 0);
    EXPECT_EQ(Deepest(image->SetColorSpace(colorSpace)), 0);
    EXPECT_EQ(Deepest(image->SetSize(width, height)), 0);
    return image;
}

inline int64_t FileLength(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // -1 when the file is missing or its size can't be read.
    return ec ? -1 : static_cast<int64_t>(size);
}

inline void DrainIdle(IVorlatManager* manager)
{
    bool more = true;
    // Async is called until it reports no more work, at most 10000 times; the test fails if work
    // is still left after that.
    for (int i = 0; more && i < 10000; ++i)
        VORLAT_OK(manager->Async(&more));
    ASSERT_FALSE(more);
}

// Locks and unlocks tile (column, 0), writing value into its first byte when asked.
inline void Touch(IVorlatImage* image, int32_t column, int value = -1)
{
    void* bits = nullptr;
    VORLAT_OK(image->LockTile(&bits, column, 0, nullptr));
    if (value >= 0) {
        // The tile is marked dirty after the write, so the change counts as modified data.
        static_cast<uint8_t*>(bits)[0] = static_cast<uint8_t>(value);
        IVorlatTile* tile = nullptr;
        VORLAT_OK(image->GetTile(&tile, column, 0));
        tile->SetDirty(true);
    }
    VORLAT_OK(image->UnlockTile(column, 0));
}

inline uint8_t FirstByte(IVorlatImage* image, int32_t column)
{
    void* bits = nullptr;
    // EXPECT rather than ASSERT, because this function returns a value.
    EXPECT_EQ(Deepest(image->LockTile(&bits, column, 0, nullptr)), 0);
    const uint8_t value = static_cast<uint8_t*>(bits)[0];
    EXPECT_EQ(Deepest(image->UnlockTile(column, 0)), 0);
    return value;
}

// A destination that records what it hears.
class Recorder : public IVorlatDataDestination {
public:
    struct Heard {
        const IVorlatDataSource* source;
        int32_t code;
    };
    explicit Recorder(std::vector<std::string>* log = nullptr, const char* name = "") : log_(log), name_(name) {}
    ~Recorder() override = default;

    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override
    {
        // Every call is recorded before any hook runs or any failure is returned.
        heard.push_back({source, code});
        if (code == kVorlatNotifySize && param)
            lastSize = *static_cast<ChangeSize*>(param);
        if (code == kVorlatNotifyDataChanged && param)
            lastRect = *static_cast<RECT*>(param);
        // The shared log gets this recorder's name, giving the order in which several recorders
        // heard.
        if (log_)
            log_->push_back(name_);
        if (onNotify)
            onNotify();
        // A nonzero failValue makes the call fail with that value, after it has been recorded.
        if (failValue)
            return IVorlatError::Add(nullptr, 99, 1, 0, failValue);
        return nullptr;
    }

    std::vector<Heard> heard;
    ChangeSize lastSize{};
    RECT lastRect{};
    int32_t failValue = 0;
    std::function<void()> onNotify;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

} // namespace vorlat_test
