// SIGINT and SIGTERM for the host: the first one asks the game to end, as a
// player closing it does, and a second one ends the process at once. The
// handler only records the signal (and closes a message box that is up); the
// watchdog thread sees to a game that does not come back to its frame loop:
// it stops the game code under way (an endless step) so that the game ends
// and tears down, and ends the process itself when even that does not bring
// the loop back (a builtin that never returns).
//
// SDL shows its message boxes from a child process and waits for it. That
// child is made to die with this process (even after kill -9), and a signal
// kills it, so that the box gives way and the game ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tessarine {

// Installs the handlers of SIGINT and SIGTERM and the guard of the message
// boxes' children. Once, before any thread or box is made.
void HostSignals_Install();

// The signal that asked the game to end (SIGINT or SIGTERM), 0 while none.
int HostSignals_Received();

// Held while an SDL message box is up on this thread: its child process dies
// with this process, and a signal kills it (the box then counts as closed).
class HostSignals_BoxGuard {
 public:
  HostSignals_BoxGuard();
  ~HostSignals_BoxGuard();
  HostSignals_BoxGuard(const HostSignals_BoxGuard&) = delete;
  HostSignals_BoxGuard& operator=(const HostSignals_BoxGuard&) = delete;
};

// Watches the frame loop once a signal came: the loop calls Beat at every
// turn. A loop silent for a second after the signal has the game code under
// way stopped (Code_Interrupt: the game thread then reports where it stood,
// and the files that code left open for writing are dropped, not saved);
// silent two seconds more, the process ends with exit code 128 + the
// signal, the reason on standard error.
class HostSignals_Watchdog {
 public:
  HostSignals_Watchdog();
  ~HostSignals_Watchdog();
  HostSignals_Watchdog(const HostSignals_Watchdog&) = delete;
  HostSignals_Watchdog& operator=(const HostSignals_Watchdog&) = delete;
  void Beat();
  // Stops watching: the loop is over, the teardown runs on.
  void Stop();

 private:
  void Watch();
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  uint64_t m_beats = 0;
  std::thread m_thread;
};

}  // namespace tessarine
