#include "Files/Code/Code_StackSegment.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// What one script call with its builtins may take, at most; the sanitizer
// build's frames are several times larger than a plain build's.
constexpr size_t kStackMargin = size_t(1) << 20;
constexpr size_t kSegmentSize = size_t(64) << 20;

// The lowest usable address of the stack in use (the stack grows down); 0
// until the thread's own stack is first measured. Game code runs on one
// thread.
uintptr_t g_StackLow = 0;

uintptr_t ThreadStackLow() {
  pthread_attr_t attr;
  void* address = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstack(&attr, &address, &size);
  pthread_attr_destroy(&attr);
  return uintptr_t(address);
}

struct SegmentCall {
  void (*routine)(void*);
  void* argument;
  ucontext_t back;
  const void* callerBottom;
  size_t callerSize;
};
SegmentCall* g_pSegmentCall = nullptr;

void SegmentEntry() {
  SegmentCall* const call = g_pSegmentCall;
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(nullptr, &call->callerBottom, &call->callerSize);
#endif
  call->routine(call->argument);
#if defined(__SANITIZE_ADDRESS__)
  // The segment ends with this switch.
  __sanitizer_start_switch_fiber(nullptr, call->callerBottom, call->callerSize);
#endif
  setcontext(&call->back);
}

}  // namespace

bool Code_StackIsLow() {
  if (g_StackLow == 0) g_StackLow = ThreadStackLow();
  if (g_StackLow == 0) return false;
  return uintptr_t(__builtin_frame_address(0)) < g_StackLow + kStackMargin;
}

void Code_RunOnFreshStack(void (*routine)(void*), void* argument) {
  void* const block = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
  if (block == MAP_FAILED) {
    routine(argument);  // no segment to be had: the call runs where it is
    return;
  }
  SegmentCall call{routine, argument, {}, nullptr, 0};
  ucontext_t segment;
  getcontext(&segment);
  segment.uc_stack.ss_sp = block;
  segment.uc_stack.ss_size = kSegmentSize;
  segment.uc_link = nullptr;
  makecontext(&segment, SegmentEntry, 0);
  SegmentCall* const outerCall = g_pSegmentCall;
  const uintptr_t outerLow = g_StackLow;
  g_pSegmentCall = &call;
  g_StackLow = uintptr_t(block);
#if defined(__SANITIZE_ADDRESS__)
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, block, kSegmentSize);
#endif
  swapcontext(&call.back, &segment);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
  g_pSegmentCall = outerCall;
  g_StackLow = outerLow;
  munmap(block, kSegmentSize);
}
