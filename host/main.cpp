// tessarine: the host program. It plays the role of the phone application: it
// makes the graphics device and a surface, constructs the component
// (Direct3DBackground), connects it, calls Draw once per frame until the game
// has ended and the runner has shut down, disconnects, and implements the host
// interface (HostServices). A game file that the game asked to play next
// (kvw_player_run) then plays the same way, with a component of its own.
//
//   tessarine [--headless] [--unthrottled] [--verbose] [--local DIR] [--frames N] [--console FILE]
//             [--screenshot F.png] [--audio-out F.wav] [--answers F] [--touches F]
//             [--keys F] [--pads F] [--record F | --playback F] [--store F.json]
//             [--record-from F.wav | --microphone] [--fullscreen]
//             DIR | DIR/game.win | --game DIR
//
// Without --headless the surface is shown in a window (HostWindow): the mouse
// is the first finger, the keyboard and game controllers reach the game as
// keys and pads, and closing the window ends the game; --fullscreen starts
// it in full screen. Headless, the device is an off-screen OpenGL ES context
// and nothing is shown.
//
// DIR holds game.win and the game's files (read only); the local folder takes
// everything the game writes (default: $XDG_DATA_HOME/tessarine/<name>, else
// ~/.local/share/tessarine/<name>, <name> the game's name in game.win). With
// --frames the game is asked to end after N frames, as when a player closes
// it. --touches, --keys and --pads play scripts of touches, keys and gamepads
// (see HostScripts.h) as if a player used them. --answers answers the game's
// dialogs (see HostDialogs.h); in a
// window without it, the person at the window answers them in a window of
// their own while the game plays on. --record and
// --playback give the runner its input recording or playback file.
// --screenshot writes the last frame the game presented, upright as the
// player sees it. --unthrottled plays the frames back to back on the game's
// stepped clock (see Timing.h): the game sees the time it would in real
// time. The terminal shows the game's messages and errors; the runner's
// start-up and teardown trace joins them with --verbose, and the --console
// file always holds everything. Exit code: 0 when the game ran
// and ended, 1 when it could not start, hit a fatal error or the host failed
// (a --screenshot, --audio-out or --console file that could not be written
// too), 2
// for a wrong command line (0 after --help and --version), 128 + the signal
// when SIGINT or SIGTERM ended the game (see HostSignals.h). Memory the
// teardown left is named in the trace only (see TeardownReturnedAll).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Startup/Runner_CommandLine.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Base/GameFile.h"
#include "HostScripts.h"
#include "HostServices.h"
#include "HostSignals.h"
#include "Files/Sound/OpenAL_Phone.h"
#include "port/audio/Audio.h"
#include "port/audio/Capture.h"
#include "HostWindow.h"
#include "Scallenwick/Direct3DBackground.h"
#include "port/gpu/Gpu.h"
#include "port/os/OS.h"
#include "Memory/MemoryManager.h"

namespace {

namespace fs = std::filesystem;
using Scallenwick::Direct3DBackground;
using Scallenwick::Direct3DContentProvider;
using Scallenwick::FrameState;

using tessarine::HostSurface;
using tessarine::KeyEvent;
using tessarine::PadEvent;
using tessarine::ReadKeyScript;
using tessarine::ReadPadScript;
using tessarine::ReadTouchScript;
using tessarine::TouchEvent;
using tessarine::kHostOrientation;

// The orientation of a phone held upright: the surface is shown as it is.
constexpr int32_t kUnturned = 4;

// A file of the local folder that an option names: a recording to write or
// to play back, a profile to write.
struct LocalFile {
  std::string option;  // as the user wrote it: --record, -profiledump...
  std::string name;
  bool read = false;   // played back: it may also lie in the game's folder
};

struct Options {
  bool headless = false;
  bool unthrottled = false;  // frames back to back, on the stepped game clock
  bool verbose = false;  // the runner's trace on the terminal too
  bool fullScreen = false;  // the window starts full screen
  std::string game;
  std::string local;
  long frames = -1;  // -1: until the game ends
  const char* console = nullptr;
  const char* screenshot = nullptr;
  const char* audioOut = nullptr;
  const char* answers = nullptr;
  const char* touches = nullptr;
  const char* keys = nullptr;
  const char* pads = nullptr;
  const char* record = nullptr;
  const char* playback = nullptr;
  const char* recordFrom = nullptr;  // --record-from: the one capture device's samples
  bool microphone = false;           // --microphone: the machine's capture devices
  const char* store = nullptr;
  std::string runnerWords;  // the words after "--", for the runner's own command line
  std::vector<LocalFile> localFiles;
  bool noAudio = false;     // "-noaudio" is one of them: the game plays no sound
  bool oldExec = false;     // "-oldexec" is one of them: code text runs on the tree interpreter
};

// The command line's usage, printed by --help.
const char kUsage[] =
    "usage: tessarine [OPTION]... GAME\n"
    "Plays a Tessarine game. GAME is the game's folder (holding game.win) or its\n"
    "game.win; --game DIR names the folder too.\n"
    "\n"
    "  --headless        play without a window, on an off-screen device\n"
    "  --unthrottled     play each frame as soon as the last one is done; the game's\n"
    "                    clock still moves one frame's time per frame\n"
    "  --verbose         also show the runner's start-up and teardown trace\n"
    "  --fullscreen      start the window in full screen\n"
    "  --local DIR       the folder the game writes to (default: one per game under\n"
    "                    $XDG_DATA_HOME/tessarine/, else ~/.local/share/tessarine/)\n"
    "  --frames N        end the game after N frames\n"
    "  --console FILE    also write the whole message console to FILE\n"
    "  --screenshot F    write the last frame shown to the PNG file F\n"
    "  --audio-out F     write the mixed sound to the WAV file F\n"
    "  --answers F       answers for the game's dialogs, one a line: STATUS TEXT\n"
    "                    (a login's TEXT: user name, tab, password)\n"
    "  --touches F       play a finger's script from F\n"
    "  --keys F          play a keyboard's script from F: FRAME press|release KEY,\n"
    "                    KEY a key code or a name (a, digit1, left, space, f1...)\n"
    "  --pads F          play the gamepads' script from F\n"
    "  --record F        record the input into F in the local folder\n"
    "  --playback F      play the input recorded in F in the local folder\n"
    "  --record-from F   a microphone heard as the 16-bit mono 16000 Hz WAV file F\n"
    "  --microphone      let the game record from this machine's capture devices\n"
    "  --store F.json    the store's catalogue: {\"ID\": {\"title\", \"description\",\n"
    "                    \"price\", \"type\"}}\n"
    "  -- WORDS          the runner's own switches (-oldexec, -profiledump F SECONDS...)\n"
    "                    and the game's parameters (parameter_string)\n"
    "  --help            print this help and exit\n"
    "  --version         print the name and version and exit\n";

// A file name of the game's roots with "\\", a separator there too, as "/".
std::string SlashedName(const char* name) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// Whether a name stays inside the folder it is taken from, as the runner's
// file roots require of the recording's name: relative, with no ".." and not
// ending in a separator.
bool IsNameInFolder(const char* name) {
  const std::string path = SlashedName(name);
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  for (const fs::path& part : fs::path(path)) {
    if (part == "..") return false;
  }
  return true;
}

// A file name of the runner's own switches (after "--"): the same rule as
// --record's, and the file is looked at with the others once the local
// folder is known.
bool NoteRunnerFile(const char* option, const char* name, void* context) {
  if (!IsNameInFolder(name)) return false;
  static_cast<Options*>(context)->localFiles.push_back({option, name, std::strcmp(option, "-playback") == 0});
  return true;
}

// Where the game is, from the folder or the game file the user named.
// Returns an empty string (and says why) when the argument names neither.
std::string GameFolderOf(const std::string& given) {
  if (fs::is_directory(given)) {
    // A project folder holds what the packer reads, not a game to play.
    if (!fs::exists(fs::path(given) / "game.win") && fs::is_regular_file(fs::path(given) / "project.json")) {
      std::fprintf(stderr,
                   "tessarine: %s is a project folder: pack it with tessarine-pack %s -o OUT, or play it with "
                   "scripts/run %s\n",
                   given.c_str(), given.c_str(), given.c_str());
      return {};
    }
    // A folder without a game file is a wrong argument too: nothing in it
    // could play.
    if (!fs::exists(fs::path(given) / "game.win")) {
      std::fprintf(stderr, "tessarine: %s holds no game.win\n", given.c_str());
      return {};
    }
    return given;
  }
  const fs::path path(given);
  if (fs::is_regular_file(path)) {
    if (path.filename() != "game.win") {
      std::fprintf(stderr, "tessarine: %s: the game file must be named game.win\n", given.c_str());
      return {};
    }
    const fs::path folder = path.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
  }
  std::fprintf(stderr, "tessarine: %s: no such game folder or game file\n", given.c_str());
  return {};
}

// The words after "--" as one line of the runner's command line, which reads
// double quotes as grouping and drops them. An empty word becomes "" so that
// the game still gets it as a parameter. A quote that no later word closes
// would take the host's own " -game game.win" into the last word: such a
// word is named and the line refused.
bool JoinRunnerWords(int count, char** words, std::string* line) {
  bool quoted = false;
  const char* opened = nullptr;  // the word whose quote is still open
  for (int i = 0; i < count; ++i) {
    const char* word = words[i];
    if (!line->empty()) *line += ' ';
    *line += *word == '\0' ? "\"\"" : word;
    for (const char* p = word; *p != '\0'; ++p) {
      if (*p != '"') continue;
      quoted = !quoted;
      if (quoted) opened = word;
    }
  }
  if (!quoted) return true;
  std::fprintf(stderr, "tessarine: the word %s after -- opens a double quote that no word closes\n", opened);
  return false;
}

// Reads the command line into options. Returns -1 to play, else the exit code
// (0 after --help or --version, 2 for a wrong argument, named in one line).
int ParseArguments(int argc, char** argv, Options* options) {
  std::string given;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--") {
      if (!JoinRunnerWords(argc - i - 1, argv + i + 1, &options->runnerWords)) return 2;
      break;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("tessarine %s\n", TESS_VERSION);
      return 0;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--unthrottled") {
      options->unthrottled = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg == "--fullscreen") {
      options->fullScreen = true;
    } else if (arg == "--game" && hasValue) {
      given = argv[++i];
    } else if (arg == "--local" && hasValue) {
      options->local = argv[++i];
    } else if (arg == "--frames" && hasValue) {
      char* end = nullptr;
      errno = 0;
      options->frames = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || end == argv[i] || *end != '\0' || options->frames < 0) {
        std::fprintf(stderr, "tessarine: --frames takes a number of frames, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--console" && hasValue) {
      options->console = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      options->screenshot = argv[++i];
    } else if (arg == "--audio-out" && hasValue) {
      options->audioOut = argv[++i];
    } else if (arg == "--record-from" && hasValue) {
      options->recordFrom = argv[++i];
    } else if (arg == "--microphone") {
      options->microphone = true;
    } else if (arg == "--answers" && hasValue) {
      options->answers = argv[++i];
    } else if (arg == "--touches" && hasValue) {
      options->touches = argv[++i];
    } else if (arg == "--keys" && hasValue) {
      options->keys = argv[++i];
    } else if (arg == "--pads" && hasValue) {
      options->pads = argv[++i];
    } else if (arg == "--store" && hasValue) {
      options->store = argv[++i];
    } else if ((arg == "--record" || arg == "--playback") && hasValue) {
      // One name for the runner's command line: it cannot hold a quote.
      const char* name = argv[++i];
      if (*name == '\0') {
        std::fprintf(stderr, "tessarine: %s needs a file name, not an empty one\n", arg.c_str());
        return 2;
      }
      if (std::strchr(name, '"') != nullptr) {
        std::fprintf(stderr, "tessarine: %s needs a name without a double quote\n", arg.c_str());
        return 2;
      }
      if (!IsNameInFolder(name)) {
        std::fprintf(stderr, "tessarine: %s takes a file name inside the local folder, not %s\n", arg.c_str(), name);
        return 2;
      }
      (arg == "--record" ? options->record : options->playback) = name;
      options->localFiles.push_back({arg, name, arg == "--playback"});
    } else if (arg == "--game" || arg == "--local" || arg == "--frames" || arg == "--console" ||
               arg == "--screenshot" || arg == "--audio-out" || arg == "--answers" || arg == "--touches" ||
               arg == "--keys" || arg == "--pads" || arg == "--record" || arg == "--playback" ||
               arg == "--record-from" || arg == "--store") {
      std::fprintf(stderr, "tessarine: %s needs a value\n", arg.c_str());
      return 2;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tessarine: unknown option %s (--help lists them)\n", arg.c_str());
      return 2;
    } else if (given.empty()) {
      given = arg;
    } else {
      std::fprintf(stderr, "tessarine: unexpected argument %s: one game at a time\n", arg.c_str());
      return 2;
    }
  }
  // The runner's own switches, by the runner's table: a switch without its
  // words or a file name that leaves the local folder is a wrong argument, as
  // one of the host's own options is. Every other word is the game's own (its
  // parameter_string); one that looks like a switch is named, and the game
  // plays.
  char why[512];
  RunnerCommandLineFacts facts;
  if (!RunnerCheckCommandLine(options->runnerWords.c_str(), NoteRunnerFile, options, &facts, why, sizeof why)) {
    std::fprintf(stderr, "tessarine: %s\n", why);
    return 2;
  }
  if (!facts.strangeWords.empty())
    std::fprintf(stderr, "tessarine: no switch of the runner, kept as the game's parameters: %s\n",
                 facts.strangeWords.c_str());
  options->noAudio = facts.noAudio;
  options->oldExec = facts.oldExec;
  if (options->record != nullptr && options->playback != nullptr) {
    std::fprintf(stderr, "tessarine: --record and --playback exclude each other\n");
    return 2;
  }
  // With its sound switched off the game gives the file nothing to hold.
  if (options->audioOut != nullptr && options->noAudio) {
    std::fprintf(stderr, "tessarine: --audio-out and -noaudio exclude each other: -noaudio plays no sound\n");
    return 2;
  }
  if (given.empty()) {
    std::fprintf(stderr, "tessarine: no game given (tessarine --help shows the usage)\n");
    return 2;
  }
  options->game = GameFolderOf(given);
  return options->game.empty() ? 2 : -1;
}

// What the host reads of the game file before the runner loads it: the
// game's name, made fit for a folder name ("" when the file cannot be read or
// names no game; separators and control characters become '_', so the name
// stays one folder below the data directory), its display name ("" for none)
// and the window it asks for.
struct GameFacts {
  std::string name;
  std::string displayName;
  GameFileWindow window;
  bool bytecode = false;  // its code is bytecode, not code text
};

GameFacts GameFileFactsOf(const fs::path& file) {
  GameFacts facts;
  std::ifstream in(file, std::ios::binary);
  if (!in) return facts;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > UINT32_MAX) return facts;
  GameFile_PeekWindow(bytes.data(), uint32_t(bytes.size()), &facts.window);
  facts.bytecode = GameFile_PeekBytecode(bytes.data(), uint32_t(bytes.size()));
  char text[256];
  if (GameFile_PeekDisplayName(bytes.data(), uint32_t(bytes.size()), text, sizeof text)) facts.displayName = text;
  if (!GameFile_PeekName(bytes.data(), uint32_t(bytes.size()), text, sizeof text)) return facts;
  std::string name = text;
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name != "." && name != "..") facts.name = name;
  return facts;
}

GameFacts GameFactsOf(const std::string& folder) { return GameFileFactsOf(fs::path(folder) / "game.win"); }

// The tree interpreter runs code text, and a game packed as bytecode has
// none: it would play with no code of its own running. -oldexec is refused
// for such a game, the one given or one a game asks to play next.
constexpr const char* kOldExecOnBytecode =
    "tessarine: -oldexec runs code text, and %s holds its code as bytecode: pack it with "
    "tessarine-pack --code-text, or drop -oldexec\n";

// The default local folder: one per game under the user's data directory,
// named after the game's name in its file (else after the game's folder).
std::string DefaultLocalFolder(const std::string& game, const std::string& gameName) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  std::string name = gameName;
  if (name.empty()) name = fs::path(game).lexically_normal().filename().string();
  if (name.empty()) name = fs::absolute(game).lexically_normal().parent_path().filename().string();
  if (name.empty() || name == "." || name == "..") name = "game";
  return base + "/tessarine/" + name;
}

tessarine::HostServices* g_pHost = nullptr;
// A fatal error ends the process from inside the runner: what the host wrote
// reaches its files first.
void OnEndProcess(int) {
  if (g_pHost != nullptr) g_pHost->Flush();
}

// The last frame the game presented, upright and opaque as the player sees
// it (the alpha the frame's drawing left shows nowhere), as a PNG file.
bool WriteScreenshot(const HostSurface& surface, const char* path) {
  std::vector<uint8_t> pixels(size_t(surface.width) * surface.height * 4);
  if (!gpu::ReadPixelsRGBA(surface.device, surface.context, surface.texture, 0, 0, surface.width, surface.height,
                           pixels.data())) {
    return false;
  }
  GR_Screenshot_MakeOpaque(pixels.data(), size_t(surface.width) * surface.height);
  std::vector<uint8_t> upright;
  uint32_t w = 0, h = 0;
  GR_Screenshot_Turn(pixels.data(), surface.width, surface.height, kHostOrientation, &upright, &w, &h);
  return GR_Screenshot_Write_PNG(path, upright.data(), w, h);
}

// The runner's trace: the console file always, the terminal with --verbose.
void RunnerTrace(const char* text) {
  if (g_pHost != nullptr) g_pHost->Trace(text);
}

void DeviceMessage(const char* text) {
  if (g_pHost != nullptr) g_pHost->Say("tessarine: graphics: %s\n", text);
}

void AudioMessage(const char* text) {
  if (g_pHost != nullptr) g_pHost->Say("tessarine: audio: %s\n", text);
}

// Hands the script's events of this frame to the component, as the window
// hands over the mouse: a pixel of the 800 x 480 picture is the same pixel of
// the picture the surface shows, whatever its size (its centre is handed on).
void DeliverTouches(Direct3DBackground* background, const HostSurface& surface, const std::vector<TouchEvent>& touches,
                    long frame) {
  for (const TouchEvent& event : touches) {
    if (event.frame != frame) continue;
    int32_t x = 0, y = 0;
    tessarine::TouchPagePoint(event, surface.width, surface.height, kHostOrientation, &x, &y);
    if (event.kind == 0) background->OnPointerPressed(x, y, event.id);
    if (event.kind == 1) background->OnPointerMoved(x, y, event.id);
    if (event.kind == 2) background->OnPointerReleased(x, y, event.id);
  }
}

// Hands the keyboard script's events of this frame to the component, as the
// window hands over its keyboard.
void DeliverKeys(Direct3DBackground* background, const std::vector<KeyEvent>& keys, long frame) {
  for (const KeyEvent& event : keys) {
    if (event.frame != frame) continue;
    if (event.kind == 0) background->OnKeyPressed(event.key);
    if (event.kind == 1) background->OnKeyReleased(event.key);
    if (event.kind == 2) background->OnBackPressed();
    if (event.kind >= 3) tessarine::HostWindow_FocusChanged(background);
  }
}

// Hands the gamepad script's events of this frame to the component, as the
// window hands over its game controllers.
void DeliverPads(Direct3DBackground* background, const std::vector<PadEvent>& pads, long frame) {
  for (const PadEvent& event : pads) {
    if (event.frame != frame) continue;
    if (event.kind == 0) background->OnGamepadConnected(event.pad, "");
    if (event.kind == 1) background->OnGamepadDisconnected(event.pad);
    if (event.kind == 2) background->OnGamepadButton(event.pad, event.index, event.value);
    if (event.kind == 3) background->OnGamepadAxis(event.pad, event.index, event.value);
  }
}

// The runner's switches for --record and --playback: the name is the game's
// own file name, which the runner keeps inside the local folder (playback
// also reads from the game folder).
std::string RunnerSwitches(const Options& options) {
  std::string switches;
  if (options.record != nullptr) switches = std::string("-record \"") + options.record + "\"";
  if (options.playback != nullptr) switches = std::string("-playback \"") + options.playback + "\"";
  // The words after "--" go to the runner as they stand.
  if (!options.runnerWords.empty()) switches += (switches.empty() ? "" : " ") + options.runnerWords;
  return switches;
}

// The runner's teardown gives back every block of the memory manager it made
// from start-up on: otherwise a line of the runner's trace says how much it
// left, and one line per block names the place that made it. The player
// never meets these lines (the game ended as it should; the exit code stays
// as it is), the console file and --verbose show them, and the tests fail on
// them.
void TeardownReturnedAll(tessarine::HostServices& host, const MemoryMark& before) {
  const MemoryMark after = MemoryManager::Mark();
  if (after.blocks == before.blocks && after.bytes == before.bytes) return;
  char line[512];
  std::snprintf(line, sizeof line, "tessarine: the teardown left %d blocks (%d bytes) of the runner's memory\n",
                int(after.blocks - before.blocks), int(after.bytes - before.bytes));
  host.Trace(line);
  MemoryManager::ListSince(
      before,
      [](const char* file, int line, uint32_t size, void* context) {
        char text[512];
        std::snprintf(text, sizeof text, "tessarine:   %s:%d (%u bytes)\n", file, line, unsigned(size));
        static_cast<tessarine::HostServices*>(context)->Trace(text);
      },
      &host);
}

// The scripts of a player's input (--touches, --keys, --pads), played frame
// by frame.
struct InputScripts {
  std::vector<TouchEvent> touches;
  std::vector<KeyEvent> keys;
  std::vector<PadEvent> pads;
};

// Reads the input scripts the options name; false (and says why) when one
// cannot be read.
bool ReadInputScripts(const Options& options, InputScripts* scripts) {
  std::string error;
  if ((options.touches != nullptr && !ReadTouchScript(options.touches, &scripts->touches, &error)) ||
      (options.keys != nullptr && !ReadKeyScript(options.keys, &scripts->keys, &error)) ||
      (options.pads != nullptr && !ReadPadScript(options.pads, &scripts->pads, &error))) {
    std::fprintf(stderr, "tessarine: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Makes the local folder (the default one when none was given); false (and
// says why) when it cannot be made.
bool MakeLocalFolder(Options* options, const GameFacts& game) {
  if (options->local.empty()) options->local = DefaultLocalFolder(options->game, game.name);
  std::error_code ec;
  fs::create_directories(options->local, ec);
  if (!fs::is_directory(options->local)) {
    std::fprintf(stderr, "tessarine: cannot make the local folder %s\n", options->local.c_str());
    return false;
  }
  return true;
}

// Whether the files the options name in the local folder can be used as the
// runner reaches files (through no link, see OS.h). A recording to play back
// lies in the local folder or the game's folder. A file to write (a
// recording, a profile) is no folder, and no link, nor a file, lies on its
// way in the local folder: the runner could not write it there and would
// lose it at the end. False (and says why) when one cannot be used. The file
// roots are set.
bool CheckLocalFiles(const Options& options) {
  const std::string local = OS_GetLocalFolder();
  for (const LocalFile& file : options.localFiles) {
    const std::string name = SlashedName(file.name.c_str());
    if (file.read) {
      bool found = false;
      for (const std::string& root : {local, std::string(OS_GetInstalledFolder())}) {
        const std::string path = root + "/" + name;
        found = found || (fs::is_regular_file(path) && OS_IsLink(path.c_str()) == 0);
      }
      if (!found) {
        std::fprintf(stderr, "tessarine: cannot open %s (in %s or %s)\n", file.name.c_str(), options.local.c_str(),
                     options.game.c_str());
        return false;
      }
      continue;
    }
    const std::string path = local + "/" + name;
    if (OS_IsLink(path.c_str()) != 0) {
      std::fprintf(stderr, "tessarine: %s %s lies behind a link in %s\n", file.option.c_str(), file.name.c_str(),
                   options.local.c_str());
      return false;
    }
    std::string way = local;
    const fs::path parts(name);
    for (auto part = parts.begin(); part != parts.end() && std::next(part) != parts.end(); ++part) {
      way += "/" + part->string();
      if (fs::exists(way) && !fs::is_directory(way)) {
        std::fprintf(stderr, "tessarine: %s %s: %s is a file in %s, not a folder\n", file.option.c_str(),
                     file.name.c_str(), way.substr(local.size() + 1).c_str(), options.local.c_str());
        return false;
      }
    }
    if (fs::is_directory(path)) {
      std::fprintf(stderr, "tessarine: %s %s is a folder in %s\n", file.option.c_str(), file.name.c_str(),
                   options.local.c_str());
      return false;
    }
  }
  return true;
}

// Sets up the host's services (the console file, the dialogs' answers, the
// store) and the runner's sinks into them. Returns -1 to go on, else the exit
// code.
int SetUpHost(const Options& options, tessarine::HostServices& host) {
  if (!host.ConsoleOpen()) {
    std::fprintf(stderr, "tessarine: cannot write %s\n", options.console);
    return 1;
  }
  if (options.answers != nullptr) {
    std::string error;
    if (!host.Dialogs().ReadAnswers(options.answers, &error)) {
      std::fprintf(stderr, "tessarine: %s\n", error.c_str());
      return 2;
    }
  }
  g_pHost = &host;
  if (options.store != nullptr) {
    std::string error;
    if (!host.LoadStore(options.store, &error)) {
      std::fprintf(stderr, "tessarine: --store: %s\n", error.c_str());
      return 2;
    }
  }
  host.SetOpensURLs(!options.headless);
  host.SetVerbose(options.verbose);

  // The console reaches this host always: the terminal and the console file.
  g_HostDebugOutput = true;
  Console_SetTraceSink(RunnerTrace);
  Code_SetEndProcessHandler(OnEndProcess);
  gpu::SetMessageSink(DeviceMessage);
  AudioOut_SetMessageSink(AudioMessage);
  return -1;
}

// Sets up the platform under the runner: the clock, the sound output and the
// microphones (main set the file roots). Returns -1 to go on, else the exit
// code.
int SetUpPlatform(const Options& options) {
  Timing_SetStepped(options.unthrottled);

  // Where the mixed sound goes: a WAV file when asked, the sound card in a
  // window, else nowhere. The mixer runs on an audio thread of the host.
  if (options.audioOut != nullptr) {
    AudioOut_Select(AudioOutKind::WavFile, options.audioOut);
  } else if (!options.headless) {
    AudioOut_Select(AudioOutKind::SDL, nullptr);
  }
  // Microphones open only when asked: a file standing in for one, or the
  // machine's own capture devices.
  if (options.recordFrom != nullptr) {
    const char* why = nullptr;
    if (!AudioCapture_Select(AudioCaptureKind::WavFile, options.recordFrom, &why)) {
      std::fprintf(stderr, "tessarine: --record-from %s: %s\n", options.recordFrom, why);
      return 2;
    }
  } else if (options.microphone) {
    AudioCapture_Select(AudioCaptureKind::OpenAL, nullptr);
  }
  return -1;
}

// The sound mixer on its own thread, from construction until Stop.
class MixerThread {
 public:
  MixerThread() : m_pAudio(new Scallenwick::AudioInterface()), m_Thread([audio = m_pAudio] { audio->RunMixer(); }) {}
  ~MixerThread() { Stop(); }
  MixerThread(const MixerThread&) = delete;
  MixerThread& operator=(const MixerThread&) = delete;

  // Once: the WAV file's last writes and its close happen here.
  void Stop() {
    if (m_pAudio == nullptr) return;
    OpenAL_PhoneRequestStop();
    m_Thread.join();
    m_pAudio->Release();
    m_pAudio = nullptr;
  }

 private:
  Scallenwick::AudioInterface* m_pAudio;
  std::thread m_Thread;
};

// Opens the window (unless headless) and makes the graphics surface. Returns
// -1 to go on, else the exit code.
int OpenDisplay(const Options& options, const GameFacts& game, tessarine::HostServices& host,
                tessarine::HostWindow& window, HostSurface& surface) {
  if (!options.headless) {
    std::string error;
    // The window is named after the game (its display name, else its name
    // in the game file) and first takes the size and full-screen switch
    // the game asks for.
    const std::string& title = !game.displayName.empty() ? game.displayName : game.name;
    if (!window.Open(title.empty() ? "Tessarine" : title.c_str(), int(game.window.width), int(game.window.height),
                     game.window.fullScreen || options.fullScreen, &error)) {
      host.Say("tessarine: no window can be opened (%s); --headless plays without one\n", error.c_str());
      return 1;
    }
    // Without an answers file the person at the window answers the dialogs.
    if (options.answers == nullptr) host.Dialogs().SetPresenter(&window);
    // A fatal error is shown to that person before the game ends.
    host.SetErrorPresenter([&window](const std::string& text) { window.ShowError(text); });
    // The game's window builtins act on the window.
    host.SetWindow(&window);
  }
  if (!surface.Create(!options.headless)) {
    host.Say("tessarine: no graphics device could be made\n");
    return 1;
  }
  return -1;
}

// The runner: the component and its content provider, connected to the host
// and the surface's device.
struct Runner {
  Direct3DBackground* background;
  Direct3DContentProvider* provider;
};

// gameFile: the game file another game asked to play, or empty for the
// game's game.win.
Runner StartRunner(const Options& options, tessarine::HostServices& host, const HostSurface& surface,
                   const std::string& gameFile) {
  Runner runner{Direct3DBackground::CreateInstance(kHostOrientation), nullptr};
  Direct3DBackground* background = runner.background;
  background->SetHostInterface(&host);
  host.SetComponent(background);
  host.Http().SetSink([background](int32_t id, int32_t status, const std::string& body, const std::string& headers) {
    background->OnHttpResultBytes(reinterpret_cast<const uint8_t*>(body.data()), int32_t(body.size()), status,
                                  headers.c_str(), id);
  });
  background->SetCommandLineSwitches(RunnerSwitches(options).c_str());
  if (!gameFile.empty()) background->SetGameFile(gameFile.c_str());
  // Only a screenshot reads the host's surface: without one the frames are
  // not drawn onto it; a window shows each frame straight from the runner.
  background->SetPresentOnDemand(options.screenshot == nullptr);
  background->CreateContentProvider(&runner.provider);
  runner.provider->Connect(&host, surface.device);
  return runner;
}

// Plays frames until the runner has shut down: the window's events and the
// scripts' go to the game, the game is asked to end at the frame limit, a
// signal or the window's close. The frames count on from the games played
// before (framesPlayed). 0, or 1 when the runner failed.
int PlayFrames(const Options& options, const InputScripts& scripts, tessarine::HostServices& host,
               tessarine::HostWindow& window, HostSurface& surface, const Runner& runner, long* frames) {
  Direct3DBackground* background = runner.background;
  int exitCode = 0;
  long& framesPlayed = *frames;
  bool heapKept = false;
  bool windowOpen = true;
  bool framesShown = false;  // the window has shown a frame the runner presented
  tessarine::HostSignals_Watchdog watchdog;
  while (!background->IsShutDown()) {
    watchdog.Beat();
    if (!options.headless && windowOpen) {
      windowOpen = window.PumpEvents(background, surface.width, surface.height, kHostOrientation);
      // The surface follows the window's size, so that the runner
      // letterboxes the game in the whole window, as on a phone of that
      // screen; a size it cannot have keeps the last surface, shown with
      // its aspect kept.
      uint32_t w = 0, h = 0;
      if (window.SurfaceSize(kHostOrientation, &w, &h)) surface.Resize(w, h);
    }
    // The dialogs handed over in the last frame get their answers, or are
    // put up in a window where the game plays on until they are answered.
    host.Dialogs().Deliver(background);
    if (background->GetFrameState() == FrameState::Running) {
      // The game is asked to end in the frame that reaches the limit, or
      // once its window is closed.
      if ((options.frames >= 0 && framesPlayed + 1 >= options.frames) || tessarine::HostSignals_Received() != 0 ||
          !windowOpen) {
        background->RequestExit();
      }
      framesPlayed++;
      DeliverTouches(background, surface, scripts.touches, framesPlayed);
      DeliverKeys(background, scripts.keys, framesPlayed);
      DeliverPads(background, scripts.pads, framesPlayed);
    }
    // The window is the context's framebuffer 0: a frame of its size may be
    // drawn straight into it (a screenshot reads the host's surface instead).
    uint32_t windowW = 0, windowH = 0;
    if (!options.headless && windowOpen && options.screenshot == nullptr) window.SurfaceSize(kUnturned, &windowW, &windowH);
    background->SetWindowFramebuffer(windowW, windowH);
    runner.provider->PrepareResources(0);
    const Scallenwick::HRESULT hr = runner.provider->Draw(surface.device, surface.context, surface.view);
    if (Scallenwick::Failed(hr)) {
      host.Say("tessarine: the runner failed (0x%08x)\n", unsigned(hr));
      exitCode = 1;
      break;
    }
    // Start-up's large blocks come from fresh mappings, of which only
    // the pages written are held; from the first frame on freed heap is
    // kept for the next frames' allocations.
    if (!heapKept) {
      OS_KeepFreedHeap();
      heapKept = true;
    }
    if (!options.headless) {
      // The frame as the game drew it goes to the window unturned (a phone
      // held upright shows its surface as it is). Without one presented on
      // demand the host's surface is shown, turned as the phone is held,
      // until the game shows its first frame; a Draw that presented nothing
      // leaves the window's picture as it was.
      if (gpu::Texture2D* shown = background->ShownFrame()) {
        window.Present(surface.context, shown, kUnturned);
        framesShown = true;
      } else if (!framesShown) {
        window.Present(surface.context, surface.texture, kHostOrientation);
      }
    }
  }
  watchdog.Stop();
  return exitCode;
}

// Ends the game's run: the screenshot, the runner disconnected and closed, a
// refused game file named (gameFile, or the game's folder when empty), the
// memory the teardown left listed in the trace. Returns the exit code: the
// one the frames gave, else 128 + a signal that ended the game, else the code
// a fatal error asked for.
int ShutDownRunner(const Options& options, tessarine::HostServices& host, const HostSurface& surface,
                   const Runner& runner, int exitCode, const MemoryMark& beforeStartUp, const std::string& gameFile) {
  if (options.screenshot != nullptr && !WriteScreenshot(surface, options.screenshot)) {
    host.Say("tessarine: cannot write the screenshot %s\n", options.screenshot);
    exitCode = 1;
  }
  host.SetComponent(nullptr);
  runner.provider->Disconnect();
  runner.provider->Release();
  Direct3DBackground* background = runner.background;
  const bool started = background->StartedGame();
  // A game file the runner refused is named on the terminal too, with the
  // step that failed; the trace holds the rest.
  if (const char* why = GameFile_Failure(); !started && tessarine::HostSignals_Received() == 0 && (why != nullptr || GameFile_IsCorrupt())) {
    if (gameFile.empty()) {
      host.Say("tessarine: the game in %s could not be loaded: %s\n", options.game.c_str(),
               why != nullptr ? why : "the game file is damaged");
    } else {
      host.Say("tessarine: the game %s could not be loaded: %s\n", gameFile.c_str(),
               why != nullptr ? why : "the game file is damaged");
    }
  }
  host.Http().Stop();
  background->Close();
  background->Release();
  // A signal that ended the game gives 128 + its number, as a shell's
  // programs do; a fatal error that came first keeps its own code.
  if (const int signal = tessarine::HostSignals_Received();
      exitCode == 0 && signal != 0 && g_ErrorState.fatalError == 0 && Code_EndExitCode() == 0) {
    exitCode = 128 + signal;
  }
  // A fatal error of running code ends with the code it asked for.
  if (exitCode == 0 && (!started || g_ErrorState.fatalError != 0))
    exitCode = Code_EndExitCode() != 0 ? Code_EndExitCode() : 1;
  // Code stopped by a fatal error keeps the values it held on the
  // machine's stack, which is not typed and not released: what the
  // teardown finds after such an end is not counted.
  if (!Code_GameEnded()) TeardownReturnedAll(host, beforeStartUp);
  return exitCode;
}

// Between two games: the game file the last one asked to play starts with its
// save folder as the local folder (made when new). False (and says why) when
// the folder cannot be made.
bool MoveToNextGame(tessarine::HostServices& host, const std::string& saveFolder) {
  std::error_code ec;
  fs::create_directories(saveFolder, ec);
  if (!fs::is_directory(saveFolder)) {
    host.Say("tessarine: cannot make the local folder %s\n", saveFolder.c_str());
    return false;
  }
  OS_SetLocalFolder(saveFolder.c_str());
  host.SetLocalFolder(saveFolder);
  return true;
}

// After the window and the surface are gone: the mixer stopped, the host's
// files flushed. A sound or console file that could not be written fails the
// run, as a screenshot does.
int Finish(tessarine::HostServices& host, MixerThread& mixer, int exitCode) {
  mixer.Stop();
  host.Flush();
  if (exitCode == 0 && (AudioOut_WavFailed() || host.ConsoleFailed())) exitCode = 1;
  g_pHost = nullptr;
  return exitCode;
}

}  // namespace

// The stages in order: the command line, the host and the platform, the
// display and the runner's start, the frames, the shut-down. Each returns at
// the first failure with its exit code.
int main(int argc, char** argv) {
  Options options;
  if (const int code = ParseArguments(argc, argv, &options); code >= 0) return code;
  // Before any thread or child process is made.
  tessarine::HostSignals_Install();
  // A signal ends the game even while a debugger holds it.
  Debug_SetEndCheck(tessarine::HostSignals_Received);
  InputScripts scripts;
  if (!ReadInputScripts(options, &scripts)) return 2;
  // The game file is read once, and only when something uses it.
  const GameFacts game =
      options.local.empty() || !options.headless || options.oldExec ? GameFactsOf(options.game) : GameFacts{};
  if (options.oldExec && game.bytecode) {
    std::fprintf(stderr, kOldExecOnBytecode, options.game.c_str());
    return 2;
  }
  if (!MakeLocalFolder(&options, game)) return 1;
  OS_SetInstalledFolder(options.game.c_str());
  OS_SetLocalFolder(options.local.c_str());
  if (!CheckLocalFiles(options)) return 2;

  tessarine::HostServices host(options.console, options.local);
  if (const int code = SetUpHost(options, host); code >= 0) return code;
  if (const int code = SetUpPlatform(options); code >= 0) return code;
  MixerThread mixer;

  int exitCode = 0;
  {
    tessarine::HostWindow window;
    HostSurface surface;
    if (const int code = OpenDisplay(options, game, host, window, surface); code >= 0) return code;
    // A game may ask to play another game file when it ends: the host plays
    // each in turn, in the same window, until the last one ends.
    long framesPlayed = 0;
    std::string gameFile;
    for (;;) {
      const MemoryMark beforeStartUp = MemoryManager::Mark();
      const Runner runner = StartRunner(options, host, surface, gameFile);
      exitCode = PlayFrames(options, scripts, host, window, surface, runner, &framesPlayed);
      // A dialog of the game that is up, or waiting, goes with it.
      host.Dialogs().EndGame();
      const std::string nextGame = runner.background->NextGame();
      const std::string nextSaveFolder = runner.background->NextSaveFolder();
      exitCode = ShutDownRunner(options, host, surface, runner, exitCode, beforeStartUp, gameFile);
      if (exitCode != 0 || nextGame.empty() || tessarine::HostSignals_Received() != 0) break;
      if (options.oldExec && GameFileFactsOf(nextGame).bytecode) {
        host.Say(kOldExecOnBytecode, nextGame.c_str());
        exitCode = 2;
        break;
      }
      if (!MoveToNextGame(host, nextSaveFolder)) {
        exitCode = 1;
        break;
      }
      gameFile = nextGame;
    }
    host.Dialogs().SetPresenter(nullptr);
    host.SetErrorPresenter(nullptr);
    host.SetWindow(nullptr);
  }
  return Finish(host, mixer, exitCode);
}
