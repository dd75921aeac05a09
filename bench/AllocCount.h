// Counts the heap allocations of the whole process: malloc, calloc and
// realloc defined here stand in for the C library's and forward to its own
// entry points, so a benchmark can tell how many blocks a stretch of frames
// asked for. With BENCH_ALLOC_SOURCES set in the environment each allocation
// is also told apart as the graphics driver's or the rest's (the runner and
// the libraries it calls), by the first caller outside the C and C++
// libraries; that costs a stack walk per allocation. Include this in one
// source file of a benchmark program only.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace benchalloc {

inline std::atomic<uint64_t> g_Allocations{0};
inline std::atomic<uint64_t> g_DriverAllocations{0};
inline std::atomic<int> g_Sources{-1};  // -1 not yet read from the environment
inline thread_local bool t_Walking = false;

inline uint64_t Allocations() { return g_Allocations.load(std::memory_order_relaxed); }
inline uint64_t DriverAllocations() { return g_DriverAllocations.load(std::memory_order_relaxed); }
inline bool SourcesCounted() { return g_Sources.load(std::memory_order_relaxed) == 1; }

inline bool InDriver(const char* file) {
  static const char* const kDriverFiles[] = {"_dri.so", "libGL", "libEGL", "libglapi", "libLLVM", "libgallium"};
  for (const char* name : kDriverFiles)
    if (std::strstr(file, name) != nullptr) return true;
  return false;
}

inline void Count() {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  int sources = g_Sources.load(std::memory_order_relaxed);
  if (sources < 0) {
    sources = std::getenv("BENCH_ALLOC_SOURCES") != nullptr ? 1 : 0;
    g_Sources.store(sources, std::memory_order_relaxed);
  }
  if (sources == 0 || t_Walking) return;
  t_Walking = true;  // the stack walk may allocate the first time
  void* frames[8];
  const int n = backtrace(frames, 8);
  for (int i = 2; i < n; i++) {
    Dl_info info;
    if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    if (std::strstr(info.dli_fname, "libc.so") != nullptr || std::strstr(info.dli_fname, "libstdc++") != nullptr)
      continue;
    if (InDriver(info.dli_fname)) g_DriverAllocations.fetch_add(1, std::memory_order_relaxed);
    break;
  }
  t_Walking = false;
}

}  // namespace benchalloc

extern "C" void* malloc(size_t size) {
  benchalloc::Count();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  benchalloc::Count();
  return __libc_calloc(count, size);
}
// A grown block counts as an allocation; a block made smaller in place as well.
extern "C" void* realloc(void* block, size_t size) {
  benchalloc::Count();
  return __libc_realloc(block, size);
}
