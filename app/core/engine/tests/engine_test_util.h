// Helpers of the engine tests: a tile manager, small images, a tag store,
// and a fixture that starts and stops the engine around each test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlat/Vorlat.h"
#include "app/core/engine/develop_engine.h"
#include "fileio/VorlatLoad.h"
#include "fileio/VorlatStream.h"
#include "fileio/VorlatTagControl.h"
#include "Vorlat/tests/vorlat_error_test_util.h"

namespace engine_test {

using vorlat_test::Deepest;

#define ENGINE_OK(call) ASSERT_EQ(::engine_test::Deepest(call), 0) << #call

// Unique within the process and across runs, so that runs never share a file.
inline std::string ScratchPath(const std::string& stem)
{
    static const long long run = static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    static std::atomic<int> counter{0};
    return std::string(TESS_SCRATCH_DIR) + "/engine_" + stem + "_" + std::to_string(run) + "_" +
           std::to_string(counter++);
}

inline _VorlatFile FileName(const std::string& path)
{
    _VorlatFile file{};
    std::strncpy(file.path, path.c_str(), sizeof file.path - 1);
    return file;
}

inline IVorlatManager* MakeManager(int32_t tileBytes = 16384)
{
    IVorlatManager* manager = nullptr;
    EXPECT_EQ(0, Deepest(IVorlatManager::CreateManager(&manager, FileName(ScratchPath("page") + ".tmp"), 1 << 24,
                                                       tileBytes, 0)));
    return manager;
}

// An image of the colour space and size, its rows filled from packed bytes
// when given.
inline IVorlatImage* MakeImage(IVorlatManager* manager, int32_t colorSpace, int32_t width, int32_t height,
                               std::vector<uint8_t> bytes = {})
{
    IVorlatImage* image = nullptr;
    EXPECT_EQ(0, Deepest(manager->CreateImage(&image, 0)));
    EXPECT_EQ(0, Deepest(image->SetColorSpace(colorSpace)));
    EXPECT_EQ(0, Deepest(image->SetSize(width, height)));
    if (!bytes.empty()) {
        const int32_t rowBytes = static_cast<int32_t>(bytes.size()) / height;
        const RECT all = {0, 0, width, height};
        EXPECT_EQ(0, Deepest(image->SetData(bytes.data(), rowBytes, all)));
    }
    return image;
}

// A tag store freed at the end of the scope.
struct Tags {
    IVorlatTagControl* tags = nullptr;
    Tags() { EXPECT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags))); }
    ~Tags() { tags->Destroy(); }
    Tags(const Tags&) = delete;
    Tags& operator=(const Tags&) = delete;

    void Set(TagId tag, uint32_t type, const void* data, uint32_t bytes)
    {
        if (!tags->IsExist(tag, 0)) {
            EXPECT_EQ(0, Deepest(tags->AddTag(tag))) << std::hex << tag;
        }
        EXPECT_EQ(0, Deepest(tags->SetTagValue(tag, type, bytes, data, 0))) << std::hex << tag;
    }
    void SetLong(TagId tag, int32_t value) { Set(tag, kTagTypeLongs, &value, 4); }
    void SetText(TagId tag, const char* text) { Set(tag, kTagTypeText, text, static_cast<uint32_t>(std::strlen(text) + 1)); }
};

// Writes the image with the tags through the file library's saver (option:
// the format's, a JPEG's quality level); the error value or 0. The image
// stays the caller's.
inline int32_t WriteWithLibrary(const std::string& path, IVorlatImage* image, IVorlatTagControl* tags, int32_t format,
                                int32_t option = 0)
{
    IVorlatFileStream* stream = nullptr;
    IVorlatSave* save = nullptr;
    int32_t error = Deepest(IVorlatFileStream::CreateFileStream(&stream));
    if (!error)
        error = Deepest(stream->SetFile(FileName(path)));
    if (!error)
        error = Deepest(IVorlatSave::CreateSave(&save));
    if (!error)
        error = Deepest(save->AttachStream(stream, tags, format, option));
    if (!error)
        error = Deepest(save->BeginSave(image, nullptr, 0));
    while (!error && !save->IsFinished())
        error = Deepest(save->Execute());
    if (save) {
        save->DetachStream();
        save->Destroy();
    }
    if (stream)
        stream->Destroy();
    return error;
}

// As WriteWithLibrary, then destroys the image, so that a test can write an
// image it makes in the call.
inline int32_t WriteImageFile(IVorlatImage* image, IVorlatTagControl* tags, uint32_t format, const std::string& path,
                              int32_t option = 0)
{
    const int32_t error = WriteWithLibrary(path, image, tags, static_cast<int32_t>(format), option);
    image->Destroy();
    return error;
}

// The engine started with its own image manager for each test.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = MakeManager(65536);
        CreateColorEnginePool();
        SetImageManager(manager);
    }
    void TearDown() override
    {
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        manager->Destroy();
    }
    IVorlatManager* manager = nullptr;
};

}  // namespace engine_test
