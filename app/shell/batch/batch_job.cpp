#include "app/shell/batch/batch_job.h"

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/develop_save.h"

namespace shell {

namespace {

bool IsCameraRawKind(int32_t kind)
{
    return kind == 32 || kind == 33;
}

}  // namespace

void SetBatchCancel(bool cancel)
{
    // The loader and the save each watch a flag of their own.
    SetTransferCancelFlag(cancel ? 1 : 0);
    SetSaveCancelFlag(cancel ? 1 : 0);
}

bool IsBatchCancelled()
{
    return GetTransferCancelFlag() != 0;
}

int32_t LoadBatchJob(BatchJob& job)
{
    if (IsBatchCancelled())
        return kEngineCancelled;
    // Whatever its name, the load takes a mosaic as the camera's raw only
    // when it can be one.
    const int32_t result = LoadImageFile(&job.record, job.sourcePath.c_str(), job.sourceKind == kSaveRaw, 0);
    // Read also when the reader refused the image: its tags may say why.
    CEngineLockHold hold;
    job.sourceColors = ReadSourceColors(job.record.tags, job.sourceKind == kSaveExifJpeg);
    job.jpegDamage = result != 0 ? GetJpegDamage(job.record.tags) : 0;
    return result;
}

std::string BatchSettingsFile(const AutoSaveSettings& run, const std::string& temporaryFile)
{
    if (run.settingsMethod == 2)
        return run.settingsFile;
    if (run.settingsMethod == 1)
        return temporaryFile;
    return std::string();
}

bool PrepareBatchJob(BatchJob& job, const AutoSaveSettings& run, const std::string& settingsFile)
{
    CImageRecord& record = job.record;
    const bool keepOwn = run.ignoreRawSettings == 0 && SettingsTagPresent(record) != 0;
    if (!keepOwn) {
        if (!settingsFile.empty()) {
            int32_t width = 0;
            int32_t height = 0;
            GetDevelopedImageSize(record.imageData, &width, &height);
            if (!LoadImageAdjustmentFile(settingsFile.c_str(), record, width, height))
                return false;
        }
        // One image's turn in a settings file is no reason to turn every image of the run.
        record.sizeRes.ResetOrientation();
    }
    ResetRawOnlyAdjustments(record);
    job.outputType = run.fileType != kSaveSourceType ? run.fileType : job.sourceKind;
    return true;
}

void ResetRawOnlyAdjustments(CImageRecord& record)
{
    if (IsCameraRawKind(GetImageFileKind(record.tags)))
        return;
    record.exposureOn = 0;
    record.whiteBalanceOn = 0;
    record.noiseReductionOn = 0;
    record.exposure.Reset();
    record.whiteBalance.Reset();
    record.whiteBalance.gain1 = 1.0;
    record.whiteBalance.gain2 = 1.0;
    record.whiteBalance.mode = 2;
    record.noiseReduction.Reset();
}

int32_t BatchOutputMode(int32_t outputType, int32_t bitDepth)
{
    if (outputType == kSaveTiffCmyk)
        return kOutput8BitCmyk;
    // Only an RGB TIFF holds 16 bits; the setting stays stored while another type is chosen.
    return bitDepth == 1 && outputType == kSaveTiffRgb ? kOutputSourceDepth : kOutput8BitWorking;
}

int32_t BatchJpegQuality(const AutoSaveSettings& run, int32_t sourceKind)
{
    if (run.fileType == kSaveSourceType && sourceKind == kSaveExifJpeg)
        return 5;
    return run.GetJpegQuality();
}

int32_t SaveBatchJob(BatchJob& job, const AutoSaveSettings& run, bool copyShootingData)
{
    if (IsBatchCancelled())
        return kEngineCancelled;
    CDevelopParams params(job.record);
    CQzString caption;
    if (copyShootingData) {
        job.record.shooting.FormatAsText(caption);
        params.caption = caption;
    }
    int32_t result = 0;
    job.carriedProfileRefused = false;
    if (job.outputType == kSaveRaw) {
        // An XQV carries the source's model, and only the camera's loads
        // again: any other source would give a file the program refuses.
        if (!IsSupportedCameraFile(job.record.tags)) {
            job.saved = false;
            return kEngineNotCameraFile;
        }
        result = SaveImageWithSettings(&params, job.outputPath.c_str(), job.record.name);
    } else {
        // No other save between this one and the question about it.
        CEngineLockHold hold;
        result = SaveDevelopedImage(&params, job.outputPath.c_str(), BatchOutputMode(job.outputType, run.bitDepth),
                                    FileTypeToFormatCode(job.outputType), BatchJpegQuality(run, job.sourceKind));
        job.carriedProfileRefused = SaveReadCarriedProfileAsSrgb();
    }
    job.saved = result == 0;
    return result;
}

}  // namespace shell
