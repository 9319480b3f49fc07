// The bookkeeping of a folder batch, apart from its window and threads:
// the queue and snapshot of the source folder, the outputs' names, what is
// logged for each loaded or written file, when a source may be deleted,
// and the counts. The dialog feeds it the results of its loader and saver
// threads and of its folder rescans; every call is on the dialog's thread.
//
// A watched folder receives files that may still be written to, piece by
// piece: a new file is taken only once a scan found it as the scan before
// did (size and time), and a file that failed (to load, or to be developed
// and written) is taken again whenever it changes. Such a failure is logged
// only when the run ends with the file still failed (FinishWatch).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/engine/image_open.h"
#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/batch/batch_output_name.h"
#include "app/shell/batch/folder_snapshot.h"
#include "app/shell/batch/source_colors.h"

namespace shell {

// A log or message text with %1 and %2 replaced by the two names.
std::string Fill(const std::string& pattern, const std::string& first, const std::string& second = {});

// Result codes of the loader and saver.
constexpr int32_t kBatchCancelled = -123;
constexpr int32_t kBatchBadColorSpace = -230;  // a colour type the develop refuses
constexpr int32_t kBatchNotCameraFile = -231;
constexpr int32_t kBatchRefusedAtLoad = -234;  // the reader took no row of the image
constexpr int32_t kBatchDiskFull = -240;

// The log's texts; the defaults are the program's English ones, which the
// program loads from its string table.
struct FolderBatchTexts {
    std::string loadError = "Error loading %1.";
    std::string notCameraFile =
        "Error loading %1.  This file was not created by the Korva M4/M4H/M4X or "
        "has been edited and was not saved "
        "in XQV format.";
    // A source whose XQV the program would refuse to load again.
    std::string notCameraXqv =
        "%1 cannot be saved in XQV format: it was not created by the Korva M4/M4H/M4X or has been edited.";
    std::string cancelled = "Cancelled by the user.";
    std::string diskFull = "Disk full error -- image not saved.";
    std::string writeError = "Error writing %1.";
    std::string wouldReplaceSource = "%1 would have replaced a source image; it was saved as %2.";
    std::string alreadyWritten = "%1 was already written in this batch; it was saved as %2.";
    std::string noOutputName = "No file name is free for %1.";
    std::string notDeleted = "%1 was not deleted: its output could not be verified.";
    std::string deleteFailed = "%1 could not be deleted.";
    std::string settingsNotRead = "%1: the settings file %2 could not be read; the image was not saved.";
    std::string profileNotUsed = "%1 carries a colour profile that cannot be used; its colours were read as sRGB.";
    std::string cmykNotDeveloped = "%1 is a CMYK image, which cannot be developed; it was not saved.";
    std::string grayNotDeveloped = "%1 is a grayscale image, which cannot be developed; it was not saved.";
    std::string paletteNotDeveloped = "%1 is a colour palette image, which cannot be developed; it was not saved.";
    std::string alphaNotDeveloped =
        "%1 is an RGB image with an alpha channel, which cannot be developed; it was not saved.";
    std::string colorsNotDeveloped = "%1 holds colours of a kind that cannot be developed; it was not saved.";
    std::string floatNotDeveloped =
        "%1 holds floating-point samples, which cannot be developed; it was not saved.";
    std::string signedNotDeveloped = "%1 holds signed samples, which cannot be developed; it was not saved.";
    std::string samplesNotDeveloped =
        "%1 holds samples of a format that cannot be developed; it was not saved.";
    std::string severalFullSize =
        "%1 holds several full-size images of different sizes in its SubIFDs, and which is the picture "
        "cannot be told; it was not saved.";
    std::string noFullSize =
        "%1 marks its first image as reduced and none of the images in its SubIFDs as the full-size "
        "picture; it was not saved.";
    std::string severalAlike =
        "%1 holds several full-size images of the same size in its SubIFDs, and which is the picture "
        "cannot be told; it was not saved.";
    std::string mosaicNotDeveloped =
        "%1 holds a colour filter array mosaic of another program, which cannot be developed; it was not saved.";
    std::string jpegDamaged = "%1: its JPEG data is damaged (%2); it was not saved.";
    std::array<std::string, 8> jpegDamage = DefaultJpegDamagePhrases();
};

// What the batch needs of the disk and the log.
struct FolderBatchEnvironment {
    std::function<void(const std::string& message)> log;
    NumberedNamer numbered;
    // Size of a file, -1 when there is none.
    std::function<int64_t(const std::string& path)> fileSize;
    std::function<bool(const std::string& path)> removeFile;
    // The extension (".tif") of a save type or source kind.
    std::function<std::string(int32_t type)> extension;
};

// What follows a written file.
enum FolderBatchAfterWrite : int32_t {
    kGoOn = 0,
    kStopDiskFull = 1,  // the run stops with the disk-full message
};

class FolderBatch {
public:
    FolderBatch(const AutoSaveSettings& record, FolderBatchEnvironment environment, FolderBatchTexts texts = {});

    // The first scan: sorted into the queue and kept as the snapshot; its length
    // is the expected total.
    void Begin(FileList scan);
    // Takes the next file off the queue; false when the queue is empty.
    bool TakeNext(CFileNameAndTime* next);
    void ClearQueue() { queue_.clear(); }
    bool IsQueueEmpty() const { return queue_.empty(); }

    // After the loader: a failure is logged and counted (false), or, in a
    // watched run, kept to be tried again once the file changes; on success
    // the output's path (false and logged when no name is free). The output
    // joins the own outputs, so that a watched folder does not take it in.
    // `sourceColors`: what the load found, which names the cause when the
    // reader refused the image at its start; `jpegDamage`: the damage a
    // JPEG was refused for (kTagJpegDamage), which names the cause whenever
    // the load failed.
    bool Loaded(int32_t result, const CFileNameAndTime& source, std::string* output,
                SourceColors sourceColors = kColorsUntold, uint32_t jpegDamage = 0);
    // A loaded file that the run's settings file could not be given to: logged
    // and counted. Not tried again, since the file itself may be fine.
    void SettingsNotRead(const CFileNameAndTime& source, const std::string& settingsFile);
    // After the saver. `existedBefore`: the output's name was taken before
    // this write. A partial output under a new name is removed; a failure is
    // logged and counted, or in a watched run kept as after the loader;
    // "Delete" removes the source only when the output is another, non-empty
    // file. `sourceColors`: the loaded source's, which names the cause
    // when the develop refused its colour type.
    FolderBatchAfterWrite Written(int32_t result, const CFileNameAndTime& source, const std::string& output,
                                  bool existedBefore, SourceColors sourceColors = kColorsUntold);
    // A developed source carries a profile that could not be used and was
    // read as sRGB: logged, naming the source, whether or not it was saved.
    void CarriedProfileNotUsed(const CFileNameAndTime& source);

    // A rescan of the watched folder; answers how many files were new (queued or
    // own).
    int32_t Rescan(const std::vector<WatchedEntry>& entries);
    // New files seen once, waiting for a scan that finds them unchanged.
    bool HasWaitingFiles() const { return !waiting_.empty(); }
    // The end of a watched pass: the expected total is no longer known.
    void StartWatching() { expectedTotal_ = 0; }
    // The end of a watched run: each file that still fails is logged and
    // counted, and a later failure is logged at once.
    void FinishWatch();

    int32_t FilesSaved() const { return filesSaved_; }
    int32_t FailedFiles() const { return failed_; }
    int32_t ExpectedTotal() const { return expectedTotal_; }
    bool ErrorsLogged() const { return errors_; }
    // The outputs saved since the last call (for the cataloguing hand-off).
    std::vector<std::string> TakeSavedPaths();
    const FileList& Queue() const { return queue_; }
    const FileList& Snapshot() const { return snapshot_; }

private:
    // A file that failed in a watched run, as the folder showed it then.
    struct FailedFile {
        std::string path;
        int32_t kind = 0;
        int64_t size = -1;
        uint32_t timeLow = 0;
        uint32_t timeHigh = 0;
        std::string message;
    };

    void Log(const std::string& text, const std::string& first = {}, const std::string& second = {});
    void Record(const std::string& message);
    // Why a source of these colours was not developed; null when the file
    // does not say what they are (RGB, or nothing).
    const std::string* NotDevelopedText(SourceColors colors) const;
    // In a watched run a failed file waits for a change instead of failing for
    // good.
    bool KeepForRetry(const CFileNameAndTime& source, const std::string& message);

    AutoSaveSettings record_;
    FolderBatchEnvironment env_;
    FolderBatchTexts texts_;
    FileList queue_;
    FileList snapshot_;
    FileList ownOutputs_;
    // The file taken off the queue last: the loader works on it.
    CFileNameAndTime taken_{"", 0, 0, 0};
    std::vector<WatchedEntry> waiting_;
    std::vector<FailedFile> failedFiles_;
    FileMatch match_;
    std::vector<std::string> written_;
    std::vector<std::string> savedPaths_;
    int32_t filesSaved_ = 0;
    int32_t failed_ = 0;
    int32_t expectedTotal_ = 0;
    bool errors_ = false;
    bool watchFinished_ = false;
};

}  // namespace shell
