// Loading: how long a game with eight 2048 x 2048 texture pages takes to reach
// its main loop, beside the time libpng alone takes to decode those pages.
//
// Usage:
//   Loading_bench make IMAGE_DIR           writes page0.png .. page7.png
//   Loading_bench run GAME_DIR LOCAL_DIR ROUNDS
// "run" takes turns: in each round it loads the game in this process as the
// host does (from connecting the game component to the first frame in which
// the game runs, the point where the runner says "Entering main loop."), then
// decodes every PNG held in game.win with libpng into one block. It prints the
// fastest of each and their ratio.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Scallenwick/Direct3DBackground.h"
#include "host/HostServices.cpp"  // the host's services, built into this program
#include "host/HostHttp.cpp"
#include "host/HostDialogs.cpp"
#include "host/HostStore.cpp"
#include "port/gpu/Gpu.h"
#include "port/os/OS.h"

using namespace Scallenwick;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPages = 8;
constexpr int kSide = 2048;

// Pictures that compress about as well as drawn art: smooth gradients with
// fine detail, different on every page.
int MakeImages(const char* dir) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
  for (int p = 0; p < kPages; ++p) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        uint8_t* px = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
        px[0] = static_cast<uint8_t>(x / 8 + p * 31);
        px[1] = static_cast<uint8_t>(y / 8 + ((x * y) >> 12));
        px[2] = static_cast<uint8_t>((x ^ y) + p);
        px[3] = static_cast<uint8_t>(((x / 64 + y / 64) & 1) != 0 ? 255 : 128 + (x & 127));
      }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    const std::string name = std::string(dir) + "/page" + std::to_string(p) + ".png";
    if (!png_image_write_to_file(&image, name.c_str(), 0, pixels.data(), 0, nullptr)) {
      std::fprintf(stderr, "Loading_bench: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

// Decodes every PNG found in the bytes (signature to IEND chunk); the count.
int DecodeAll(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  int count = 0;
  size_t at = 0;
  while (true) {
    auto it = std::search(file.begin() + static_cast<long>(at), file.end(), kSignature, kSignature + 8);
    if (it == file.end()) break;
    const size_t start = static_cast<size_t>(it - file.begin());
    static const uint8_t kEnd[4] = {'I', 'E', 'N', 'D'};
    auto end = std::search(it, file.end(), kEnd, kEnd + 4);
    if (end == file.end()) break;
    const size_t size = static_cast<size_t>(end - it) + 8;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data() + start, size)) {
      image.format = PNG_FORMAT_RGBA;
      pixels.resize(PNG_IMAGE_SIZE(image));
      if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) count++;
    }
    png_image_free(&image);
    at = start + size;
  }
  return count;
}

// Loads the game in this process until its first running frame; seconds, or
// a negative number on failure.
double LoadOnce(const char* gameDir, const char* localDir, tessarine::HostSurface& surface) {
  const std::string console = std::string(localDir) + "/console.txt";
  tessarine::HostServices host(console.c_str(), localDir);
  OS_SetInstalledFolder(gameDir);
  OS_SetLocalFolder(localDir);
  const auto start = Clock::now();
  Direct3DBackground* background = Direct3DBackground::CreateInstance(tessarine::kHostOrientation);
  background->SetHostInterface(&host);
  Direct3DContentProvider* provider = nullptr;
  background->CreateContentProvider(&provider);
  provider->Connect(&host, surface.device);
  double seconds = -1;
  bool failed = false;
  while (!background->IsShutDown()) {
    if (background->GetFrameState() == FrameState::Running) {
      if (seconds < 0) {
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        background->RequestExit();
      }
    }
    provider->PrepareResources(0);
    if (Scallenwick::Failed(provider->Draw(surface.device, surface.context, surface.view))) {
      failed = true;
      break;
    }
    surface.context->Finish();
  }
  provider->Disconnect();
  provider->Release();
  background->Close();
  background->Release();
  host.Flush();
  return failed ? -1 : seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return MakeImages(argv[2]);
  if (argc != 5 || std::strcmp(argv[1], "run") != 0) {
    std::fprintf(stderr, "usage: Loading_bench make IMAGE_DIR | run GAME_DIR LOCAL_DIR ROUNDS\n");
    return 2;
  }
  // Start-up runs with glibc's own heap settings, as in the host.
  const int rounds = std::max(1, std::atoi(argv[4]));
  tessarine::HostSurface surface;
  if (!surface.Create(false)) return 1;
  double bestLoad = 1e30, bestDecode = 1e30;
  int pages = 0;
  for (int r = 0; r < rounds; ++r) {
    const double load = LoadOnce(argv[2], argv[3], surface);
    if (load < 0) {
      std::fprintf(stderr, "Loading_bench: the game did not reach its main loop\n");
      return 1;
    }
    bestLoad = std::min(bestLoad, load);
    const auto start = Clock::now();
    const std::vector<uint8_t> file = ReadFile(std::string(argv[2]) + "/game.win");
    std::vector<uint8_t> pixels;
    pages = DecodeAll(file, pixels);
    bestDecode = std::min(bestDecode, std::chrono::duration<double>(Clock::now() - start).count());
  }
  surface.Release();
  std::printf("pages %d load_ms %.1f libpng_decode_ms %.1f ratio %.2f\n", pages, bestLoad * 1000, bestDecode * 1000,
              bestLoad / bestDecode);
  return 0;
}
