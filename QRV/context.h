#pragma once

// The engine context behind a handle: both profiles (as a block or a path),
// the bit sizes, intent, proof mode, user curve slots, what is stale, and the
// built transform.

#include <cstddef>
#include <vector>

#include "QRV/QRV3.h"
#include "QRV/transform.h"

namespace qrv {

// What the channel tables in the transform were built from. The shared
// colour engine sets its curves again before every run (a new filter, a new
// file), which raises the tables flag although nothing changed: the tables
// are then built again only when these differ.
struct TableInputs {
    struct Slot {
        std::vector<uint16_t> entries;
        int32_t inBits = 0;
        int32_t outBits = 0;
        int32_t mode = 0;
    };
    bool current = false;  // the transform's tables are the ones these give
    int32_t inputBits = 0;
    int32_t outputBits = 0;
    Slot inputSlots[4];
    Slot outputSlots[4];
};

struct QZCMContext {
    CountedBuffer inputBlock;
    CountedBuffer outputBlock;
    CountedBuffer inputPath;  // characters with the terminating zero
    CountedBuffer outputPath;
    int32_t inputBits;
    int32_t outputBits;
    int32_t intent;
    int32_t proofMode;
    UserCurveSlot inputSlots[4];
    UserCurveSlot outputSlots[4];
    int32_t rebuild;      // profiles, intent or proof mode changed
    int32_t tablesStale;  // a bit size or a user curve changed
    QZCMTransform transform;
    TableInputs built;
    uint32_t tableBuilds;  // channel table builds, counted for the tests
};

// The context of a handle, or null when the handle names none.
QZCMContext* ContextOf(QZCMHandle handle);

// Slots of the context table, in use or free: as many as the most contexts
// that were alive at once.
size_t ContextTableSize();

// Builds what is stale (QZCMBuildTransform): 0 or a result code.
int BuildStale(QZCMContext& context);

}  // namespace qrv
