// A program test with two camera files in its scratch folder, a raw file as
// the camera writes it and a camera JPEG (bright block top left, dark bar on
// the right), whose image windows close at the end without a question.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/docview/image_frame.h"
#include "app/core/document/image_doc.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/shell/settings/settings.h"

namespace program_test {

class CameraFilesTest : public ProgramTest {
protected:
    using ProgramTest::ProgramTest;

    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            WriteCameraFiles();
    }

    // Nothing to save: the windows close without a question.
    void Finish()
    {
        if (TestApp().m_pMainWnd) {
            HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
            for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                if (auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child)))
                    if (auto* doc = dynamic_cast<CImageDoc*>(frame->GetActiveDocument()))
                        doc->SetModifiedFlag(FALSE);
        }
        ProgramTest::Finish();
    }

    static constexpr int32_t kRawWidth = 2012, kRawHeight = 1324;
    std::string rawPath, jpegPath;

private:
    void WriteCameraFiles()
    {
        using namespace save_test;
        IVorlatManager* manager = MakeManager(65536);
        // The camera's small sensor, as only a sensor's mosaic opens as its
        // raw: written once in the program, copied after.
        static std::vector<uint8_t> raw;
        rawPath = Absolute(scratch / "DSC_0001.xqv");
        if (raw.empty()) {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", true);
            IVorlatImage* image = MakeImage(manager, 64, kRawWidth, kRawHeight, RawSamples(kRawWidth, kRawHeight));
            ASSERT_EQ(0, WriteWithLibrary(rawPath, image, tags.tags, kFormatRawTiff, 0));
            image->Destroy();
            raw = ReadAll(rawPath);
        } else {
            std::ofstream(rawPath, std::ios::binary)
                .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        }
        {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", false);
            jpegPath = Absolute(scratch / "DSC_0002.jpg");
            // Quality 5: full-resolution colour, so the block and the bar keep their edges.
            IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
            ASSERT_EQ(0, WriteWithLibrary(jpegPath, image, tags.tags, kFormatExifJpeg, 5));
            image->Destroy();
        }
        manager->Destroy();
    }
};

// With a thumbnail folder of its own in the scratch folder and no list of
// received pictures at the start.
class ThumbnailFolderTest : public CameraFilesTest {
protected:
    using CameraFilesTest::CameraFilesTest;

    void SetUp() override
    {
        CameraFilesTest::SetUp();
        if (HasFatalFailure()) return;
        if (HasFatalFailure())
            return;
        listPath = shell::GetProgramFolder() + "Image.lst";
        std::filesystem::remove(listPath);
        thumbs = scratch / "Thumb";
        std::filesystem::create_directories(thumbs);
        shell::SetStringSetting(kThumbnailFolder, Absolute(thumbs).c_str());
    }
    void TearDown() override
    {
        // Received pictures are read-only; a test may have moved the folder
        // out of the scratch folder (a full disk).
        std::error_code ignored;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(thumbs, ignored))
            ::SetFileAttributesA(Absolute(entry.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove(listPath, ignored);
        CameraFilesTest::TearDown();
    }

    static constexpr shell::SettingId kThumbnailFolder = 1046;
    std::string listPath;
    std::filesystem::path thumbs;
};

}  // namespace program_test
