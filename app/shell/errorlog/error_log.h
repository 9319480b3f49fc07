// The error log of unattended runs (batch, time-lapse, receiving from the
// camera): "ErrorLog.txt" in the program's folder, one line an entry, with
// the counts of images attempted and saved. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// Empty mark set, counts and summary-shown mark zeroed, the file deleted.
// A file still there afterwards (read-only, or held open by another program)
// marks the log stale: it holds earlier runs' entries.
void ClearErrorLog();
// While logging is on: "<date> <time>  <message>" and CR LF appended, and
// the entry kept in memory; clears the empty and summary-shown marks also
// when the file could not take it.
void WriteErrorLog(const char* message);
bool IsErrorLogEmpty();
// True once an entry since the last clearing could not be appended to the file.
bool IsErrorLogUnwritten();
// True when the last clearing could not remove the file: what it holds
// besides this run's entries is earlier runs'.
bool IsErrorLogStale();

// The entries since the last clearing as the dialog lists them (no CR LF),
// oldest first. Within kErrorLogMemoryLimit bytes of memory all told: the
// oldest up to half of it, the newest in the rest, and between the two the
// number of entries that there was no room for.
struct ErrorLogEntries {
    std::vector<std::string> first;
    uint64_t leftOut = 0;
    uint64_t leftOutUnwritten = 0;  // of those, entries the file did not take either
    std::vector<std::string> last;
};
ErrorLogEntries GetErrorLogEntries();
// The memory the entries kept take, as counted against the limit.
uint64_t GetErrorLogMemory();
void CountImageAttempted();
void CountImageSaved();
uint32_t GetImagesAttempted();
uint32_t GetImagesSaved();
bool IsErrorSummaryShown();
// The log dialog shows the counts.
void SetErrorSummaryShown();

// The application's logging switch.
void SetErrorLogging(bool on);
bool IsErrorLogging();

// The log file; empty restores "ErrorLog.txt" in the program's folder. The
// path is "" (nothing is written) when the program's folder is unknown.
void SetErrorLogPath(const std::string& path);
std::string GetErrorLogPath();

// Date and time of an entry; null restores the default (the shell's locale
// formatters on Windows).
using ErrorLogStamp = void (*)(std::string& date, std::string& time);
void SetErrorLogStamp(ErrorLogStamp stamp);

// One entry: date, a blank, time, two blanks, message, CR LF.
std::string FormatErrorLogLine(const std::string& date, const std::string& time, const char* message);
// Appends `line` whole or not at all; false when the file cannot take it.
bool AppendErrorLogLine(const std::string& path, const std::string& line);
// The most of a log that the dialog reads: a longer log shows its end.
constexpr int64_t kErrorLogReadLimit = 4 * 1024 * 1024;
// The most memory the entries kept in memory take.
constexpr uint64_t kErrorLogMemoryLimit = 4 * 1024 * 1024;

// The lines of the file as the log dialog lists them: CRs dropped, each LF
// ends a line, a last line without LF is not shown. Of a file longer than
// `limit` bytes only the whole lines of its last `limit` bytes (none for a
// limit of 0 or below), and `cut` set. A log that is there but could not be
// read whole (a read that failed or ended early) gives no lines and clears
// `readWhole`.
std::vector<std::string> ReadErrorLogLines(const std::string& path, int64_t limit = kErrorLogReadLimit,
                                           bool* readWhole = nullptr, bool* cut = nullptr);

// The texts of the summary line; the defaults are the program's English ones.
struct ErrorSummaryTexts {
    std::string attemptedOne = "1 image was attempted, ";
    std::string attemptedMany = "%1 images were attempted, ";
    std::string savedOne = "1 image was saved.";
    std::string savedMany = "%1 images were saved.";
};
// "<n> images were attempted, <m> images were saved.", singular for exactly 1.
std::string ErrorSummaryLine(uint32_t attempted, uint32_t saved, const ErrorSummaryTexts& texts = {});

}  // namespace shell
