// One source file through the folder batch as its dialog takes it: loaded,
// judged, given the run's settings, developed and written by the real
// engine, and every line the run logs for it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/core/load/load_context.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/shell/batch/batch_job.h"
#include "app/shell/batch/folder_batch.h"

namespace batch_test {

struct RoadResult {
    std::vector<std::string> lines;
    bool saved = false;
    bool outputLeft = false;  // a file stands at the output's path afterwards
    std::string output;       // the output's path, once the file was loaded
    int32_t failed = 0;       // the batch's count of failed files
    int32_t filesSaved = 0;
};

class BatchRoadFixture : public save_test::SaveFixture {
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        SetLoadImageManager(manager);
        shell::SetBatchCancel(false);
        run.fileType = shell::kSaveTiffRgb;
        run.settingsMethod = 0;
        run.ignoreRawSettings = 1;
    }
    void TearDown() override
    {
        shell::SetBatchCancel(false);
        SetLoadImageManager(nullptr);
        SaveFixture::TearDown();
    }

    // `kind`: the batch's source kind (3 JPEG, 5 TIFF).
    RoadResult Through(const std::string& path, int32_t kind)
    {
        RoadResult result;
        shell::FolderBatchEnvironment env;
        env.log = [&](const std::string& line) { result.lines.push_back(line); };
        env.numbered = [this](const std::string&, const std::string& extension) {
            return At("out" + std::to_string(++outputs) + extension);
        };
        env.fileSize = [](const std::string& p) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(p, ec);
            return ec ? int64_t{-1} : static_cast<int64_t>(size);
        };
        env.removeFile = [](const std::string& p) {
            std::error_code ec;
            return std::filesystem::remove(p, ec);
        };
        env.extension = [](int32_t) { return std::string(".tif"); };
        shell::FolderBatch batch(run, env);
        const CFileNameAndTime source(path.c_str(), 0, 0, kind);
        shell::BatchJob job;
        job.sourcePath = path;
        job.sourceKind = kind;
        std::string output;
        const int32_t loaded = shell::LoadBatchJob(job);
        if (!batch.Loaded(loaded, source, &output, job.sourceColors, job.jpegDamage)) {
            result.failed = batch.FailedFiles();
            return result;
        }
        EXPECT_TRUE(shell::PrepareBatchJob(job, run, ""));
        job.outputPath = output;
        result.output = output;
        const int32_t written = shell::SaveBatchJob(job, run, false);
        batch.Written(written, source, output, false, job.sourceColors);
        result.saved = written == 0;
        result.outputLeft = std::filesystem::exists(output);
        result.failed = batch.FailedFiles();
        result.filesSaved = batch.FilesSaved();
        return result;
    }

    // A TIFF of SubIFDs through the road as an RGB TIFF: refused with the one
    // line `refusal` (nothing saved, nothing left behind), or saved and read
    // back into `developed[key]`, equal to `developed[like]` when `like` is
    // given, else `width` x `height`.
    void ExpectSubIfdLayout(const std::string& path, const std::string* refusal,
                            std::map<std::string, save_test::Reread>& developed, const std::string& key,
                            const char* like, int32_t width, int32_t height)
    {
        const RoadResult result = Through(path, shell::kSaveTiffRgb);
        if (refusal) {
            EXPECT_FALSE(result.saved);
            EXPECT_FALSE(result.outputLeft);
            EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(*refusal, path)});
            return;
        }
        EXPECT_TRUE(result.saved);
        EXPECT_TRUE(result.lines.empty()) << result.lines.front();
        const save_test::Reread output = save_test::ReadBack(manager, result.output);
        ASSERT_EQ(0, output.error);
        developed[key] = output;
        if (like) {
            const save_test::Reread& earlier = developed.at(like);
            EXPECT_EQ(earlier.width, output.width);
            EXPECT_EQ(earlier.height, output.height);
            EXPECT_TRUE(earlier.pixels == output.pixels);
            return;
        }
        EXPECT_EQ(width, output.width);
        EXPECT_EQ(height, output.height);
    }

    shell::AutoSaveSettings run;
    int outputs = 0;
};

}  // namespace batch_test
