// What the tree's files share beyond their headers.
#pragma once

#include <cstdint>

// Brackets a call into the module's entry point, so that removals asked for
// meanwhile wait until it has returned.
class CKavoModuleCallScope {
public:
    CKavoModuleCallScope();
    ~CKavoModuleCallScope();
    CKavoModuleCallScope(const CKavoModuleCallScope&) = delete;
    CKavoModuleCallScope& operator=(const CKavoModuleCallScope&) = delete;
};

// A module that keeps answering "read again" would hold the main thread for
// ever: a read is repeated at most kKavoRepeatTries times within
// kKavoRepeatMilliseconds, after which it counts as unanswered.
constexpr uint32_t kKavoRepeatTries = 256;
constexpr uint32_t kKavoRepeatMilliseconds = 2000;

class CKavoRepeatLimit {
public:
    CKavoRepeatLimit();
    // True to read again. A repeat past the limit turns `result` into
    // kKavoNoResponse and ends the loop.
    bool Again(int32_t& result);

private:
    uint32_t tries_ = 0;
    uint32_t start_;
};
