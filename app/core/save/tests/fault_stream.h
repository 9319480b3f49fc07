// A stream in memory for the save's output whose writes fail once a byte
// budget is spent, with the error value the test chooses (1006, the file
// library's full disk).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Vorlat/Vorlat.h"
#include "fileio/VorlatStream.h"

namespace save_test {

// A save output held in memory whose writes fail once a byte budget is spent. Budget and error
// value are static, so one setting covers every stream that Create hands out until the test
// changes it.
class CFaultStream : public IVorlatStream {
public:
    // The budget caps the total bytes written by one stream, not its position; a write that would
    // go past it fails whole and stores nothing.
    static int32_t& Budget()
    {
        static int32_t budget = 0;
        return budget;
    }
    static int32_t& Value()
    {
        static int32_t value = 0;
        return value;
    }
    // Ignores the name, so nothing reaches the disk; each stream starts empty at position 0.
    static IVorlatError* Create(const char*, IVorlatStream** out)
    {
        *out = new CFaultStream;
        return nullptr;
    }

    IVorlatError* OpenStream(bool) override
    {
        position_ = 0;
        return nullptr;
    }
    void CloseStream() override {}
    void Destroy() override { delete this; }
    const void* GetMappedMemory() const override { return nullptr; }
    // Reading back is refused; the save only writes.
    IVorlatError* LoadToMemory(void*, uint32_t) override { return Fail(1103); }
    IVorlatError* SaveFromMemory(const void* buffer, uint32_t bytes) override
    {
        // Summed in 64 bits so the total cannot wrap; with budget 0 the first non-empty write
        // fails, while a zero-byte write still passes.
        if (static_cast<int64_t>(written_) + bytes > Budget())
            return Fail(Value());
        // Writing after a seek back overwrites in place; writing past the end grows the buffer,
        // and resize zero-fills any gap.
        if (bytes_.size() < position_ + bytes)
            bytes_.resize(position_ + bytes);
        std::memcpy(bytes_.data() + position_, buffer, bytes);
        position_ += bytes;
        written_ += bytes;
        return nullptr;
    }
    IVorlatError* Seek(int32_t offset, int origin) override
    {
        // Origin 0 counts from the start, 1 from the position, any other value from the end.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(bytes_.size());
        if (base + offset < 0)
            return Fail(1106);
        position_ = static_cast<uint32_t>(base + offset);
        return nullptr;
    }
    IVorlatError* Tell(int32_t* position) const override
    {
        *position = static_cast<int32_t>(position_);
        return nullptr;
    }
    IVorlatError* GetCreateTime(struct tm*) const override { return Fail(1073); }
    IVorlatError* GetFile(_VorlatFile* out) const override
    {
        *out = _VorlatFile{};
        return nullptr;
    }
    IVorlatError* GetSize(uint32_t* bytes) const override
    {
        *bytes = static_cast<uint32_t>(bytes_.size());
        return nullptr;
    }

private:
    static IVorlatError* Fail(int32_t value) { return IVorlatError::Add(nullptr, 0, __LINE__, 0, value); }
    std::vector<uint8_t> bytes_;
    uint32_t position_ = 0;
    uint32_t written_ = 0;
};

}  // namespace save_test
