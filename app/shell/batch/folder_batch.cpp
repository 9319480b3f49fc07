/*
 * Keeps the state of one folder batch between the dialog's loader, saver and rescan results. Begin
 * sorts the first scan into a queue and a snapshot, TakeNext hands files out one at a time, and
 * each taken file then gets Loaded and, when that succeeds, Written. Loaded picks the output name
 * against every source the run knows and records it in written_ and ownOutputs_, so later names
 * and rescans avoid it; Written removes partial outputs, deletes sources on request and counts
 * saves. In a watched run a failure goes to failedFiles_ instead of the log, Rescan brings changed
 * or steady new files into the queue, and FinishWatch logs what still fails.
 */
#include "app/shell/batch/folder_batch.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace shell {

std::string Fill(const std::string& pattern, const std::string& first, const std::string& second)
{
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? first : second;
            // Skips the digit that follows the '%'.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

// The settings record is held by value, so later changes to the caller's record do not reach a
// running batch.
FolderBatch::FolderBatch(const AutoSaveSettings& record, FolderBatchEnvironment environment, FolderBatchTexts texts)
    : record_(record), env_(std::move(environment)), texts_(std::move(texts))
{
}

void FolderBatch::Log(const std::string& text, const std::string& first, const std::string& second)
{
    Record(Fill(text, first, second));
}

void FolderBatch::Record(const std::string& message)
{
    // Set even when no log function was given, so ErrorsLogged still reports the failure.
    errors_ = true;
    if (env_.log)
        env_.log(message);
}

void FolderBatch::Begin(FileList scan)
{
    queue_ = std::move(scan);
    queue_.sort();
    // The snapshot is the sorted scan before any file is taken; ownOutputs_ is emptied so a second
    // Begin starts with no outputs of its own.
    snapshot_ = queue_;
    ownOutputs_.clear();
    expectedTotal_ = static_cast<int32_t>(queue_.size());
}

bool FolderBatch::TakeNext(CFileNameAndTime* next)
{
    if (queue_.empty())
        return false;
    *next = queue_.front();
    queue_.pop_front();
    // Remembers the entry as queued, whose time KeepForRetry prefers over the one the caller
    // passes.
    taken_ = *next;
    return true;
}

bool FolderBatch::Loaded(int32_t result, const CFileNameAndTime& source, std::string* output,
                         SourceColors sourceColors, uint32_t jpegDamage)
{
    const std::string path = static_cast<const char*>(source.GetPath());
    if (result != 0) {
        // A reader that refused the image at its start may have refused its
        // colours or samples (CMYK JPEG, Lab, floating point); a later
        // failure is the file's own, whatever its colours. Damaged data is
        // named wherever the decoder found it.
        const std::string* refused = result == kBatchRefusedAtLoad ? NotDevelopedText(sourceColors) : nullptr;
        const std::string damage = JpegDamageDetail(texts_.jpegDamage, jpegDamage);
        // Chosen in this order: not a camera file, cancelled, JPEG damage, a colour cause, then
        // the plain load error. Example: kBatchRefusedAtLoad with kColorsCmyk and no damage phrase
        // gives cmykNotDeveloped filled with the path.
        const std::string message = result == kBatchNotCameraFile ? Fill(texts_.notCameraFile, path, {})
                                    : result == kBatchCancelled   ? texts_.cancelled
                                    : !damage.empty()             ? Fill(texts_.jpegDamaged, path, damage)
                                    : refused                     ? Fill(*refused, path)
                                                                  : Fill(texts_.loadError, path, {});
        // A cancel is logged at once even in a watched run; any other failure is offered to
        // KeepForRetry and logged here only when it declines.
        if (result == kBatchCancelled || !KeepForRetry(source, message)) {
            Record(message);
            ++failed_;
        }
        return false;
    }
    BatchOutputRequest request;
    request.sourcePath = path;
    request.sourceKind = source.GetType();
    request.fileType = record_.fileType;
    request.useSourceFolder = record_.useSourceFolder != 0;
    request.useSourceFileName = record_.useSourceFileName != 0;
    request.destinationFolder = record_.destinationFolder;
    // The extension follows the chosen save type, or the source's own kind when the type is 0.
    const std::string extension = env_.extension(record_.fileType ? record_.fileType : source.GetType());
    // Every source this run has seen or still waits for is protected, the
    // files that failed to load and those that wait to hold still too.
    FileList sources = snapshot_;
    sources.insert(sources.end(), queue_.begin(), queue_.end());
    for (const FailedFile& failed : failedFiles_)
        sources.emplace_back(failed.path.c_str(), failed.timeLow, failed.timeHigh, failed.kind);
    for (const WatchedEntry& entry : waiting_)
        sources.emplace_back(entry.path.c_str(), entry.timeLow, entry.timeHigh, entry.kind);
    // written_ holds every output name chosen so far in this run and is passed beside the
    // protected sources.
    const BatchOutputName name = MakeBatchOutputName(request, extension, sources, written_, env_.numbered, match_);
    // An empty path means no name was free; the source is counted as failed.
    if (name.path.empty()) {
        Log(texts_.noOutputName, path);
        ++failed_;
        return false;
    }
    if (name.renamed != kOutputNameAsChosen) {
        std::string folder = request.useSourceFolder ? FolderOfPath(path) : request.destinationFolder;
        if (folder.empty() || folder.back() != '\\')
            folder += '\\';
        // Rebuilds the name the output would have had (folder, base name, extension) so the log
        // shows it beside the name actually given.
        const std::string chosen = folder + BaseNameOfPath(path) + extension;
        Log(name.renamed == kOutputWouldReplaceSource ? texts_.wouldReplaceSource : texts_.alreadyWritten, chosen,
            name.path);
    }
    written_.push_back(name.path);
    // Stored with time 0 and the output's kind so a rescan recognises the file as the batch's own
    // instead of a new source.
    ownOutputs_.emplace_back(name.path.c_str(), 0, 0, record_.fileType ? record_.fileType : source.GetType());
    *output = name.path;
    return true;
}

void FolderBatch::SettingsNotRead(const CFileNameAndTime& source, const std::string& settingsFile)
{
    Log(texts_.settingsNotRead, static_cast<const char*>(source.GetPath()), settingsFile);
    ++failed_;
}

bool FolderBatch::KeepForRetry(const CFileNameAndTime& source, const std::string& message)
{
    // Only a watched run before FinishWatch keeps failures; otherwise the caller logs them at
    // once.
    if (!record_.scanForNewFiles || watchFinished_)
        return false;
    // Perhaps caught half-written: taken again once it changes, and out of
    // the snapshot until then.
    const std::string path = static_cast<const char*>(source.GetPath());
    FailedFile failed;
    failed.path = path;
    failed.kind = source.GetType();
    // Size and time at failure; Rescan retries the file only when one of them has changed.
    failed.size = env_.fileSize(path);
    const CFileNameAndTime& seen = std::strcmp(taken_.GetPath(), path.c_str()) == 0 ? taken_ : source;
    failed.timeLow = seen.GetTimeLow();
    failed.timeHigh = seen.GetTimeHigh();
    failed.message = message;
    // Taken out of the snapshot so Rescan does not count it as present; its failedFiles_ entry
    // governs it from now on.
    snapshot_.remove_if([&](const CFileNameAndTime& file) { return path == static_cast<const char*>(file.GetPath()); });
    failedFiles_.push_back(std::move(failed));
    return true;
}

FolderBatchAfterWrite FolderBatch::Written(int32_t result, const CFileNameAndTime& source, const std::string& output,
                                           bool existedBefore, SourceColors sourceColors)
{
    const std::string path = static_cast<const char*>(source.GetPath());
    if (result != 0) {
        // Nothing half-written stays under a name that looks like a result.
        if (!existedBefore && env_.fileSize(output) >= 0)
            env_.removeFile(output);
        // Disk full is never kept for retry: the file and the cause are logged and the caller is
        // told to stop.
        if (result == kBatchDiskFull) {
            // The file first, then the cause that stops the run.
            Log(texts_.writeError, output);
            Log(texts_.diskFull);
            ++failed_;
            return kStopDiskFull;
        }
        // Drops the output from ownOutputs_, so rescans no longer skip that path.
        ownOutputs_.remove_if(
            [&](const CFileNameAndTime& file) { return output == static_cast<const char*>(file.GetPath()); });
        const std::string* refused = NotDevelopedText(sourceColors);
        // With colours the file does not name, a refused colour type gets the general text.
        const std::string& notDeveloped = refused ? *refused : texts_.colorsNotDeveloped;
        const std::string message = result == kBatchCancelled       ? texts_.cancelled
                                    : result == kBatchBadColorSpace ? Fill(notDeveloped, path)
                                    : result == kBatchNotCameraFile ? Fill(texts_.notCameraXqv, path)
                                                                    : Fill(texts_.writeError, output, {});
        // A source read half-written may load and fail only while it is developed.
        if (result == kBatchCancelled || !KeepForRetry(source, message)) {
            Record(message);
            ++failed_;
        }
        return kGoOn;
    }
    savedPaths_.push_back(output);
    if (record_.deleteSourceFiles) {
        const int64_t size = env_.fileSize(output);
        // A missing output (size -1) or an empty one is passed as 0.
        if (!MayDeleteSource(path, output, true, size > 0 ? static_cast<uint64_t>(size) : 0))
            Log(texts_.notDeleted, path);
        else if (!env_.removeFile(path))
            Log(texts_.deleteFailed, path);
    }
    // Counted as saved even when the source could not be deleted.
    ++filesSaved_;
    return kGoOn;
}

const std::string* FolderBatch::NotDevelopedText(SourceColors colors) const
{
    // Named only from what the file says it holds: the colour space the
    // reader gives cannot tell a palette from grey, nor RGB with alpha from CMYK.
    switch (colors) {
    case kColorsGray: return &texts_.grayNotDeveloped;
    case kColorsPalette: return &texts_.paletteNotDeveloped;
    case kColorsRgbWithAlpha: return &texts_.alphaNotDeveloped;
    case kColorsCmyk: return &texts_.cmykNotDeveloped;
    case kColorsOther: return &texts_.colorsNotDeveloped;
    case kColorsFloatSamples: return &texts_.floatNotDeveloped;
    case kColorsSignedSamples: return &texts_.signedNotDeveloped;
    case kColorsUndefinedSamples: return &texts_.samplesNotDeveloped;
    case kSeveralFullSizeImages: return &texts_.severalFullSize;
    case kNoFullSizeImage: return &texts_.noFullSize;
    case kSeveralAlikeImages: return &texts_.severalAlike;
    case kColorsOtherMosaic: return &texts_.mosaicNotDeveloped;
    // Null lets callers fall back to their general text.
    default: return nullptr;
    }
}

void FolderBatch::CarriedProfileNotUsed(const CFileNameAndTime& source)
{
    Log(texts_.profileNotUsed, static_cast<const char*>(source.GetPath()));
}

// Each entry lands in one of three groups: known to the snapshot, so present; failed and
// unchanged, so skipped; otherwise present only when ready and equal in size and time to this
// file's entry from the previous scan, else waiting. Example: a new file seen at size 10, then 20,
// then 20 joins on the third scan.
int32_t FolderBatch::Rescan(const std::vector<WatchedEntry>& entries)
{
    const auto sameState = [](const WatchedEntry& entry, int64_t size, uint32_t timeLow, uint32_t timeHigh) {
        return static_cast<int64_t>(entry.size) == size && entry.timeLow == timeLow && entry.timeHigh == timeHigh;
    };
    // What the snapshot knows stays known while it is listed, ready or not
    // (the loader itself holds the file it works on); a new file joins once
    // it is ready and this scan found it as the last one did.
    FileList present;
    std::vector<WatchedEntry> waiting;
    for (const WatchedEntry& entry : entries) {
        if (ContainsPath(snapshot_, entry.path.c_str())) {
            present.emplace_back(entry.path.c_str(), entry.timeLow, entry.timeHigh, entry.kind);
            continue;
        }
        const auto failed = std::find_if(failedFiles_.begin(), failedFiles_.end(),
                                         [&](const FailedFile& f) { return f.path == entry.path; });
        if (failed != failedFiles_.end()) {
            if (sameState(entry, failed->size, failed->timeLow, failed->timeHigh))
                continue;
            // A changed failed file is treated as new, so it must also hold still across two
            // scans.
            failedFiles_.erase(failed);
        }
        // A file that is not ready is neither present nor waiting, so it needs two ready scans in
        // a row after this one.
        if (!IsReadyForImport(entry))
            continue;
        const auto seen =
            std::find_if(waiting_.begin(), waiting_.end(), [&](const WatchedEntry& w) { return w.path == entry.path; });
        if (seen != waiting_.end() && sameState(entry, static_cast<int64_t>(seen->size), seen->timeLow, seen->timeHigh))
            present.emplace_back(entry.path.c_str(), entry.timeLow, entry.timeHigh, entry.kind);
        else
            waiting.push_back(entry);
    }
    // Replaced whole: a waiting file missing from this scan is forgotten.
    waiting_ = std::move(waiting);
    return MergeRescan(present, snapshot_, ownOutputs_, queue_);
}

void FolderBatch::FinishWatch()
{
    // From now on KeepForRetry declines, so every later failure is logged at once.
    watchFinished_ = true;
    waiting_.clear();
    for (const FailedFile& failed : failedFiles_) {
        // Each file is logged with the message saved when it failed.
        Record(failed.message);
        ++failed_;
    }
    failedFiles_.clear();
}

std::vector<std::string> FolderBatch::TakeSavedPaths()
{
    std::vector<std::string> paths;
    // The swap empties savedPaths_, so each path is handed out once.
    paths.swap(savedPaths_);
    return paths;
}

}  // namespace shell
