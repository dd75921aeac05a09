/*
 * Runs a routine on a system worker and lets its owner stop it and wait for the end. Start fills
 * the record and queues it, WorkItem runs the routine and lowers the running flag, and Stop raises
 * the stop request and polls that flag. The record has to stay alive until the flag is clear.
 */
#include "Files/Base/Thread.h"

#include "Files/Base/Console.h"
#include "port/os/OS.h"

Mutex::Mutex(const char* name) : m_pCell(new OS_Mutex*(OS_CreateMutex())) { (void)name; }

Mutex::~Mutex() {
  OS_CloseMutex(*m_pCell);
  delete m_pCell;
}

int Mutex::Lock() {
  OS_LockMutex(*m_pCell);
  return 1;
}

void Mutex::Unlock() { OS_UnlockMutex(*m_pCell); }

namespace {

void Thread_RunOnThreadPool(void* argument) { Thread::WorkItem(static_cast<Thread*>(argument)); }

}  // namespace

int Thread::Start(Thread* thread, ThreadRoutine routine, void* argument, int priority) {
  thread->m_pArgument = argument;
  thread->m_pRoutine = routine;
  thread->m_pWorkItem = nullptr;
  // Raised before the work item is queued: a quick routine could otherwise finish first, and the
  // flag would then be set with nothing left to clear it.
  thread->m_Running.store(1, std::memory_order_release);
  if (!OS_RunWorkItem(Thread_RunOnThreadPool, thread, priority)) {
    // Nothing will ever clear the flag: clear it here so no owner waits for ever.
    thread->m_Running.store(0, std::memory_order_release);
    ErrorConsole->Output("Thread::Start - unable to start a worker thread\n");
    return 0;
  }
  return 1;
}

void Thread::WorkItem(Thread* thread) {
  thread->m_pRoutine(thread);
  // Last touch of the record: the owner may free it from here on.
  thread->m_Running.store(0, std::memory_order_release);
}

// The acquire load pairs with the release store in WorkItem, so what the routine wrote is visible
// to the owner on return.
int Thread::WaitForExit(Thread* thread) {
  while (thread->m_Running.load(std::memory_order_acquire) != 0) OS_SleepMilliseconds(1);
  return 0;
}

void Thread::Sleep(int ms) { OS_SleepMilliseconds(ms); }

void Thread::Stop(Thread* thread, Mutex* mutex) {
  Mutex* const lock = mutex != nullptr ? mutex : thread->m_pTermMutex;
  if (lock != nullptr) lock->Lock();
  thread->m_StopRequest.store(1, std::memory_order_release);
  // Released before the wait, because a routine calling StopRequested needs this mutex to see the
  // request and return. The routine must not call Stop on its own record: running clears only
  // after it returns.
  if (lock != nullptr) lock->Unlock();
  WaitForExit(thread);
}

int Thread::StopRequested(Thread* thread, Mutex* mutex) {
  Mutex* const lock = mutex != nullptr ? mutex : thread->m_pTermMutex;
  if (lock != nullptr) lock->Lock();
  const int stop = thread->m_StopRequest.load(std::memory_order_acquire) != 0 ? 1 : 0;
  if (lock != nullptr) lock->Unlock();
  return stop;
}

Thread* Thread_InitWithTermMutex(Thread* thread) {
  thread->m_Reserved = 0;
  thread->m_pWorkItem = nullptr;
  // Start does not clear the request, so a record that was stopped still reads as stopped until
  // this is reset.
  thread->m_StopRequest.store(0);
  thread->m_Running.store(0);
  thread->m_pArgument = nullptr;
  thread->m_pRoutine = nullptr;
  thread->m_pTermMutex = new Mutex("TermMutex");
  return thread;
}

void Thread_FreeTermMutex(Thread* thread) {
  delete thread->m_pTermMutex;
  thread->m_pTermMutex = nullptr;
}
