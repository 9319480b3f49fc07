/*
 * Backs the engine lock with a Windows critical section, which the same thread may enter again.
 * GetEngineLock hands out one process-wide lock, built on first call with thread-safe static
 * initialisation.
 */
#include "app/core/engine/seams/engine_lock.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

struct CEngineLock::Impl {
    CRITICAL_SECTION section;
};

CEngineLock::CEngineLock() : impl_(std::make_unique<Impl>()) { InitializeCriticalSection(&impl_->section); }

CEngineLock::~CEngineLock() { DeleteCriticalSection(&impl_->section); }

void CEngineLock::Enter() { EnterCriticalSection(&impl_->section); }

void CEngineLock::Leave() { LeaveCriticalSection(&impl_->section); }

bool CEngineLock::TryEnter() { return TryEnterCriticalSection(&impl_->section) != FALSE; }

CEngineLock& GetEngineLock()
{
    static CEngineLock lock;
    return lock;
}
