// What an idle wait costs the work after it on this machine. A frame paced at
// 60 a second waits about 15 ms; on some machines (virtual processors above
// all) the caches are gone after such a wait, and the next frame pays a
// memory access for every line it touches. The bench chases a random cycle
// through 64 KB of lines (one dependent load each, as code following pointers
// does) right after each wait (the runner's own sleep) and again at once, and prints both times:
// where the first is many times the second, a paced program pays for its
// pacing in every frame, and a loop that never waits that long does not.
//
// Usage: IdleCache_bench [WAIT_US] [KB] [ROUNDS]   (default 15000 64 100)
// Prints one line: "idle_cache wait_us W kb K first_pass_us F warm_pass_us H
// ratio R".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "port/os/OS.h"

using Clock = std::chrono::steady_clock;

namespace {

struct alignas(64) Line {
  uint32_t next;
};

// Where the chase ended, kept so that its loads are not left out.
volatile uint32_t g_End = 0;

// One lap of the cycle; returns where it ends.
uint32_t Chase(const std::vector<Line>& lines, uint32_t at) {
  for (size_t i = 0; i < lines.size(); ++i) at = lines[at].next;
  return at;
}

}  // namespace

int main(int argc, char** argv) {
  const long waitUs = argc > 1 ? std::atol(argv[1]) : 15000;
  const long kb = argc > 2 ? std::atol(argv[2]) : 64;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 100;
  if (waitUs < 0 || kb <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: IdleCache_bench [WAIT_US] [KB] [ROUNDS]\n");
    return 2;
  }
  std::vector<Line> lines(size_t(kb) * 1024 / sizeof(Line));
  std::vector<uint32_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (size_t i = 0; i < order.size(); ++i) lines[order[i]].next = order[(i + 1) % order.size()];

  std::vector<double> first, warm;
  uint32_t at = Chase(lines, 0);
  for (int r = 0; r < rounds; ++r) {
    OS_SleepMicroseconds(waitUs);
    const Clock::time_point t0 = Clock::now();
    at = Chase(lines, at);
    const Clock::time_point t1 = Clock::now();
    at = Chase(lines, at);
    const Clock::time_point t2 = Clock::now();
    first.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    warm.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  std::sort(first.begin(), first.end());
  std::sort(warm.begin(), warm.end());
  const double f = first[first.size() / 2], w = warm[warm.size() / 2];
  g_End = at;
  std::printf("idle_cache wait_us %ld kb %ld first_pass_us %.1f warm_pass_us %.1f ratio %.1f\n", waitUs, kb, f, w,
              f / w);
  return 0;
}
