// tessarine-pack PROJECT_DIR -o OUT [--code-text] [--strict]: writes a game
// file from a project folder.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "Pack_Game.h"

namespace {

const char kUsage[] =
    "usage: tessarine-pack PROJECT_DIR -o OUT_DIR|FILE.win [--code-text] [--strict]\n"
    "Writes a Tessarine game file from the project folder PROJECT_DIR (holding\n"
    "project.json); OUT_DIR receives game.win.\n"
    "\n"
    "  -o OUT            where the game file goes\n"
    "  --code-text       keep the code as text, compiled when the game loads\n"
    "  --strict          a variable read but never set fails the pack\n"
    "  --help            print this help and exit\n"
    "  --version         print the name and version and exit\n";

using Clock = std::chrono::steady_clock;

// The step the pack is at, shown every few seconds on standard error while a
// pack takes long: a short pack shows nothing.
std::atomic<const char*> g_Step{""};
// Stores just the pointer, so a step text must outlive its use by the display thread; the string
// literals Pack_Run passes do. The atomic lets the packing thread write while the display thread
// reads.
void OnStep(const char* step) { g_Step.store(step); }

// Runs a reporting thread for as long as the object lives: the constructor starts it, and the
// destructor wakes it and waits for it to end.
class ProgressDisplay {
 public:
  ProgressDisplay() : m_start(Clock::now()), m_thread([this] { Run(); }) {}
  ~ProgressDisplay() {
    {
      // Setting the flag under the lock keeps Run from missing the wake-up between testing m_done
      // and going to sleep. The inner block releases the lock before the notify, so the woken
      // thread can take it at once.
      std::lock_guard<std::mutex> lock(m_lock);
      m_done = true;
    }
    m_wake.notify_one();
    // A std::thread destroyed while still joinable ends the program, and Run uses members that
    // must not go before it returns.
    m_thread.join();
  }
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

 private:
  static constexpr std::chrono::seconds kEvery{3};
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    // The wait gives false when three seconds pass with m_done still unset, which prints a line,
    // and true once it is set, which ends the loop. A pack of two seconds prints nothing; one of
    // seven prints at about 3 and 6.
    while (!m_wake.wait_for(lock, kEvery, [this] { return m_done; })) {
      std::fprintf(stderr, "tessarine-pack: %s... (%.0f s)\n", g_Step.load(), Seconds());
    }
  }
  const Clock::time_point m_start;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_done = false;
  // Declared last because members are initialised in this order: Run uses the lock, the condition,
  // the flag and the start time as soon as the thread starts.
  std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
  std::string project, out;
  bool codeText = false;
  bool strict = false;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      std::printf("tessarine-pack %s\n", TESS_VERSION);
      return 0;
    } else if (std::strcmp(arg, "-o") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tessarine-pack: -o needs a value\n");
        return 2;
      }
      // Takes the next argument whatever it looks like, so "-o --strict" names an output called
      // --strict; when -o is repeated, the last one counts.
      out = argv[++i];
    } else if (std::strcmp(arg, "--code-text") == 0) {
      codeText = true;
    } else if (std::strcmp(arg, "--strict") == 0) {
      strict = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "tessarine-pack: unknown option %s (--help lists them)\n", arg);
      return 2;
    } else if (project.empty()) {
      // A lone "-" also arrives here, since the option test above asks for a second character.
      project = arg;
    } else {
      std::fprintf(stderr, "tessarine-pack: unexpected argument %s: one project at a time\n", arg);
      return 2;
    }
  }
  if (project.empty() || out.empty()) {
    std::fprintf(stderr, "tessarine-pack: %s (tessarine-pack --help shows the usage)\n",
                 project.empty() ? "no project folder given" : "no -o OUT given");
    return 2;
  }
  std::string error;
  PackSummary summary;
  double seconds = 0.0;
  bool packed = false;
  {
    // The inner block ends the display thread before anything below prints, so no progress line
    // can fall among the results. The time is read inside it, while the display still exists.
    ProgressDisplay progress;
    packed = Pack_Run(project, out, error, codeText, &summary, OnStep, strict);
    seconds = progress.Seconds();
  }
  if (!packed) {
    std::fprintf(stderr, "tessarine-pack: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& warning : summary.warnings) std::fprintf(stderr, "tessarine-pack: %s\n", warning.c_str());
  // The runner plays only game.win, and reads the debug information of the
  // same name beside it.
  const std::filesystem::path written(summary.gamePath);
  if (written.filename() != "game.win") {
    std::filesystem::path debug = written;
    debug.replace_extension(".kvdebug");
    const std::string name = written.filename().string();
    // Pack_Run removes an older debug file when it has none to write, so one found here belongs to
    // this pack: for demo.win that is demo.kvdebug.
    if (std::filesystem::exists(debug))
      std::fprintf(stderr,
                   "tessarine-pack: note: the runner plays only a file named game.win: rename %s to game.win and "
                   "%s to game.kvdebug to play it\n",
                   name.c_str(), debug.filename().string().c_str());
    else
      std::fprintf(stderr, "tessarine-pack: note: the runner plays only a file named game.win: rename %s to play it\n",
                   name.c_str());
  }
  std::printf("tessarine-pack: %zu resources into %s (%llu bytes) in %.1f s\n", summary.resources,
              summary.gamePath.c_str(), static_cast<unsigned long long>(summary.gameBytes), seconds);
  return 0;
}
