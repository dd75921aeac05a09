// Bunnymark: plays a packed game headless in this process, as the host does,
// and measures the frames after a warm-up: microseconds per frame (the whole
// Draw of the component: game step, room drawing, presenting) and device draws
// per frame, split into the room's draws and the present's (the one strip that
// draws the screen target onto the host's surface, the last draw of a frame).
// It also tells how large the batcher's staging area and first vertex buffer
// have grown. The game's room speed should be high enough that the frame
// driver never sleeps. bench/bunnymark/run.sh packs the game for each count of
// bunnies and runs this.
//
// The frames are presented as the host presents them headless without a
// screenshot: on demand, so that none is drawn onto the host's surface; with
// BENCH_PRESENT set each is drawn onto it, turned, as with a screenshot.
//
// Usage: Bunnymark_bench GAME_DIR LOCAL_DIR FRAMES [WARMUP]
// Prints one line: "frames F us_per_frame U cpu_us_per_frame C
// draws_per_frame D (room R + present P) clears_per_frame L
// copies_per_frame K staging_bytes S
// vertex_buffer0_bytes B allocs_per_frame A". The processor time (all
// threads, the software device's included) tells costs apart on a loaded
// machine, where the elapsed time wanders. A counts the heap allocations of
// the whole process; with BENCH_ALLOC_SOURCES set, it is followed by
// "(driver D + rest R)".
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/AllocCount.h"
#include "Files/Base/Console.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Scallenwick/Direct3DBackground.h"
#include "host/HostServices.cpp"  // the host's services, built into this program
#include "host/HostHttp.cpp"
#include "host/HostDialogs.cpp"
#include "host/HostStore.cpp"
#include "port/gpu/Gpu.h"
#include "port/os/OS.h"

using namespace Scallenwick;

namespace {

// Processor time of the whole process so far, in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: Bunnymark_bench GAME_DIR LOCAL_DIR FRAMES [WARMUP]\n");
    return 2;
  }
  const long frames = std::strtol(argv[3], nullptr, 10);
  const long warmup = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 10;
  if (frames < 1 || warmup < 0) return 2;

  const std::string console = std::string(argv[2]) + "/console.txt";
  tessarine::HostServices host(console.c_str(), argv[2]);
  OS_SetInstalledFolder(argv[1]);
  OS_SetLocalFolder(argv[2]);

  // The host's surface: portrait, turned to landscape by the component.
  tessarine::HostSurface surface;
  if (!surface.Create(false)) return 1;
  gpu::Device* const device = surface.device;
  gpu::Context* const context = surface.context;

  Direct3DBackground* background = Direct3DBackground::CreateInstance(tessarine::kHostOrientation);
  background->SetHostInterface(&host);
  // As the host plays headless without a screenshot: nothing reads the
  // frames, so none is drawn onto the host's surface.
  if (std::getenv("BENCH_PRESENT") == nullptr) background->SetPresentOnDemand(true);
  Direct3DContentProvider* provider = nullptr;
  background->CreateContentProvider(&provider);
  provider->Connect(&host, device);

  long played = 0;
  long measured = 0;
  uint64_t draws = 0;
  uint64_t presents = 0;
  uint64_t clears = 0, copies = 0;
  uint64_t allocations = 0;
  uint64_t driverAllocations = 0;
  uint32_t stagingBytes = 0;
  uint32_t bufferBytes = 0;
  std::chrono::steady_clock::duration spent{};
  double cpuSpent = 0;
  int exitCode = 0;
  bool heapKept = false;
  while (!background->IsShutDown()) {
    const bool running = background->GetFrameState() == FrameState::Running;
    if (running && played + 1 >= warmup + frames) background->RequestExit();
    const bool measure = running && played >= warmup && played < warmup + frames;
    const uint64_t drawsBefore = context->DrawCount();
    const uint64_t clearsBefore = context->ClearCount(), copiesBefore = context->CopyCount();
    const uint64_t allocationsBefore = benchalloc::Allocations();
    const uint64_t driverAllocationsBefore = benchalloc::DriverAllocations();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessSeconds();
    provider->PrepareResources(0);
    if (Scallenwick::Failed(provider->Draw(device, context, surface.view))) {
      exitCode = 1;
      break;
    }
    context->Finish();
    if (!heapKept) OS_KeepFreedHeap();  // as the host does after the first frame
    heapKept = true;
    if (measure) {
      spent += std::chrono::steady_clock::now() - start;
      cpuSpent += ProcessSeconds() - cpuStart;
      allocations += benchalloc::Allocations() - allocationsBefore;
      driverAllocations += benchalloc::DriverAllocations() - driverAllocationsBefore;
      const uint64_t frameDraws = context->DrawCount() - drawsBefore;
      draws += frameDraws;
      clears += context->ClearCount() - clearsBefore;
      copies += context->CopyCount() - copiesBefore;
      // The present is the frame's last draw: a strip of 4 vertices.
      if (frameDraws > 0 && context->LastDrawTopology() == gpu::Topology::TriangleStrip && context->LastDrawVertexCount() == 4) presents++;
      stagingBytes = GR_D3D_Get_Batch_Staging_Bytes();
      bufferBytes = g_VertexRing.capacity[0];
      measured++;
    }
    if (running) played++;
  }
  provider->Disconnect();
  provider->Release();
  background->Close();
  background->Release();
  surface.Release();
  host.Flush();
  if (measured == 0) {
    std::fprintf(stderr, "Bunnymark_bench: no frame was measured (see %s)\n", console.c_str());
    return 1;
  }
  const double us = std::chrono::duration<double, std::micro>(spent).count() / double(measured);
  const double perFrame = double(draws) / double(measured), presentPerFrame = double(presents) / double(measured);
  const double cpuUs = cpuSpent * 1e6 / double(measured);
  const double allocationsPerFrame = double(allocations) / double(measured);
  const double driverPerFrame = double(driverAllocations) / double(measured);
  std::printf("frames %ld us_per_frame %.1f cpu_us_per_frame %.1f draws_per_frame %.2f (room %.2f + present %.2f) clears_per_frame %.2f copies_per_frame %.2f staging_bytes %u vertex_buffer0_bytes %u allocs_per_frame %.2f",
              measured, us, cpuUs, perFrame, perFrame - presentPerFrame, presentPerFrame, double(clears) / double(measured),
              double(copies) / double(measured), stagingBytes, bufferBytes, allocationsPerFrame);
  if (benchalloc::SourcesCounted()) std::printf(" (driver %.2f + rest %.2f)", driverPerFrame, allocationsPerFrame - driverPerFrame);
  std::printf("\n");
  return exitCode;
}
