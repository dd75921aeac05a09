// Worker threads and mutexes. A Thread record wraps one work item that runs a
// routine away from the game thread (the debugger's background poll, the
// streamed-audio decoders, audio-group loading); a Mutex guards what such a
// routine shares with its owner.
#pragma once

#include <atomic>
#include <cstdint>

struct OS_Mutex;

// An unnamed mutex with infinite waits; not recursive: every Lock is paired
// with one Unlock on the same thread.
class Mutex {
 public:
  explicit Mutex(const char* name);  // the name is accepted and not used
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  int Lock();  // -> 1 once held
  void Unlock();

 private:
  OS_Mutex** m_pCell;  // heap cell holding the system mutex
};

struct Thread;
// Runs on the worker thread; receives the record itself.
using ThreadRoutine = int (*)(Thread* thread);

struct Thread {
  uint32_t m_Reserved = 0;
  void* m_pWorkItem = nullptr;            // null: the work item is not kept
  std::atomic<uint8_t> m_StopRequest{0};  // set by the owner under its mutex
  std::atomic<uint8_t> m_Running{0};      // set by Start, cleared when the routine returned
  void* m_pArgument = nullptr;
  ThreadRoutine m_pRoutine = nullptr;
  // Guards m_StopRequest; made by Thread_InitWithTermMutex, which the record
  // then owns (Thread_FreeTermMutex releases it).
  Mutex* m_pTermMutex = nullptr;

  // Stores routine and argument, sets running and starts the work item
  // (priority 0 low, 2 high, else normal). 1 when started; 0 when no worker
  // could be made, with running cleared again.
  static int Start(Thread* thread, ThreadRoutine routine, void* argument, int priority);
  // Returns 0 once running is clear, re-reading the flag until it is.
  static int WaitForExit(Thread* thread);
  // Blocks the calling thread for ms milliseconds.
  static void Sleep(int ms);
  // The stop protocol of the owners: set the stop request under the mutex
  // (the record's termination mutex when none is given), then wait until the
  // routine has returned.
  static void Stop(Thread* thread, Mutex* mutex = nullptr);
  // What routines test between units of work: 1 when the stop request is set,
  // read under the mutex (the termination mutex when none is given).
  static int StopRequested(Thread* thread, Mutex* mutex = nullptr);

  // The work item's body, on the worker thread: runs the routine, then clears
  // running. The record may be freed by its owner as soon as running is clear.
  static void WorkItem(Thread* thread);
};

// Clears the record and both flags, sets argument and routine to null and
// makes its termination mutex. Returns the record.
Thread* Thread_InitWithTermMutex(Thread* thread);
// Releases the termination mutex of a record set up by Thread_InitWithTermMutex
// (the routine must have finished).
void Thread_FreeTermMutex(Thread* thread);
