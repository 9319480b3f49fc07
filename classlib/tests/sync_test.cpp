/*
 * Checks the class library's synchronization objects from a second thread. TryOnWorker starts a
 * worker that tries a zero-wait Lock through a Shared block and reports 1 or 0, so a test can tell
 * whether this thread's hold keeps other threads out. The tests cover re-entrant critical
 * sections, CSingleLock release at scope end, auto- and manual-reset events, semaphore counts,
 * mutexes and events shared by name, and a wait that runs messages sent to a window of the waiting
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "clx/sync.h"
#include "clx/thread.h"
#include "clx/wnd.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace {

struct Shared {
  CSyncObject* object = nullptr;
  // Starts at -1, so a worker that never wrote it is told apart from both 0 and 1.
  std::atomic<int> result{-1};
};

// Runs on a worker: tries the object without waiting.
UINT TryFromOtherThread(void* p) {
  auto* s = static_cast<Shared*>(p);
  s->result = s->object->Lock(0) ? 1 : 0;
  // Releases only a lock it got, so the probe leaves the object as it found it.
  if (s->result == 1) s->object->Unlock();
  return 0;
}

int TryOnWorker(CSyncObject& object) {
  Shared s;
  s.object = &object;
  // Started suspended so that m_bAutoDelete is cleared before the thread can end; otherwise the
  // object could go with its thread before m_hThread is waited on and deleted here.
  CWinThread* t = AfxBeginThread(&TryFromOtherThread, &s, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  t->m_bAutoDelete = false;
  t->ResumeThread();
  // `s` lives on this stack, so the worker must have finished before it goes out of scope.
  EXPECT_TRUE(clx::test::WaitFair(t->m_hThread, 10));
  delete t;
  return s.result;
}

TEST(SyncTest, CriticalSectionIsReentrantAndExcludesOtherThreads) {
  CCriticalSection lock;
  ASSERT_TRUE(lock.Lock());
  ASSERT_TRUE(lock.Lock());  // same thread again
  EXPECT_EQ(TryOnWorker(lock), 0);
  lock.Unlock();
  EXPECT_EQ(TryOnWorker(lock), 0);  // still held once
  lock.Unlock();
  // Two Locks needed two Unlocks: only now is the critical section free for another thread.
  EXPECT_EQ(TryOnWorker(lock), 1);
}

TEST(SyncTest, SingleLockReleasesAtScopeEnd) {
  CCriticalSection lock;
  {
    CSingleLock hold(&lock, TRUE);
    EXPECT_TRUE(hold.IsLocked());
    EXPECT_EQ(TryOnWorker(lock), 0);
  }
  // The destructor of `hold` released the lock at the closing brace.
  EXPECT_EQ(TryOnWorker(lock), 1);
  CSingleLock manual(&lock);
  EXPECT_FALSE(manual.IsLocked());
  EXPECT_TRUE(manual.Lock());
  EXPECT_TRUE(manual.Unlock());
  EXPECT_FALSE(manual.IsLocked());
}

TEST(SyncTest, EventsSemaphoresAndMutexes) {
  CEvent autoReset;
  EXPECT_FALSE(autoReset.Lock(0));
  autoReset.SetEvent();
  EXPECT_TRUE(autoReset.Lock(0));
  EXPECT_FALSE(autoReset.Lock(0));  // consumed

  CEvent manual(FALSE, TRUE);
  manual.SetEvent();
  EXPECT_TRUE(manual.Lock(0));
  EXPECT_TRUE(manual.Lock(0));
  manual.ResetEvent();
  EXPECT_FALSE(manual.Lock(0));

  CSemaphore two(2, 2);
  EXPECT_TRUE(two.Lock(0));
  EXPECT_TRUE(two.Lock(0));
  EXPECT_FALSE(two.Lock(0));
  LONG previous = -1;
  // Two Locks took the count from 2 to 0, so releasing one reports 0 as the count before.
  EXPECT_TRUE(two.Unlock(1, &previous));
  EXPECT_EQ(previous, 0);

  // The process id in the name keeps concurrent runs of this program from sharing one mutex.
  std::string name = "clx_test_mutex_" + std::to_string(::GetCurrentProcessId());
  CMutex first(TRUE, name.c_str());
  EXPECT_FALSE(first.m_bAlreadyExisted);
  CMutex second(FALSE, name.c_str());
  EXPECT_TRUE(second.m_bAlreadyExisted);
  // Both objects name one mutex, still owned by this thread through `first`, so the worker is
  // refused.
  EXPECT_EQ(TryOnWorker(second), 0);  // owned by this thread through `first`
  first.Unlock();
  EXPECT_EQ(TryOnWorker(second), 1);
}

TEST(SyncTest, NamedEventsAndSemaphoresAreSharedByName) {
  std::string prefix = "clx_test_" + std::to_string(::GetCurrentProcessId());
  CEvent event(FALSE, TRUE, (prefix + "_event").c_str());
  EXPECT_FALSE(event.m_bAlreadyExisted);
  CEvent sameEvent(FALSE, TRUE, (prefix + "_event").c_str());
  EXPECT_TRUE(sameEvent.m_bAlreadyExisted);
  CEvent otherEvent(FALSE, TRUE, (prefix + "_other").c_str());
  EXPECT_FALSE(otherEvent.m_bAlreadyExisted);
  sameEvent.SetEvent();
  EXPECT_TRUE(event.Lock(0));
  EXPECT_FALSE(otherEvent.Lock(0));
  event.ResetEvent();
  EXPECT_FALSE(sameEvent.Lock(0));

  CSemaphore semaphore(1, 2, (prefix + "_semaphore").c_str());
  EXPECT_FALSE(semaphore.m_bAlreadyExisted);
  CSemaphore sameSemaphore(0, 2, (prefix + "_semaphore").c_str());  // counts of an existing one are its own
  EXPECT_TRUE(sameSemaphore.m_bAlreadyExisted);
  EXPECT_TRUE(sameSemaphore.Lock(0));
  EXPECT_FALSE(semaphore.Lock(0));
  LONG previous = -1;
  // `sameSemaphore` took the one count shared by both objects, so releasing 2 goes from 0 to the
  // maximum of 2.
  EXPECT_TRUE(semaphore.Unlock(2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(sameSemaphore.Unlock(1, nullptr)) << "beyond the maximum of 2";
}

// A worker that sends to a window of the waiting thread: a plain wait would
// deadlock, the servicing wait runs the sent message.
struct SendTarget : CWnd {
  int received = 0;
  LRESULT OnPing(WPARAM, LPARAM) { ++received; return 42; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SendTarget, CWnd)
  ON_MESSAGE(WM_APP + 1, OnPing)
END_MESSAGE_MAP()

UINT SendToWindow(void* p) {
  auto h = static_cast<HWND>(p);
  return static_cast<UINT>(::SendMessageA(h, WM_APP + 1, 0, 0));
}

TEST_F(GuiTest, WaitServicingSentRunsMessagesSentByTheAwaitedThread) {
  SendTarget target;
  ASSERT_TRUE(target.CreateEx(0, nullptr, "target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  CWinThread* t = AfxBeginThread(&SendToWindow, target.m_hWnd, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  t->m_bAutoDelete = false;
  t->ResumeThread();
  // The worker's SendMessageA blocks until OnPing runs on this thread, and only a wait that
  // services sent messages lets it run; OnPing's 42 comes back as the worker's exit code.
  EXPECT_EQ(clx::WaitServicingSent(t->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeThread(t->m_hThread, &code);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(target.received, 1);
  delete t;
  target.DestroyWindow();
}

}  // namespace
