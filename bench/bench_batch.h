// What the folder-batch benchmarks share: the engine over profiles written
// into a scratch folder, and the run record of a batch that applies no
// settings file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "QRV/tools/icc_writer.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/load/load_context.h"
#include "app/shell/batch/batch_job.h"
#include "app/shell/batch/batch_run_rules.h"
#include "bench/tools/command.h"

namespace bench {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        benchcmd::Fail(path.c_str(), nullptr);
    std::fclose(f);
}

// The engine as the program starts it, its working, CMYK and
// lightness-chroma-hue profiles in `folder` (also the engine folder).
class BatchEngine {
public:
    BatchEngine(const std::string& folder, const std::vector<uint8_t>& working)
        : manager_(benchcmd::OpenManager()), working_(folder + "/working.icc")
    {
        CreateColorEnginePool();
        SetImageManager(manager_);
        SetLoadImageManager(manager_);
        const std::string cmyk = folder + "/cmyk.icc", lch = folder + "/lch.icc";
        WriteFile(working_, working);
        WriteFile(cmyk, qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build());
        WriteFile(lch, qrvtool::LchProfile().Build());
        if (!SetColorProfilePaths(working_.c_str(), cmyk.c_str(), lch.c_str(), working_.c_str()) ||
            !SetEngineFolder((folder + "/").c_str()))
            benchcmd::Fail("profiles", nullptr);
        shell::SetBatchCancel(false);
    }
    ~BatchEngine()
    {
        SetLoadImageManager(nullptr);
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        manager_->Destroy();
    }
    BatchEngine(const BatchEngine&) = delete;
    BatchEngine& operator=(const BatchEngine&) = delete;

    IVorlatManager* Manager() const { return manager_; }
    const std::string& WorkingPath() const { return working_; }

private:
    IVorlatManager* manager_;
    std::string working_;
};

// A folder batch of the given save type that ignores the sources' own settings.
inline shell::AutoSaveSettings BatchRun(int32_t fileType)
{
    shell::AutoSaveSettings run;
    run.leading = shell::kBatchModeBatch;
    run.source = 1;
    run.settingsMethod = 0;
    run.ignoreRawSettings = 1;
    run.fileType = fileType;
    run.jpegListPosition = 2;
    return run;
}

}  // namespace bench
