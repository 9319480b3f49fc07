// CKavoSourceHold: the source entered for a scope and left at its end, so
// that the exchanges with the camera in between count as the source's work.
#pragma once

#include "app/camera/app/orla_kavo.h"

class CKavoSourceHold {
public:
    explicit CKavoSourceHold(COrlaKavoSource& source) : source_(source) { source_.Enter(); }
    ~CKavoSourceHold() { source_.Leave(); }
    CKavoSourceHold(const CKavoSourceHold&) = delete;
    CKavoSourceHold& operator=(const CKavoSourceHold&) = delete;

private:
    COrlaKavoSource& source_;
};
