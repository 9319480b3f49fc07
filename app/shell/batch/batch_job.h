// The work on one file of a folder batch, apart from the dialog's threads:
// loading the source into an image record, giving it the run's settings,
// and developing and writing the output. The loader and saver threads run
// LoadBatchJob and SaveBatchJob; PrepareBatchJob runs on the dialog's
// thread between the two.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/record/image_record.h"
#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/batch/source_colors.h"

namespace shell {

struct BatchJob {
    std::string sourcePath;
    std::string outputPath;
    int32_t sourceKind = 0;  // 3 JPEG, 5 TIFF, 1 raw
    int32_t outputType = 0;  // a save file type, never 0 once prepared
    CImageRecord record;
    bool saved = false;
    // The source carries a profile that could not be used: read as sRGB.
    bool carriedProfileRefused = false;
    // What the load found the source's colours to be, whole or refused: the
    // cause when the source cannot be developed.
    SourceColors sourceColors = kColorsUntold;
    // The damage a JPEG source was refused for (kTagJpegDamage's value), 0 for none.
    uint32_t jpegDamage = 0;
};

// The run's cancel request, read by both workers at their start and by the
// loader and the save while they work. Any thread may set it.
void SetBatchCancel(bool cancel);
bool IsBatchCancelled();

// 0, -123 when cancelled, -231 for a raw file that is not an unedited
// camera file, or the loader's failure. Sets job.sourceColors and job.jpegDamage.
int32_t LoadBatchJob(BatchJob& job);

// The run's settings on the loaded record: a record that brought its own
// settings keeps them unless the run ignores them; otherwise the settings
// file (empty: none) is applied and the orientation it may carry cleared.
// Images that are not camera raw lose the raw-only adjustments. Fixes the
// output type. `settingsFile`: the record's file for method 2, else the
// run's temporary file of the current settings ("" for method 0). False
// when the settings file cannot be read whole: the image must not be
// developed with other settings.
bool PrepareBatchJob(BatchJob& job, const AutoSaveSettings& run, const std::string& settingsFile);

// An image that is not camera raw has no use for the exposure, white
// balance and noise reduction of raw development: switched off and reset.
void ResetRawOnlyAdjustments(CImageRecord& record);

// The settings file that method `run.settingsMethod` applies; "" for none.
std::string BatchSettingsFile(const AutoSaveSettings& run, const std::string& temporaryFile);

// Develops and writes the output (a raw output keeps its data and stores
// the settings in it). 0, -123 when cancelled, -240 disk full, -231 (nothing
// written) for an XQV of a source whose tags do not name the camera, or the
// writer's failure; a failed write leaves no file at the output path.
// With `copyShootingData` the shooting data go into the output's caption.
// Sets job.carriedProfileRefused as the develop found the source's profile.
int32_t SaveBatchJob(BatchJob& job, const AutoSaveSettings& run, bool copyShootingData);

// The writer's output mode: 2 for CMYK, 1 for a 16-bit RGB TIFF, else 0
// (JPEG and BMP have 8 bits whatever the bit-depth setting says).
int32_t BatchOutputMode(int32_t outputType, int32_t bitDepth);
// JPEG quality of the run; a JPEG source saved as its own type keeps the best.
int32_t BatchJpegQuality(const AutoSaveSettings& run, int32_t sourceKind);

}  // namespace shell
