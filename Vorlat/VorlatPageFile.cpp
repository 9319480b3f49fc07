// The manager's page files: slots of one tile buffer each, written at
// eviction, read back at lock and read-ahead, compacted and trimmed at idle.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Vorlat/VorlatManager_impl.h"
#include "Vorlat/VorlatModules_impl.h"
#include "port/port.h"

namespace {

// Paths of this many characters or more are refused with ENAMETOOLONG before any open is tried.
constexpr size_t kMaxPath = 260;

// Callers set errno to 0 before their system calls, so a read or write that moves fewer bytes than
// asked and leaves errno at 0 is still reported, as EIO.
IVorlatError* ErrnoFrame(IVorlatError** chain, int32_t line)
{
    // A short transfer leaves errno as it was; it is still a failure.
    const int32_t error = errno ? errno : EIO;
    return IVorlatError::Add(chain, kModuleManager, line, kVorlatFromErrno, error);
}

} // namespace

// File b (b >= 1) is named after file 0: "%s%d.%s" around the last dot of the
// file name, or "%s%d" when the name has none. Both separators count.
std::string VorlatPageFileName(const std::string& first, size_t index)
{
    // Both separators are searched so that a dot in a directory name is not taken for the
    // extension, for example "/tmp/a.d/page" with index 2 gives "/tmp/a.d/page2", while
    // "C:\tmp\page.swp" gives "C:\tmp\page2.swp".
    const size_t separator = first.find_last_of("\\/");
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = first.rfind('.');
    const std::string number = std::to_string(index);
    if (dot != std::string::npos && dot >= nameStart)
        return first.substr(0, dot) + number + first.substr(dot);
    return first + number;
}

// Reads pageFiles_[0].path, so entry 0 must exist before any other page file is named.
std::string CVorlatManager::PageFileName(size_t index) const { return VorlatPageFileName(pageFiles_[0].path, index); }

// Only the first attempt on a file opens it: an open file returns at once, a failed one reports
// EBADF and is never retried. A failure yields two frames, the errno frame and then a page-file
// frame.
IVorlatError* CVorlatManager::OpenPageFile(VorlatPageFile& file)
{
    IVorlatError* err = nullptr;
    if (file.state == VorlatPageFile::kOpen)
        return nullptr;
    if (file.state == VorlatPageFile::kNotOpen) {
        // Cleared so that the errno frame shows what the open or the emptying set, if anything.
        errno = 0;
        if (file.path.size() < kMaxPath)
            file.descriptor = port::FileOpen(file.path.c_str(), port::kReadWrite | port::kCreate);
        else
            errno = ENAMETOOLONG;
        // Emptied only when something is in it: a file cut to nothing is
        // written out to the disk whole when it is closed on some systems
        // (ext4 does, for programs that rewrite a file in place), and a page
        // file is thrown away unread.
        if (file.descriptor != -1) {
            // Seeking to the end gives the size; an empty file skips the cut. On a failed seek or
            // cut, errno is saved across the close so the frame reports that failure, not the
            // close.
            const int64_t size = port::FileSeek(file.descriptor, 0, SEEK_END);
            if (size != 0 && (size < 0 || port::FileChsize(file.descriptor, 0) != 0)) {
                const int error = errno;
                port::FileClose(file.descriptor);
                file.descriptor = -1;
                errno = error;
            }
        }
        // Any failure here turns the file kFailed for the rest of the manager's life.
        file.state = file.descriptor == -1 ? VorlatPageFile::kFailed : VorlatPageFile::kOpen;
        if (file.state == VorlatPageFile::kOpen)
            return nullptr;
    } else {
        errno = EBADF;
    }
    ErrnoFrame(&err, __LINE__);
    return IVorlatError::Add(&err, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrPageFile);
}

// Opens the file on first use. The offset is slot times the tile size: slot 3 of 65536-byte tiles
// starts at byte 196608. The traffic counters count attempts, failed ones included.
IVorlatError* CVorlatManager::WriteSlot(VorlatPageFile& file, int32_t slot, const uint8_t* buffer)
{
    IVorlatError* err = nullptr;
    if (VorlatFailed(&err, kModuleManager, __LINE__, OpenPageFile(file)))
        return err;
    errno = 0;
    const int64_t offset = static_cast<int64_t>(slot) * tileBytes_;
    ++traffic_.seeks;
    ++traffic_.writes;
    if (port::FileSeek(file.descriptor, offset, SEEK_SET) != offset ||
        port::FileWrite(file.descriptor, buffer, static_cast<uint32_t>(tileBytes_)) != tileBytes_) {
        ErrnoFrame(&err, __LINE__);
        return IVorlatError::Add(&err, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrPageFile);
    }
    return nullptr;
}

// Does not open the file: a slot is only read after it has been written, which opened the file.
// Failures carry only the errno frame.
IVorlatError* CVorlatManager::ReadSlot(VorlatPageFile& file, int32_t slot, uint8_t* buffer)
{
    IVorlatError* err = nullptr;
    errno = 0;
    const int64_t offset = static_cast<int64_t>(slot) * tileBytes_;
    if (file.state != VorlatPageFile::kOpen) {
        errno = EBADF;
        return ErrnoFrame(&err, __LINE__);
    }
    ++traffic_.seeks;
    ++traffic_.reads;
    if (port::FileSeek(file.descriptor, offset, SEEK_SET) != offset)
        return ErrnoFrame(&err, __LINE__);
    if (port::FileRead(file.descriptor, buffer, static_cast<uint32_t>(tileBytes_)) != tileBytes_)
        return ErrnoFrame(&err, __LINE__);
    return nullptr;
}

IVorlatError* CVorlatManager::CutFile(VorlatPageFile& file, size_t slots)
{
    IVorlatError* err = nullptr;
    errno = 0;
    if (file.state != VorlatPageFile::kOpen ||
        port::FileChsize(file.descriptor, static_cast<int64_t>(slots) * tileBytes_) != 0) {
        if (file.state != VorlatPageFile::kOpen)
            errno = EBADF;
        return ErrnoFrame(&err, __LINE__);
    }
    return nullptr;
}

IVorlatError* CVorlatManager::WriteTile(CVorlatTile* tile)
{
    IVorlatError* err = nullptr;
    // Stale bytes are zeroed first, so whatever lies in them never reaches the page file.
    ClearStale(tile);
    // A tile that already owns a slot is rewritten in place.
    if (tile->pageSlot_ != -1) {
        VorlatPageFile& file = pageFiles_[static_cast<size_t>(tile->pageFile_)];
        VorlatFailed(&err, kModuleManager, __LINE__, WriteSlot(file, tile->pageSlot_, tile->buffer_));
        return err;
    }
    // Otherwise the files are tried in order, and a new one named after file 0 is added when all
    // are full. The loop leaves only by returning.
    for (size_t index = 0;; ++index) {
        if (index == pageFiles_.size()) {
            pageFiles_.emplace_back();
            pageFiles_.back().path = PageFileName(index);
        }
        VorlatPageFile& file = pageFiles_[index];
        if (VorlatFailed(&err, kModuleManager, __LINE__, OpenPageFile(file)))
            return err;
        int32_t slot = -1;
        for (size_t i = 0; i < file.slots.size(); ++i) {
            if (!file.slots[i]) {
                slot = static_cast<int32_t>(i);
                break;
            }
        }
        // With no free slot, a slot is appended while slots times tile bytes stays within the
        // limit. With 0x100000-byte tiles and the default limit, appending is allowed up to 0x700
        // slots, so a file holds at most 0x701 slots.
        const bool append = slot == -1;
        if (append) {
            if (!VorlatPageFileMayAppend(file.slots.size(), tileBytes_, pageFileLimit_))
                continue;
            slot = static_cast<int32_t>(file.slots.size());
        }
        if (VorlatFailed(&err, kModuleManager, __LINE__, WriteSlot(file, slot, tile->buffer_)))
            return err;
        // The tile is recorded in the slot table only after its write succeeded.
        if (append)
            file.slots.push_back(tile);
        else
            file.slots[static_cast<size_t>(slot)] = tile;
        tile->pageFile_ = static_cast<int32_t>(index);
        tile->pageSlot_ = slot;
        // Code 1 reports an appended slot, 33 a reused free slot.
        if (Listening())
            Report(&err, append ? 1 : 33, slot, 0, tile);
        return err;
    }
}

IVorlatError* CVorlatManager::ReadTile(CVorlatTile* tile, uint8_t* buffer)
{
    IVorlatError* err = nullptr;
    // A tile with no page copy reads back as zeros.
    if (tile->pageSlot_ == -1) {
        std::memset(buffer, 0, static_cast<size_t>(tileBytes_));
        return nullptr;
    }
    VorlatFailed(&err, kModuleManager, __LINE__,
                 ReadSlot(pageFiles_[static_cast<size_t>(tile->pageFile_)], tile->pageSlot_, buffer));
    return err;
}

void CVorlatManager::FreeSlot(CVorlatTile* tile)
{
    // The caller must ensure the tile holds a slot; pageFile_ is left as it was, and pageSlot_
    // alone marks that no slot is held.
    pageFiles_[static_cast<size_t>(tile->pageFile_)].slots[static_cast<size_t>(tile->pageSlot_)] = nullptr;
    tile->pageSlot_ = -1;
}

// Does one move per call: in the first file with a free slot before a used one, the last used
// slot's data goes through scratch_ into the first free slot, and the file is cut after it. For
// [A, free, B, free], B moves to slot 1, leaving [A, B] and a file of two tiles. Returns false
// when no file has such a hole.
bool CVorlatManager::Compact(IVorlatError** chain)
{
    for (VorlatPageFile& file : pageFiles_) {
        size_t first = 0;
        while (first < file.slots.size() && file.slots[first])
            ++first;
        if (first == file.slots.size())
            continue;
        size_t last = file.slots.size();
        while (last > first && !file.slots[last - 1])
            --last;
        // Everything from the first free slot on is free; Trim removes such a tail.
        if (last == first)
            continue;
        const size_t from = last - 1;
        CVorlatTile* tile = file.slots[from];
        IVorlatError* err = nullptr;
        if (VorlatFailed(&err, kModuleManager, __LINE__, ReadSlot(file, static_cast<int32_t>(from), scratch_)) ||
            VorlatFailed(&err, kModuleManager, __LINE__, WriteSlot(file, static_cast<int32_t>(first), scratch_))) {
            // On a failed copy the slot tables are left unchanged and the unit still counts as
            // done.
            IVorlatError::AddWorker(chain, kModuleManager, __LINE__, err);
            return true;
        }
        file.slots[first] = tile;
        tile->pageSlot_ = static_cast<int32_t>(first);
        file.slots.resize(from);
        VorlatFailed(chain, kModuleManager, __LINE__, CutFile(file, file.slots.size()));
        if (Listening()) {
            Report(chain, 49, static_cast<int32_t>(from), static_cast<int32_t>(first), tile);
            // The index here equals the new slot count, as in Trim's report of code 17.
            Report(chain, 17, static_cast<int32_t>(from), -1, nullptr);
        }
        return true;
    }
    return false;
}

// In the first file that ends in a free slot, drops every trailing free slot and cuts the file to
// match, for example [A, free, free] becomes [A]. Holes before a used slot are left for Compact.
bool CVorlatManager::Trim(IVorlatError** chain)
{
    for (VorlatPageFile& file : pageFiles_) {
        if (file.slots.empty() || file.slots.back())
            continue;
        while (!file.slots.empty() && !file.slots.back())
            file.slots.pop_back();
        VorlatFailed(chain, kModuleManager, __LINE__, CutFile(file, file.slots.size()));
        if (Listening())
            Report(chain, 17, static_cast<int32_t>(file.slots.size()), -1, nullptr);
        return true;
    }
    return false;
}
