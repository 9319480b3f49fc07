#include "app/shell/errorlog/error_log.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <deque>

#include "app/shell/program_folder.h"
#include "port/port.h"

#if defined(_WIN32)
#include <share.h>

#include "app/shell/format/date_time.h"
#endif

namespace shell {

namespace {

// The entries of a run kept in memory, what the dialog lists when the file
// cannot show them. Every byte they take counts against the limit: the
// strings' own and their heap blocks, the containers' slots.
class EntryStore {
public:
    void Clear()
    {
        first_.clear();
        last_.clear();
        firstBytes_ = 0;
        lastBytes_ = 0;
        firstClosed_ = false;
        leftOut_ = 0;
        leftOutUnwritten_ = 0;
    }

    void Add(std::string text, bool written)
    {
        // The oldest stay once there, up to half the room; the newest take
        // the rest, and those that no longer fit between them are counted.
        if (!firstClosed_) {
            first_.push_back({std::move(text), 0, written});
            Entry& added = first_.back();
            added.cost = Cost(added);
            if (firstBytes_ + added.cost <= kErrorLogMemoryLimit / 2) {
                firstBytes_ += added.cost;
                return;
            }
            firstClosed_ = true;
            text = std::move(added.text);
            first_.pop_back();
        }
        last_.push_back({std::move(text), 0, written});
        Entry& added = last_.back();
        added.cost = Cost(added);
        lastBytes_ += added.cost;
        while (Bytes() > kErrorLogMemoryLimit && last_.size() > 1) {
            ++leftOut_;
            leftOutUnwritten_ += last_.front().written ? 0 : 1;
            lastBytes_ -= last_.front().cost;
            last_.pop_front();
        }
    }

    ErrorLogEntries Entries() const
    {
        ErrorLogEntries entries;
        for (const Entry& entry : first_)
            entries.first.push_back(entry.text);
        entries.leftOut = leftOut_;
        entries.leftOutUnwritten = leftOutUnwritten_;
        for (const Entry& entry : last_)
            entries.last.push_back(entry.text);
        return entries;
    }

    // The entries, and what the deques take besides (spare slots at each end, maps).
    uint64_t Bytes() const { return kContainerBytes + firstBytes_ + lastBytes_; }

private:
    struct Entry {
        std::string text;
        uint32_t cost;
        bool written;
    };
    static constexpr uint64_t kContainerBytes = 4 * 1024;

    // The entry's slot, a slot of the deque's map, and the text's heap block
    // as the allocator gives it (its size rounded up, and a header); a short
    // text kept inside the string takes none.
    static uint32_t Cost(const Entry& entry)
    {
        const auto data = reinterpret_cast<uintptr_t>(entry.text.data());
        const auto self = reinterpret_cast<uintptr_t>(&entry.text);
        const bool inside = data >= self && data < self + sizeof entry.text;
        constexpr uint64_t grain = 2 * sizeof(void*);
        const uint64_t heap = inside ? 0 : (entry.text.capacity() + 1 + grain + grain - 1) / grain * grain;
        return static_cast<uint32_t>(sizeof(Entry) + sizeof(void*) + heap);
    }

    std::deque<Entry> first_;
    std::deque<Entry> last_;
    uint64_t firstBytes_ = 0;
    uint64_t lastBytes_ = 0;
    bool firstClosed_ = false;
    uint64_t leftOut_ = 0;
    uint64_t leftOutUnwritten_ = 0;
};

struct ErrorLogState {
    bool logging = false;
    bool empty = false;  // set by a clearing, cleared by an entry
    bool unwritten = false;  // an entry since the clearing did not reach the file
    bool stale = false;  // the clearing left the file there, with earlier runs' entries
    EntryStore entries;
    uint32_t attempted = 0;
    uint32_t saved = 0;
    bool summaryShown = false;
    std::string path;
    ErrorLogStamp stamp = nullptr;
};

ErrorLogState& State()
{
    static ErrorLogState state;
    return state;
}

void DefaultStamp(std::string& date, std::string& time)
{
#if defined(_WIN32)
    CQzString text;
    FormatDate(text, false);
    date = static_cast<const char*>(text);
    FormatTimeSeconds(text, false);
    time = static_cast<const char*>(text);
#else
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    date = text;
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    time = text;
#endif
}

// Opened for writing without truncation, created when missing; on Windows
// nobody else writes while an entry goes in.
int OpenForAppend(const char* path)
{
#if defined(_WIN32)
    int fd = -1;
    if (_sopen_s(&fd, path, _O_WRONLY | _O_BINARY | _O_CREAT, _SH_DENYWR, _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return fd;
#else
    return port::FileOpen(path, port::kReadWrite | port::kCreate);
#endif
}

bool IsFile(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && (info.st_mode & S_IFMT) == S_IFREG;
}

}  // namespace

void ClearErrorLog()
{
    ErrorLogState& state = State();
    state.empty = true;
    state.unwritten = false;
    state.stale = false;
    state.entries.Clear();
    state.attempted = 0;
    state.saved = 0;
    state.summaryShown = false;
    const std::string path = GetErrorLogPath();
    if (path.empty())
        return;
    // Read-only, or held open by a program that does not share its deletion
    // (a log viewer): the run's entries then follow earlier runs' in it.
    port::FileUnlink(path.c_str());
    state.stale = IsFile(path.c_str());
}

void WriteErrorLog(const char* message)
{
    ErrorLogState& state = State();
    if (!state.logging)
        return;
    std::string date;
    std::string time;
    (state.stamp ? state.stamp : DefaultStamp)(date, time);
    const std::string line = FormatErrorLogLine(date, time, message);
    // A run's failures reach the user even when the file cannot take them
    // (a folder in its place, a program folder the user may not write).
    const bool written = AppendErrorLogLine(GetErrorLogPath(), line);
    if (!written)
        state.unwritten = true;
    state.entries.Add(line.substr(0, line.size() - 2), written);
    state.empty = false;
    state.summaryShown = false;
}

bool IsErrorLogUnwritten()
{
    return State().unwritten;
}

bool IsErrorLogStale()
{
    return State().stale;
}

ErrorLogEntries GetErrorLogEntries()
{
    return State().entries.Entries();
}

uint64_t GetErrorLogMemory()
{
    return State().entries.Bytes();
}

bool IsErrorLogEmpty()
{
    return State().empty;
}

void CountImageAttempted()
{
    ++State().attempted;
    State().summaryShown = false;
}

void CountImageSaved()
{
    ++State().saved;
    State().summaryShown = false;
}

uint32_t GetImagesAttempted()
{
    return State().attempted;
}

uint32_t GetImagesSaved()
{
    return State().saved;
}

bool IsErrorSummaryShown()
{
    return State().summaryShown;
}

void SetErrorSummaryShown()
{
    State().summaryShown = true;
}

void SetErrorLogging(bool on)
{
    State().logging = on;
}

bool IsErrorLogging()
{
    return State().logging;
}

void SetErrorLogPath(const std::string& path)
{
    State().path = path;
}

std::string GetErrorLogPath()
{
    const std::string& path = State().path;
    if (!path.empty())
        return path;
    // Without the program's folder the log would land in whatever folder is current.
    const std::string& folder = GetProgramFolder();
    return folder.empty() ? std::string() : folder + "ErrorLog.txt";
}

void SetErrorLogStamp(ErrorLogStamp stamp)
{
    State().stamp = stamp;
}

std::string FormatErrorLogLine(const std::string& date, const std::string& time, const char* message)
{
    return date + " " + time + "  " + (message ? message : "") + "\r\n";
}

bool AppendErrorLogLine(const std::string& path, const std::string& line)
{
    if (path.empty())
        return false;
    const int fd = OpenForAppend(path.c_str());
    if (fd < 0)
        return false;
    const int64_t end = port::FileSeek(fd, 0, SEEK_END);
    bool written = end >= 0;
    if (written) {
        const int32_t count = port::FileWrite(fd, line.data(), static_cast<uint32_t>(line.size()));
        written = count == static_cast<int32_t>(line.size()) &&
                  port::WrittenWhole(fd, static_cast<uint64_t>(end) + line.size());
        // Half a line would run into the next entry: take it back.
        if (!written)
            port::FileChsize(fd, end);
    }
    return port::FileClose(fd) == 0 && written;
}

std::vector<std::string> ReadErrorLogLines(const std::string& path, int64_t limit, bool* readWhole, bool* cut)
{
    std::vector<std::string> lines;
    if (readWhole)
        *readWhole = true;
    if (cut)
        *cut = false;
    // No byte to show, and start below would run past the end.
    if (limit <= 0)
        return lines;
    // One byte before the part shown is read too: when it is an LF, the
    // part begins with a whole line. The size is taken once: bytes another
    // writer appends meanwhile are not read.
    std::vector<uint8_t> read;
    uint64_t size = 0;
    const port::WholeFileRead result =
        port::ReadFileEnd(path.c_str(), static_cast<uint64_t>(limit) + 1, &read, &size);
    if (result != port::WholeFileRead::kRead) {
        if (readWhole && result != port::WholeFileRead::kAbsent)
            *readWhole = false;
        return lines;
    }
    const std::string bytes(read.begin(), read.end());
    size_t at = 0;
    // Up to the first line end, the part read is the tail of a line not shown.
    if (size > bytes.size()) {
        if (cut)
            *cut = true;
        const size_t firstLf = bytes.find('\n');
        at = firstLf == std::string::npos ? bytes.size() : firstLf + 1;
    }
    std::string line;
    for (; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

namespace {

std::string CountText(uint32_t count, const std::string& one, const std::string& many)
{
    if (count == 1)
        return one;
    std::string text = many;
    const size_t mark = text.find("%1");
    if (mark != std::string::npos)
        text.replace(mark, 2, std::to_string(count));
    return text;
}

}  // namespace

std::string ErrorSummaryLine(uint32_t attempted, uint32_t saved, const ErrorSummaryTexts& texts)
{
    return CountText(attempted, texts.attemptedOne, texts.attemptedMany) +
           CountText(saved, texts.savedOne, texts.savedMany);
}

}  // namespace shell
