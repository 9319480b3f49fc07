/*
 * Implements the public entry points over a process-wide table of contexts that callers reach only
 * through handles. The setters record a profile, a bit size, the intent, the proof mode or user
 * curves in the context and raise one of two flags: rebuild for profiles, intent and proof mode,
 * tablesStale for bit sizes and curves. Each processing call first runs BuildStale. If rebuild is
 * set, it reads any profile given only as a path and builds the whole transform. If only
 * tablesStale is set, it rebuilds the channel tables, and only when their remembered inputs
 * differ. Then ProcessPixels converts the lines.
 */
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "QRV/QRV3.h"
#include "QRV/context.h"
#include "port/port.h"

namespace qrv {

namespace {

// A handle holds a slot of this table (from 1, in its low 16 bits) and the
// slot's generation (the 15 bits above), so no caller ever holds an address.
// A destroyed context's slot is handed out again with the next generation:
// the table stays as large as the most contexts alive at once, and a stale
// handle names an old generation and is refused. A slot whose generation
// would wrap is retired instead, so a stale handle is refused for good: a
// long batch that makes and destroys one context a file reuses one slot, and
// after 32768 uses a wrapped generation would hand an old handle the live
// context. A retired slot costs the table one entry per 32767 contexts made
// in it. Not guarded: the engine is used by one thread at a time.
constexpr uint32_t kSlotBits = 16;
// Also the mask that takes the slot number out of a handle's low 16 bits.
constexpr uint32_t kSlotLimit = (1u << kSlotBits) - 1;  // slots 1 .. 65535
// 32768 generations (0 .. 32767), so generation << 16 stays below 2^31 and every handle is
// positive.
constexpr uint32_t kGenerations = 1u << (31 - kSlotBits);

struct ContextSlot {
    QZCMContext* context;
    uint32_t generation;
};

struct ContextTable {
    std::vector<ContextSlot> slots;
    // Sized by QZCMCreate to hold every slot, so QZCMDestroy can push onto it without allocating.
    std::vector<uint32_t> free;  // indices of empty slots, the latest freed last
};

ContextTable& Contexts()
{
    static ContextTable table;
    return table;
}

QZCMHandle HandleOf(uint32_t index, uint32_t generation)
{
    // Slot numbers in a handle start at 1, so handle 0 is never made: index 0 with generation 1
    // gives 65537.
    return static_cast<QZCMHandle>(generation << kSlotBits | (index + 1));
}

void InitSlot(UserCurveSlot& slot)
{
    slot.entries = MakeCountedBuffer();
    slot.inBits = slot.outBits = slot.mode = 0;
}

// Copies raw bytes with element size 1; a path copied here keeps its terminating zero.
int CopyInto(CountedBuffer& buffer, const void* data, uint64_t bytes)
{
    if (CbSetLength(buffer, bytes, 1, 1) != 0)
        return 2;
    std::memcpy(CbElements(buffer), data, bytes);
    return 0;
}

// Reads a whole profile file into buffer; 0, 2 or the run time's error number.
int ReadProfileFile(const CountedBuffer& path, CountedBuffer& buffer)
{
    // A side without a block or a path fails like a file that is not there.
    if (!CbHasData(path))
        return ENOENT;
    // The path buffer holds its terminating zero (SetPath copies strlen + 1 bytes), so it can be
    // passed as a C string.
    const int fd = port::FileOpen(CbAs<const char>(path), port::kReadOnly);
    if (fd < 0)
        return errno ? errno : ENOENT;
    int result = 0;
    const int64_t size = port::FileSeek(fd, 0, SEEK_END);
    if (size < 0 || port::FileSeek(fd, 0, SEEK_SET) != 0) {
        result = errno ? errno : EIO;
    } else if (size > UINT32_MAX - 100) {
        result = EFBIG;
    } else if (CbSetLength(buffer, static_cast<uint64_t>(size), 1, 1) != 0) {
        result = 2;
    } else {
        uint8_t* at = CbAs<uint8_t>(buffer);
        uint64_t left = static_cast<uint64_t>(size);
        while (left > 0) {
            // Reads at most 2^30 bytes a call, so each request and the int32_t count returned stay
            // positive; short reads just loop.
            const uint32_t chunk = left > (1u << 30) ? (1u << 30) : static_cast<uint32_t>(left);
            errno = 0;
            const int32_t got = port::FileRead(fd, at, chunk);
            // A read of 0 before the expected size is reached is taken as an error, with EIO when
            // errno stays 0.
            if (got <= 0) {
                result = errno ? errno : EIO;
                break;
            }
            at += got;
            left -= static_cast<uint32_t>(got);
        }
    }
    port::FileClose(fd);
    return result;
}

using SlotArray = UserCurveSlot[4];

QZCMResult SetCurves(QZCMHandle handle, int32_t inBits, int32_t outBits, int32_t channelMask,
                     const unsigned short* const tables[4], bool output, int32_t mode)
{
    QZCMContext* c = ContextOf(handle);
    // Tables may be 0 to 16 bits wide; the mask must name 1 to 4 channels.
    if (!c || inBits < 0 || inBits > 16 || outBits < 0 || outBits > 16 || channelMask < 1 || channelMask > 15)
        return 1;
    UserCurveSlot* slots = output ? c->outputSlots : c->inputSlots;
    // Marked stale before the copies, so a failure part way still gets the tables checked on the
    // next processing call.
    c->tablesStale = 1;
    int next = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (!(channelMask >> ch & 1))
            continue;
        // Pointers are consumed in order only for set bits: mask 0b0101 takes t0 for channel 0 and
        // t1 for channel 2.
        const unsigned short* table = tables[next++];
        UserCurveSlot& slot = slots[ch];
        slot.inBits = inBits;
        slot.outBits = outBits;
        // BuildTables reads the profile's own curve for a channel only without a user curve or
        // with mode 1, so mode 0 replaces it and mode 1 applies the user curve first and keeps it.
        slot.mode = mode;
        if (!table) {
            // A null table leaves the slot empty, so this channel falls back to the profile curve
            // although the sizes and mode were recorded.
            CbFree(slot.entries);
            continue;
        }
        // inBits of 16 means 65536 entries, which the caller's table must hold.
        const uint32_t n = 1u << inBits;
        if (CbSetLength(slot.entries, n, sizeof(uint16_t), 1) != 0)
            return 2;
        std::memcpy(CbElements(slot.entries), table, n * sizeof(uint16_t));
    }
    return 0;
}

QZCMResult SetPath(QZCMHandle handle, const char* path, bool output)
{
    QZCMContext* c = ContextOf(handle);
    if (!c || !path)
        return 1;
    // Drops any block for this side, because BuildStale prefers a block over the path.
    CbFree(output ? c->outputBlock : c->inputBlock);
    c->rebuild = 1;
    return CopyInto(output ? c->outputPath : c->inputPath, path, std::strlen(path) + 1);
}

QZCMResult SetBlock(QZCMHandle handle, const void* data, uint32_t bytes, bool output)
{
    QZCMContext* c = ContextOf(handle);
    if (!c || !data || bytes == 0)
        return 1;
    c->rebuild = 1;
    // Leaves the path in place; the block takes precedence while it holds data.
    return CopyInto(output ? c->outputBlock : c->inputBlock, data, bytes);
}

QZCMResult Process(QZCMHandle handle, int32_t pixels, int32_t lines, const void* in, void* out,
                   const PixelLayout& layout)
{
    QZCMContext* c = ContextOf(handle);
    // Null buffers are accepted only when there is nothing to convert.
    if (!c || pixels < 0 || lines < 0 || ((!in || !out) && pixels != 0 && lines != 0))
        return 1;
    // Builds even for an empty call, so 0 pixels or lines can be used to build the transform up
    // front and see profile errors.
    if (int r = BuildStale(*c))
        return r;
    if (pixels == 0 || lines == 0)
        return 0;
    return ProcessPixels(c->transform, pixels, lines, layout);
}

}  // namespace

QZCMContext* ContextOf(QZCMHandle handle)
{
    const ContextTable& table = Contexts();
    // Handles are positive by construction; 0 and negatives name nothing.
    if (handle <= 0)
        return nullptr;
    const uint32_t value = static_cast<uint32_t>(handle);
    const uint32_t slot = value & kSlotLimit;
    if (slot == 0 || slot > table.slots.size())
        return nullptr;
    const ContextSlot& entry = table.slots[slot - 1];
    // A destroyed context's slot has moved on a generation, so its old handle gets null here.
    return entry.generation == value >> kSlotBits ? entry.context : nullptr;
}

size_t ContextTableSize()
{
    return Contexts().slots.size();
}

namespace {

bool SameSlot(const TableInputs::Slot& kept, const UserCurveSlot& slot)
{
    // With no entries memcmp is skipped, so the null data of empty buffers is never passed to it.
    const size_t bytes = kept.entries.size() * sizeof(uint16_t);
    return kept.inBits == slot.inBits && kept.outBits == slot.outBits && kept.mode == slot.mode &&
           kept.entries.size() == slot.entries.length &&
           (bytes == 0 || std::memcmp(kept.entries.data(), CbElements(slot.entries), bytes) == 0);
}

bool TablesCurrent(const QZCMContext& c)
{
    const TableInputs& b = c.built;
    if (!b.current || b.inputBits != c.inputBits || b.outputBits != c.outputBits)
        return false;
    for (int ch = 0; ch < 4; ++ch)
        if (!SameSlot(b.inputSlots[ch], c.inputSlots[ch]) || !SameSlot(b.outputSlots[ch], c.outputSlots[ch]))
            return false;
    return true;
}

void KeepSlot(TableInputs::Slot& kept, const UserCurveSlot& slot)
{
    const uint16_t* entries = CbAs<uint16_t>(slot.entries);
    kept.entries.assign(entries, entries + slot.entries.length);
    kept.inBits = slot.inBits;
    kept.outBits = slot.outBits;
    kept.mode = slot.mode;
}

// Called after the tables were built from the context's bit sizes and slots.
void KeepTableInputs(QZCMContext& c)
{
    ++c.tableBuilds;
    TableInputs& b = c.built;
    // Cleared first, so a copy that fails part way never leaves partial inputs marked current.
    b.current = false;
    try {
        for (int ch = 0; ch < 4; ++ch) {
            KeepSlot(b.inputSlots[ch], c.inputSlots[ch]);
            KeepSlot(b.outputSlots[ch], c.outputSlots[ch]);
        }
    } catch (const std::bad_alloc&) {
        // Not kept: the next tables flag builds them again.
        return;
    }
    b.inputBits = c.inputBits;
    b.outputBits = c.outputBits;
    b.current = true;
}

}  // namespace

int BuildStale(QZCMContext& c)
{
    if (!c.rebuild) {
        if (c.tablesStale) {
            if (!TablesCurrent(c)) {
                // Cleared before building, so a failed build is never mistaken for current tables.
                c.built.current = false;
                if (int r = BuildTables(c.transform, c.inputBits, c.outputBits, c.inputSlots, c.outputSlots))
                    return r;
                KeepTableInputs(c);
            }
            // Cleared even when nothing was rebuilt: the curves were set again to the same values.
            c.tablesStale = 0;
        }
        return 0;
    }
    c.built.current = false;
    // Profile files are read into these temporaries, which live only for this build.
    CountedBuffer files[2] = {MakeCountedBuffer(), MakeCountedBuffer()};
    const CountedBuffer* blocks[2] = {&c.inputBlock, &c.outputBlock};
    const CountedBuffer* paths[2] = {&c.inputPath, &c.outputPath};
    int result = 0;
    // Stops at the first side that fails, so its error code is the one returned.
    for (int side = 0; side < 2 && result == 0; ++side) {
        if (CbHasData(*blocks[side]))
            continue;
        result = ReadProfileFile(*paths[side], files[side]);
        // Points this side at the bytes just read, so BuildTransform sees blocks and file contents
        // alike.
        blocks[side] = &files[side];
    }
    if (result == 0)
        result = BuildTransform(c.transform, CbAs<uint8_t>(*blocks[0]), blocks[0]->length, CbAs<uint8_t>(*blocks[1]),
                                blocks[1]->length, c.intent, c.proofMode, c.inputBits, c.outputBits, c.inputSlots,
                                c.outputSlots);
    CbFree(files[0]);
    CbFree(files[1]);
    if (result == 0) {
        // BuildTransform takes the bit sizes and slots too, so both flags clear. On failure both
        // stay set and the next processing call tries again.
        c.rebuild = c.tablesStale = 0;
        KeepTableInputs(c);
    }
    return result;
}

}  // namespace qrv

using namespace qrv;

QZCMResult QZCMCreate(QZCMHandle* handle)
{
    if (!handle)
        return 1;
    *handle = 0;
    QZCMContext* c = new (std::nothrow) QZCMContext{};
    if (!c)
        return 2;
    // The defaults below are 8-bit samples, intent 0 (perceptual) and proof mode 1. Rebuild is
    // set, so no profile is read until the first processing call.
    c->inputBlock = c->outputBlock = c->inputPath = c->outputPath = MakeCountedBuffer();
    c->inputBits = c->outputBits = 8;
    c->intent = 0;
    c->proofMode = 1;
    for (int i = 0; i < 4; ++i) {
        InitSlot(c->inputSlots[i]);
        InitSlot(c->outputSlots[i]);
    }
    c->rebuild = 1;
    c->tablesStale = 0;
    InitTransform(c->transform);
    ContextTable& table = Contexts();
    uint32_t index = 0;
    try {
        // Reuses the most recently freed slot, whose generation QZCMDestroy has already advanced.
        if (!table.free.empty()) {
            index = table.free.back();
            table.free.pop_back();
        } else if (table.slots.size() < kSlotLimit) {
            // The free list may have to take every slot back.
            if (table.free.capacity() < table.slots.size() + 1)
                table.free.reserve(2 * (table.slots.size() + 1));
            table.slots.push_back({nullptr, 0});
            index = static_cast<uint32_t>(table.slots.size() - 1);
        } else {
            // All 65535 slots are live or retired: no handle can be made.
            delete c;
            return 2;
        }
    } catch (const std::bad_alloc&) {
        delete c;
        return 2;
    }
    table.slots[index].context = c;
    *handle = HandleOf(index, table.slots[index].generation);
    return 0;
}

QZCMResult QZCMDestroy(QZCMHandle handle)
{
    QZCMContext* c = ContextOf(handle);
    if (!c)
        return 1;
    ReleaseTransform(c->transform);
    for (int i = 0; i < 4; ++i) {
        CbFree(c->inputSlots[i].entries);
        CbFree(c->outputSlots[i].entries);
    }
    CbFree(c->inputBlock);
    CbFree(c->outputBlock);
    CbFree(c->inputPath);
    CbFree(c->outputPath);
    delete c;
    ContextTable& table = Contexts();
    // The handle was checked by ContextOf, so its slot exists and holds this context.
    const uint32_t index = (static_cast<uint32_t>(handle) & kSlotLimit) - 1;
    ContextSlot& slot = table.slots[index];
    slot.context = nullptr;
    // Generation 32767 has no successor below 32768, so the slot is never reused and its handles
    // stay refused.
    if (slot.generation + 1 == kGenerations)
        return 0;  // retired: its every handle stays refused
    ++slot.generation;
    // Reserved when the slot was made: no allocation here.
    table.free.push_back(index);
    return 0;
}

QZCMResult QZCMSetInputProfile(QZCMHandle handle, const char* path)
{
    return SetPath(handle, path, false);
}

QZCMResult QZCMSetInputProfile(QZCMHandle handle, const void* data, uint32_t bytes)
{
    return SetBlock(handle, data, bytes, false);
}

QZCMResult QZCMSetOutputProfile(QZCMHandle handle, const char* path)
{
    return SetPath(handle, path, true);
}

QZCMResult QZCMSetOutputProfile(QZCMHandle handle, const void* data, uint32_t bytes)
{
    return SetBlock(handle, data, bytes, true);
}

QZCMResult QZCMSetInputBitSize(QZCMHandle handle, int32_t bits)
{
    QZCMContext* c = ContextOf(handle);
    // Bit sizes run 8 .. 16; a change touches only the channel tables, not the whole transform.
    if (!c || bits < 8 || bits > 16)
        return 1;
    c->inputBits = bits;
    c->tablesStale = 1;
    return 0;
}

QZCMResult QZCMSetOutputBitSize(QZCMHandle handle, int32_t bits)
{
    QZCMContext* c = ContextOf(handle);
    if (!c || bits < 8 || bits > 16)
        return 1;
    c->outputBits = bits;
    c->tablesStale = 1;
    return 0;
}

QZCMResult QZCMSetIntent(QZCMHandle handle, int32_t intent)
{
    QZCMContext* c = ContextOf(handle);
    // Intents 0 .. 4 as listed in QZCMIntent; any other value is refused.
    if (!c || intent < 0 || intent > 4)
        return 1;
    c->intent = intent;
    c->rebuild = 1;
    return 0;
}

QZCMResult QZCMSetProofMode(QZCMHandle handle, int32_t mode)
{
    QZCMContext* c = ContextOf(handle);
    // Any mode value is accepted here; it reaches BuildTransform on the next build.
    if (!c)
        return 1;
    c->proofMode = mode;
    c->rebuild = 1;
    return 0;
}

QZCMResult QZCMSetInputLUT(QZCMHandle handle, int32_t inBits, int32_t outBits, int32_t channelMask,
                           const unsigned short* t0, const unsigned short* t1, const unsigned short* t2,
                           const unsigned short* t3)
{
    const unsigned short* tables[4] = {t0, t1, t2, t3};
    return SetCurves(handle, inBits, outBits, channelMask, tables, false, 0);
}

QZCMResult QZCMSetOutputLUT(QZCMHandle handle, int32_t inBits, int32_t outBits, int32_t channelMask,
                            const unsigned short* t0, const unsigned short* t1, const unsigned short* t2,
                            const unsigned short* t3)
{
    const unsigned short* tables[4] = {t0, t1, t2, t3};
    return SetCurves(handle, inBits, outBits, channelMask, tables, true, 0);
}

QZCMResult QZCMMergeInputLUT(QZCMHandle handle, int32_t inBits, int32_t outBits, int32_t channelMask,
                             const unsigned short* t0, const unsigned short* t1, const unsigned short* t2,
                             const unsigned short* t3)
{
    const unsigned short* tables[4] = {t0, t1, t2, t3};
    return SetCurves(handle, inBits, outBits, channelMask, tables, false, 1);
}

QZCMResult QZCMMergeOutputLUT(QZCMHandle handle, int32_t inBits, int32_t outBits, int32_t channelMask,
                              const unsigned short* t0, const unsigned short* t1, const unsigned short* t2,
                              const unsigned short* t3)
{
    const unsigned short* tables[4] = {t0, t1, t2, t3};
    return SetCurves(handle, inBits, outBits, channelMask, tables, true, 1);
}

QZCMResult QZCMProcessInterleavedData(QZCMHandle handle, int32_t pixelsPerLine, int32_t lines, const void* in,
                                      void* out, int32_t inLineBytes, int32_t outLineBytes)
{
    // Passes zero plane strides and false where the planar call passes its plane strides and true.
    PixelLayout layout{static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), inLineBytes, outLineBytes, 0, 0,
                       false};
    return Process(handle, pixelsPerLine, lines, in, out, layout);
}

QZCMResult QZCMProcessPlanarData(QZCMHandle handle, int32_t pixelsPerLine, int32_t lines, const void* in,
                                 void* out, int32_t inLineBytes, int32_t outLineBytes, int32_t inPlaneBytes,
                                 int32_t outPlaneBytes)
{
    PixelLayout layout{static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), inLineBytes, outLineBytes,
                       inPlaneBytes, outPlaneBytes, true};
    return Process(handle, pixelsPerLine, lines, in, out, layout);
}
