// A file sink and settings in memory for the receiving tests and the fuzz
// target: files with their hidden mark, folders, a full disk on demand, and
// a folder in which every numbered name is taken.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/camera/app/kavo_file_sink.h"

namespace camera_test {

// An in-memory IKavoFileSink. Files are keyed by full path, folders are held in a set, and handles
// are indexes into a list of paths. Switches make folder creation, file creation, memory or writes
// fail, and counters let the tests check what was asked of the sink.
class MemoryFileSink : public IKavoFileSink {
public:
    // One stored file. CreateHiddenFile starts it empty, hidden and open. Close clears open, and
    // MakeVisible clears hidden.
    struct File {
        std::vector<uint8_t> bytes;
        bool hidden = false;
        bool open = false;
    };

    bool FolderExists(const char* path) override { return folders.count(path) != 0; }
    bool CreateFolder(const char* path) override
    {
        ++foldersMade;
        if (refuseFolders)
            return false;
        folders.insert(path);
        return true;
    }
    // A stem is in use when everyNameTaken is set, when it names a file or folder exactly, or when
    // a file name starts with the stem and a dot. For stem "C:\Thumbs\00000001", lower_bound on
    // "…00000001." finds "…00000001.ipi" if present, and its prefix matches. A file
    // "…000000010.jpg" would be found instead when no dotted name exists, but its prefix fails the
    // compare.
    bool NumberInUse(const std::string& stem) override
    {
        ++lookups;
        if (everyNameTaken || files.count(stem) || folders.count(stem))
            return true;
        auto next = files.lower_bound(stem + ".");
        return next != files.end() && next->first.compare(0, stem.size() + 1, stem + ".") == 0;
    }
    // Creating a path again replaces its file with an empty hidden one but still appends a new
    // handle, so each handle is the index of its own entry and no index is handed out twice.
    KavoFileHandle CreateHiddenFile(const char* path) override
    {
        if (refuseCreate)
            return kKavoNoFile;
        File& file = files[path];
        file = File{{}, true, true};
        handles.push_back(path);
        return static_cast<KavoFileHandle>(handles.size() - 1);
    }
    // Returns 0 on success. With writesLeft at 0, every further write returns writeError, and a
    // negative writesLeft never runs down. For example, writesLeft 1 lets one write through and
    // fails every later one.
    uint32_t Write(KavoFileHandle handle, const void* bytes, uint32_t length) override
    {
        File& file = files.at(handles.at(static_cast<size_t>(handle)));
        if (!file.open)
            return 6;  // not an open handle
        if (writesLeft == 0)
            return writeError;
        if (writesLeft > 0)
            --writesLeft;
        const auto* p = static_cast<const uint8_t*>(bytes);
        file.bytes.insert(file.bytes.end(), p, p + length);
        return 0;
    }
    void Close(KavoFileHandle handle) override { files.at(handles.at(static_cast<size_t>(handle))).open = false; }
    bool MakeVisible(const char* path) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return false;
        it->second.hidden = false;
        return true;
    }
    void RemoveFile(const char* path) override { files.erase(path); }
    // A zero-byte request still asks malloc for one byte. blocksHeld rises here and falls in
    // FreeBlock, so a test can check that every block was given back.
    uint8_t* AllocateBlock(uint32_t bytes) override
    {
        if (refuseMemory)
            return nullptr;
        ++blocksHeld;
        return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    }
    void FreeBlock(uint8_t* block) override
    {
        --blocksHeld;
        std::free(block);
    }

    std::map<std::string, File> files;
    std::set<std::string> folders;
    // Handle n is handles[n]; entries stay in the list after Close or RemoveFile.
    std::vector<std::string> handles;
    bool everyNameTaken = false;
    bool refuseFolders = false;
    bool refuseCreate = false;
    bool refuseMemory = false;
    // Writes that succeed before each one fails with writeError; -1 never.
    int writesLeft = -1;
    uint32_t writeError = kKavoDiskFullError;
    int blocksHeld = 0;
    int foldersMade = 0;
    uint64_t lookups = 0;
};

// Settings kept in fields. next is the stored next image number, and reads and writes count
// accesses to it. LoadText answers three ids with extension strings and any other id with an empty
// string.
class MemorySettings : public IKavoReceiveSettings {
public:
    int32_t ReadNextImageNumber() override
    {
        ++reads;
        return next;
    }
    void WriteNextImageNumber(int32_t number) override
    {
        ++writes;
        next = number;
    }
    CQzString LoadText(uint32_t id) override
    {
        switch (id) {
        case 16480:
            return ".jpg";
        case 16481:
            return ".tif";
        case 16482:
            return ".xqv";
        default:
            return "";
        }
    }

    int32_t next = 1;
    int reads = 0;
    int writes = 0;
};

}  // namespace camera_test
