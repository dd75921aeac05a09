#include "HostSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

#include "Files/Code/Code_Error.h"

namespace tessarine {

namespace {

std::atomic<int> g_Signal{0};
// Whether a message box is up, and the process id of its child (0 while not
// known), kept in a page shared with that child, which writes it.
std::atomic<bool> g_BoxUp{false};
std::atomic<pid_t>* g_pBoxChild = nullptr;
pid_t g_HostPid = 0;
// Posted by the handler (sem_post is async-signal-safe) and by a watchdog's
// Stop: until a signal comes the watchdog sleeps on it and never wakes.
sem_t g_SignalWake;
bool g_SignalWakeReady = false;

void WriteError(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

// Async-signal-safe: a box's child, once known, is killed.
void KillBox() {
  if (!g_BoxUp.load() || g_pBoxChild == nullptr) return;
  const pid_t child = g_pBoxChild->load();
  if (child > 0) kill(child, SIGKILL);
}

void OnSignal(int signal) {
  int none = 0;
  if (!g_Signal.compare_exchange_strong(none, signal)) {
    static const char kText[] = "tessarine: a second signal: the process ends at once\n";
    WriteError(kText, sizeof kText - 1);
    _exit(128 + signal);
  }
  KillBox();
  if (g_SignalWakeReady) sem_post(&g_SignalWake);
}

// In every child forked while a box is up (SDL's box process): it dies with
// the host, takes Ctrl+C and kill as any program does, and makes itself
// known to the host.
void OnForkChild() {
  if (!g_BoxUp.load()) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The host may have ended before the line above.
  if (getppid() != g_HostPid) _exit(1);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  g_pBoxChild->store(getpid());
}

}  // namespace

void HostSignals_Install() {
  g_HostPid = getpid();
  void* page = mmap(nullptr, sizeof(std::atomic<pid_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) g_pBoxChild = new (page) std::atomic<pid_t>(0);
  pthread_atfork(nullptr, nullptr, OnForkChild);
  g_SignalWakeReady = sem_init(&g_SignalWake, 0, 0) == 0;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int HostSignals_Received() { return g_Signal.load(); }

HostSignals_BoxGuard::HostSignals_BoxGuard() {
  if (g_pBoxChild != nullptr) g_pBoxChild->store(0);
  g_BoxUp.store(true);
}

HostSignals_BoxGuard::~HostSignals_BoxGuard() {
  g_BoxUp.store(false);
  if (g_pBoxChild != nullptr) g_pBoxChild->store(0);
}

HostSignals_Watchdog::HostSignals_Watchdog() : m_thread([this] { Watch(); }) {}

HostSignals_Watchdog::~HostSignals_Watchdog() { Stop(); }

void HostSignals_Watchdog::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (g_SignalWakeReady) sem_post(&g_SignalWake);
  if (m_thread.joinable()) m_thread.join();
}

void HostSignals_Watchdog::Beat() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_beats++;
}

void HostSignals_Watchdog::Watch() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(m_lock);
  int signal = 0;
  uint64_t seen = 0;
  bool interrupted = false;
  Clock::time_point quietSince;
  while (!m_stop) {
    if (g_Signal.load() == 0 && g_SignalWakeReady) {
      // Nothing to watch before a signal: no wake-up every 100 ms while
      // the game plays.
      lock.unlock();
      while (sem_wait(&g_SignalWake) != 0 && errno == EINTR) {
      }
      lock.lock();
    } else {
      m_wake.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (m_stop || g_Signal.load() == 0) continue;
    // A box's child that was not known yet when the signal came.
    KillBox();
    const Clock::time_point now = Clock::now();
    if (signal == 0 || m_beats != seen) {
      signal = g_Signal.load();
      seen = m_beats;
      quietSince = now;
      continue;
    }
    if (!interrupted && now - quietSince >= std::chrono::seconds(1)) {
      // The game thread names where its code stood when it stops.
      char why[128];
      std::snprintf(why, sizeof why, "The code did not return to the frame loop after signal %d and was stopped.",
                    signal);
      Code_Interrupt(why);
      interrupted = true;
      quietSince = now;
    } else if (interrupted && now - quietSince >= std::chrono::seconds(2)) {
      char text[128];
      const int length = std::snprintf(text, sizeof text,
                                       "tessarine: the game did not end after signal %d: the process ends\n", signal);
      WriteError(text, size_t(length));
      _exit(128 + signal);
    }
  }
}

}  // namespace tessarine
