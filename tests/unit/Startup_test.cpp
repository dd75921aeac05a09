/*
 * Exercises a game runner's startup: parsing and checking the command line, reading host options,
 * the wrappers around host calls, the background component, orientation choice and the frame
 * timer. The code under test keeps its state in globals, so the fixture clears them around each
 * test and installs a fake host whose call log the tests compare as text. Options come from small
 * INI texts and command lines from literals; the results are read back from the globals or from
 * that log. Since the log grows through a test, it is cleared just before a step whose own calls
 * are to be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Function/Kivo_Functions.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/IO/Input/Input_Keys.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Startup/Runner_CommandLine.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Startup/Runner_Main.h"
#include "Files/Startup/Runner_Options.h"
#include "Memory/MemoryManager.h"
#include "Scallenwick/BaseRenderer.h"
#include "Scallenwick/BasicTimer.h"
#include "Scallenwick/Direct3DBackground.h"
#include "Files/Host/HostInterface.h"
#include "Files/Host/Scallenwick_State.h"

namespace {

using namespace Scallenwick;

// A host that records every call as a line and answers from its settings.
class FakeHost : public IHostInterface {
 public:
  std::vector<std::string> calls;
  // Answer given by GetAdsTestMode. It has to be set before ReadOptions, since the ad units are
  // added while the options are read.
  bool adsTestMode = false;
  bool openURLAnswer = false;
  // It stays in force until it is set back, so a test that sets E_FAIL restores S_OK before it
  // expects further calls to succeed.
  HRESULT failWith = S_OK;  // the status of every call

  // The line is recorded before the status is returned, so a call that fails still appears in the
  // log.
  HRESULT Note(const std::string& line) {
    calls.push_back(line);
    return failWith;
  }
  // Building a std::string from a null pointer is undefined, so null gets a visible mark of its
  // own. That lets a test tell a null argument from an empty one.
  static std::string S(const char* text) { return text != nullptr ? text : "<null>"; }

  HRESULT Initialise(int32_t, int32_t, int32_t*) override { return Note("Initialise"); }
  HRESULT SetTileTitle(const char* t) override { return Note("SetTileTitle " + S(t)); }
  HRESULT SetTileCount(int32_t) override { return Note("SetTileCount"); }
  HRESULT SetTileBackTitle(const char*) override { return Note("SetTileBackTitle"); }
  HRESULT SetTileBackContent(const char*) override { return Note("SetTileBackContent"); }
  HRESULT SetTileBackContentWide(const char*) override { return Note("SetTileBackContentWide"); }
  HRESULT SetTileFrontImage(const char*) override { return Note("SetTileFrontImage"); }
  HRESULT SetTileFrontImageSmall(const char*) override { return Note("SetTileFrontImageSmall"); }
  HRESULT SetTileFrontImageWide(const char*) override { return Note("SetTileFrontImageWide"); }
  HRESULT SetTileBackImage(const char*) override { return Note("SetTileBackImage"); }
  HRESULT SetTileBackImageWide(const char*) override { return Note("SetTileBackImageWide"); }
  HRESULT SetTileBackgroundColour(int32_t, int32_t, int32_t) override { return Note("SetTileBackgroundColour"); }
  HRESULT SetTileIconImage(const char*) override { return Note("SetTileIconImage"); }
  HRESULT SetTileSmallIconImage(const char*) override { return Note("SetTileSmallIconImage"); }
  HRESULT SetTileWideContent(const char*, int32_t) override { return Note("SetTileWideContent"); }
  HRESULT SetTileCycleImages(int32_t, const char* const*) override { return Note("SetTileCycleImages"); }
  HRESULT SetTileSmallBackgroundImage(const char*) override { return Note("SetTileSmallBackgroundImage"); }
  HRESULT ShowMessageAsync(const char* c, const char* t, int32_t) override {
    return Note("ShowMessageAsync [" + S(c) + "] " + S(t));
  }
  HRESULT GetStringAsync(const char*, const char*, const char*, int32_t) override { return Note("GetStringAsync"); }
  HRESULT ShowQuestionAsync(const char*, const char*, int32_t) override { return Note("ShowQuestionAsync"); }
  HRESULT GetLoginAsync(const char*, const char*, int32_t) override { return Note("GetLoginAsync"); }
  HRESULT NotifyExit(int32_t*) override { return Note("NotifyExit"); }
  HRESULT GetDeviceType(int32_t* o) override {
    *o = 0;
    return Note("GetDeviceType");
  }
  HRESULT GetAdsTestMode(bool* o) override {
    *o = adsTestMode;
    return Note("GetAdsTestMode");
  }
  HRESULT IsNetworkConnected(bool* o) override {
    *o = false;
    return Note("IsNetworkConnected");
  }
  HRESULT IsOtherMusicPlaying(bool* o) override {
    *o = false;
    return Note("IsOtherMusicPlaying");
  }
  HRESULT FrameUpdate() override { return Note("FrameUpdate"); }
  HRESULT GetOSVersion(double* o) override {
    *o = 6.1;
    return Note("GetOSVersion");
  }
  // Hands out a fresh strdup copy on each call and keeps no pointer to it, so the receiver has to
  // release it.
  HRESULT GetLanguage(char** o) override {
    *o = strdup("en");
    return Note("GetLanguage");
  }
  HRESULT GetRegion(char** o) override {
    *o = strdup("GB");
    return Note("GetRegion");
  }
  HRESULT OpenURL(const char* u, bool* o) override {
    *o = openURLAnswer;
    return Note("OpenURL " + S(u));
  }
  HRESULT HttpPost(const char*, const char*, int32_t) override { return Note("HttpPost"); }
  HRESULT HttpGet(const char*, int32_t) override { return Note("HttpGet"); }
  HRESULT HttpRequest(const char*, const char*, const char*, const char*, int32_t, int32_t) override { return Note("HttpRequest"); }
  HRESULT GetTiltX(double* o) override {
    *o = 0.25;
    return Note("GetTiltX");
  }
  HRESULT GetTiltY(double* o) override {
    *o = -0.5;
    return Note("GetTiltY");
  }
  HRESULT GetTiltZ(double* o) override {
    *o = 1.0;
    return Note("GetTiltZ");
  }
  HRESULT SetPowerSave(int32_t on) override { return Note("SetPowerSave " + std::to_string(on)); }
  HRESULT GetDisplayDpi(float* o) override {
    *o = 96.0f;
    return Note("GetDisplayDpi");
  }
  // The line reads application, unit, type, index: "AddAdUnit app7 unitB 1 1" is unitB of type 1
  // at index 1. The advertising tests compare these lines word for word, so a change of format
  // here breaks them.
  HRESULT AddAdUnit(const char* app, const char* unit, int32_t type, int32_t index) override {
    return Note("AddAdUnit " + S(app) + " " + S(unit) + " " + std::to_string(type) + " " + std::to_string(index));
  }
  HRESULT ShowAd(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return Note("ShowAd"); }
  HRESULT MoveAd(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return Note("MoveAd"); }
  HRESULT SetAdVisible(int32_t, bool) override { return Note("SetAdVisible"); }
  HRESULT IsAdVisible(int32_t, bool* o) override {
    *o = false;
    return Note("IsAdVisible");
  }
  HRESULT GetAdX(int32_t, int32_t* o) override {
    *o = 0;
    return Note("GetAdX");
  }
  HRESULT GetAdY(int32_t, int32_t* o) override {
    *o = 0;
    return Note("GetAdY");
  }
  HRESULT GetAdDisplayWidth(int32_t, int32_t* o) override {
    *o = 0;
    return Note("GetAdDisplayWidth");
  }
  HRESULT GetAdDisplayHeight(int32_t, int32_t* o) override {
    *o = 0;
    return Note("GetAdDisplayHeight");
  }
  HRESULT GetAdCount(int32_t* o) override {
    *o = 0;
    return Note("GetAdCount");
  }
  HRESULT StartAnalyticsSession(const char* id) override { return Note("StartAnalyticsSession " + S(id)); }
  HRESULT LogAnalyticsEvent(const char*) override { return Note("LogAnalyticsEvent"); }
  HRESULT LogAnalyticsEventParams(const char*, int32_t, const char* const*, const char* const*) override {
    return Note("LogAnalyticsEventParams");
  }
  HRESULT StartTrackingSession(const char* id) override { return Note("StartTrackingSession " + S(id)); }
  HRESULT LogTrackingEvent(const char*, const char*, int32_t) override { return Note("LogTrackingEvent"); }
  HRESULT BeginProductList(uint8_t) override { return Note("BeginProductList"); }
  HRESULT AddProduct(const char*) override { return Note("AddProduct"); }
  HRESULT EndProductList() override { return Note("EndProductList"); }
  HRESULT AcquireProduct(const char*, int32_t) override { return Note("AcquireProduct"); }
  HRESULT ConsumeProduct(const char*) override { return Note("ConsumeProduct"); }
  HRESULT GetDeviceIdentifier(char** o) override {
    *o = strdup("id");
    return Note("GetDeviceIdentifier");
  }
  HRESULT SetDebugOutput(const char* a, int32_t p) override {
    return Note("SetDebugOutput " + S(a) + " " + std::to_string(p));
  }
  // Debug text is joined onto console and stays out of calls, so it can't upset tests that compare
  // the whole call log. The answer is S_OK whatever failWith holds.
  HRESULT OutputDebugText(const char* t) override {
    console += t;
    return S_OK;
  }
  // Texts are appended with nothing between them, so tests search for a part of it instead of
  // comparing the whole.
  std::string console;
};

// GoogleTest builds a new fixture object for each test, so m_host starts empty each time. The
// globals outlive the object, which is why both SetUp and TearDown clear them.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunnerFreeCommandLine();
    MemoryManager::Free(g_RunnerPaths.pGameFileName);
    // Nulled straight after the release, because TearDown frees the same global again and must not
    // meet a stale pointer.
    g_RunnerPaths.pGameFileName = nullptr;
    Options_Free();
    g_CommandLine.debuggerRequested = false;
    g_CommandLine.debugMode = false;
    g_HostDebugOutput = false;
    Host_SetInterface(&m_host);
    // The end of the game is reported to the host once, and that fact is remembered globally.
    // Without this reset, a test that expects the notice could find it already given.
    Host_ResetExitNotice();
  }
  void TearDown() override {
    // m_host is destroyed together with the fixture, so the global pointer to it must be gone
    // before then.
    Host_SetInterface(nullptr);
    g_HostDebugOutput = false;
    RunnerFreeCommandLine();
    MemoryManager::Free(g_RunnerPaths.pGameFileName);
    g_RunnerPaths.pGameFileName = nullptr;
    Options_Free();
    // 15 is 1 | 2 | 4 | 8, all four orientations. The orientation tests narrow this mask, and a
    // narrowed one would change the results of later tests.
    g_Device.allowedOrientations = 15;
    g_Device.orientationHold = 0;
  }
  // Reads a "WinPhone" section made of the given lines.
  void ReadOptions(const std::string& lines) {
    // Callers pass only key=value lines, each ending in a newline, as the section header is put in
    // front here. The IniFile dies when this returns, so tests that look at g_HostOptions
    // afterwards read it with the file object already gone.
    IniFile ini;
    ini.OpenFromString(("[WinPhone]\n" + lines).c_str());
    Options_ReadHost(&ini);
  }
  std::vector<std::string> Parameters() const {
    // Copies the first parameterCount entries into strings, so that comparisons go by text and not
    // by pointer.
    return std::vector<std::string>(g_CommandLine.pParameters, g_CommandLine.pParameters + g_CommandLine.parameterCount);
  }
  FakeHost m_host;
};

// --- Command line ---------------------------------------------------------------------

TEST_F(StartupTest, FixedCommandLineNamesTheGameAndKeepsBothTokens) {
  // The leading blank yields no empty token. The switch and its argument are acted on and also
  // stay in the parameter list.
  RunnerParseCommandLine(" -game game.win");
  ASSERT_NE(g_RunnerPaths.pGameFileName, nullptr);
  EXPECT_STREQ(g_RunnerPaths.pGameFileName, "game.win");
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "game.win"}));
}

TEST_F(StartupTest, QuotedTokensAndQuotesInsideATokenToggle) {
  // A quote is dropped and only switches whether blanks end a token. So x"y z"w becomes the one
  // token "xy zw", and a bare pair of quotes becomes an empty token. A tab separates like a space,
  // and the blanks at the end add nothing.
  RunnerParseCommandLine("  \"a b\"\tx\"y z\"w  \"\"  ");
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"a b", "xy zw", ""}));
}

TEST_F(StartupTest, DebugCountsOnlyBeforeTheGameIsNamed) {
  RunnerParseCommandLine("-game g.win -debug");
  EXPECT_FALSE(g_CommandLine.debugMode);
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
  // The first line named a game. Clearing the name lets the second line start as the first did,
  // with none named.
  MemoryManager::Free(g_RunnerPaths.pGameFileName);
  g_RunnerPaths.pGameFileName = nullptr;
  RunnerParseCommandLine("-debug -audiodebug -game g.win -noaudio");
  EXPECT_TRUE(g_CommandLine.debugMode);
  // The two debug switches together leave 2 + 16 = 18.
  EXPECT_EQ(g_CommandLine.debugOverlayFlags, 2 | 16);
  // -noaudio stands after the game's name and still counts, unlike -debug in the first line.
  EXPECT_FALSE(g_CommandLine.audioOn);
}

TEST_F(StartupTest, LaunchTargetKeepsOnlyTheTarget) {
  // Both spellings must give the same target: the scheme, the two slashes after the colon and the
  // slash at the end are all left out.
  for (const char* line : {"tqplayer://level5/", "tqplayer:level5"}) {
    RunnerParseCommandLine(line);
    ASSERT_NE(g_CommandLine.pLaunchArgs, nullptr) << line;
    EXPECT_STREQ(g_CommandLine.pLaunchArgs, "level5") << line;
  }
}

TEST_F(StartupTest, ArgumentSwitchesAndTheParameterLimit) {
  RunnerParseCommandLine("-record in.rec -profiledump prof.txt 25");
  EXPECT_TRUE(g_CommandLine.recordInput);
  EXPECT_STREQ(g_CommandLine.pInputFileName, "in.rec");
  EXPECT_STREQ(g_CommandLine.pProfileDumpFile, "prof.txt");
  EXPECT_EQ(g_CommandLine.profileDumpCount, 25);
  // Arguments taken by a switch are counted too: -record, in.rec, -profiledump, prof.txt and 25
  // make five.
  EXPECT_EQ(g_CommandLine.parameterCount, 5);

  // Drops the five parameters from above, so that token t99 is expected at index 99.
  RunnerFreeCommandLine();
  std::string many;
  // Gives t0 to t129, so with -game and last.win the line holds 132 tokens. The list stops at
  // kMaxParameters and keeps the earliest ones.
  for (int i = 0; i < 130; i++) many += " t" + std::to_string(i);
  RunnerParseCommandLine((many + " -game last.win").c_str());
  EXPECT_EQ(g_CommandLine.parameterCount, kMaxParameters);
  EXPECT_STREQ(g_CommandLine.pParameters[99], "t99");
  EXPECT_STREQ(g_RunnerPaths.pGameFileName, "last.win");  // read and acted on past the limit
}

TEST_F(StartupTest, LongTokenIsCutTo4095Characters) {
  // Of 5000 characters, 4095 are kept and the other 905 are thrown away. They don't spill into a
  // token of their own, so the count is 2 and "next" comes second.
  const std::string longToken(5000, 'x');
  RunnerParseCommandLine((longToken + " next").c_str());
  ASSERT_EQ(g_CommandLine.parameterCount, 2);
  EXPECT_EQ(std::strlen(g_CommandLine.pParameters[0]), 4095u);
  EXPECT_STREQ(g_CommandLine.pParameters[1], "next");
}

TEST_F(StartupTest, CheckRefusesWhatTheParserWouldIgnoreOrMisread) {
  // The file names the check is given, and a rule that refuses "../" names.
  std::vector<std::string> files;
  // The lambda captures nothing and reaches the list through context, which is the address of
  // files passed to the check. It notes a name before judging it, so refused names such as
  // ../p.txt are in the list as well.
  const RunnerFileNameCheck inside = [](const char* option, const char* name, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(option) + " " + name);
    return std::strncmp(name, "../", 3) != 0;
  };
  // One command line and what the check should say of it. The last three fields are compared only
  // for good lines, where why is "".
  struct Row {
    const char* line;
    const char* why;  // "" when the line is good
    const char* strange = "";  // the words that look like switches and are none
    bool oldExec = false;
    bool noAudio = false;
  } rows[] = {
      {"", ""},
      {" -oldexec -ext tqplayer://level5 -game g.win -profiledump p.txt 10 -record r.rec", "", "", true},
      // Words that are no switch are the game's own: the runner keeps them.
      {"-bogus", "", "-bogus"},
      {"-oldexec level5 \"-x y\" -noaudio -Debug", "", "-x y, -Debug", true, true},
      {"\"\" -noaudio", "", "", false, true},
      {"-profiledump", "-profiledump needs a file name and a number of seconds"},
      {"-profiledump p.txt", "-profiledump needs a file name and a number of seconds"},
      {"-profiledump p.txt -3", "-profiledump takes a whole number of seconds, not '-3'"},
      {"-profiledump p.txt 1x", "-profiledump takes a whole number of seconds, not '1x'"},
      {"-profiledump p.txt 2147483647", ""},
      {"-profiledump p.txt 0002147483647", ""},
      {"-profiledump p.txt 2147483648", "-profiledump takes at most 2147483647 seconds, not 2147483648"},
      {"-profiledump p.txt 99999999999", "-profiledump takes at most 2147483647 seconds, not 99999999999"},
      {"-profiledump ../p.txt 0", "-profiledump takes a file name inside the local folder, not ../p.txt"},
      {"-playback \"../a b.rec\"", "-playback takes a file name inside the local folder, not ../a b.rec"},
      {"-game", "-game needs a game file"},
      {"-record \"\"", "-record needs a file name"},
  };
  // The rows pin down some fine points. Switches are matched by case, so -Debug is reported as
  // strange, while level5 has no dash and is not. Leading zeros don't count towards the limit, so
  // 0002147483647 passes and 2147483648 is refused. A file name is judged before the seconds are
  // read, so p.txt is noted even where the seconds are missing or bad. An empty or absent name
  // never gets as far as the file name check.
  for (const Row& row : rows) {
    // Both texts start as "unchanged", so a good line passes only if the check really wrote its
    // results, even where the expected text is empty.
    char why[256] = "unchanged";
    RunnerCommandLineFacts facts;
    facts.strangeWords = "unchanged";
    EXPECT_EQ(RunnerCheckCommandLine(row.line, inside, &files, &facts, why, sizeof why), row.why[0] == '\0')
        << row.line;
    EXPECT_STREQ(why, row.why) << row.line;
    // After a refusal only the reason is compared; what the facts hold then is left open.
    if (row.why[0] != '\0') continue;
    EXPECT_EQ(facts.strangeWords, row.strange) << row.line;
    EXPECT_EQ(facts.oldExec, row.oldExec) << row.line;
    EXPECT_EQ(facts.noAudio, row.noAudio) << row.line;
  }
  // Each file name as it is read, before the words after it.
  EXPECT_EQ(files, (std::vector<std::string>{"-profiledump p.txt", "-record r.rec", "-profiledump p.txt",
                                             "-profiledump p.txt", "-profiledump p.txt", "-profiledump p.txt",
                                             "-profiledump p.txt", "-profiledump p.txt", "-profiledump p.txt",
                                             "-profiledump ../p.txt", "-playback ../a b.rec"}));
  // Checking keeps nothing: the parameter list is the parser's.
  EXPECT_EQ(g_CommandLine.parameterCount, 0);
}

// The game's own words reach its parameter list as the parser reads them,
// ahead of the fixed "-game game.win"; an empty token is kept and the words
// after it are still read and acted on.
TEST_F(StartupTest, GameWordsAndAnEmptyTokenReachTheParameterList) {
  RunnerParseCommandLine("\"x y\" a\"b c\"d \"\" -bogus -game game.win");
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"x y", "ab cd", "", "-bogus", "-game", "game.win"}));
  ASSERT_NE(g_RunnerPaths.pGameFileName, nullptr);
  EXPECT_STREQ(g_RunnerPaths.pGameFileName, "game.win");
}

// --- Host options -------------------------------------------------------------------------

TEST_F(StartupTest, AdvertisingUnitsFromTheKeyList) {
  // The key list is read in pairs of unit and type, and the index counts the pairs from 0. The
  // last word, orphan, has no type and adds no unit. Both layers of quotes around app7 are taken
  // off.
  ReadOptions("KVAdvertising=1\nKVAdvertisingAppID='\"app7\"'\nKVAdvertisingKey=unitA|0|unitB|1|orphan\n");
  std::vector<std::string> units;
  for (const std::string& c : m_host.calls) {
    // rfind with position 0 can match only at the start, so this keeps the lines that begin with
    // AddAdUnit and passes over other calls made during the reading.
    if (c.rfind("AddAdUnit", 0) == 0) units.push_back(c);
  }
  EXPECT_EQ(units, (std::vector<std::string>{"AddAdUnit app7 unitA 0 0", "AddAdUnit app7 unitB 1 1"}));
}

TEST_F(StartupTest, AdvertisingTestModeReplacesTheUnits) {
  m_host.adsTestMode = true;
  // In test mode the names from the list are ignored and the type picks the unit: 0 gives
  // Image480_80, 1 gives Image300_50 and 2 gives TextAd. Type 7 is none of these and gets the same
  // unit as 0, but is still passed on as 7.
  ReadOptions("KVAdvertising=1\nKVAdvertisingKey='\"unitA\"|0|\"unitB\"|1|c|2|d|7'\n");
  std::vector<std::string> units;
  for (const std::string& c : m_host.calls) {
    if (c.rfind("AddAdUnit", 0) == 0) units.push_back(c);
  }
  EXPECT_EQ(units, (std::vector<std::string>{"AddAdUnit test_client Image480_80 0 0",
                                             "AddAdUnit test_client Image300_50 1 1",
                                             "AddAdUnit test_client TextAd 2 2",
                                             "AddAdUnit test_client Image480_80 7 3"}));
  // No application ID was given in the section, and this is the text that stands in its place.
  EXPECT_STREQ(g_HostOptions.pAdvertisingAppID, "NoAppID");
}

TEST_F(StartupTest, AnalyticsWinsOverTrackingAndRestartsOnReactivation) {
  ReadOptions("FlurryId=\"flurry-1\"\nTrackingID=track-1\n");
  // The whole log is compared, so this also shows that no tracking session was started although
  // its ID was given.
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"StartAnalyticsSession flurry-1"}));
  m_host.calls.clear();
  Options_RestartAnalytics();
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"StartAnalyticsSession flurry-1"}));

  // Drops the analytics ID, so that the next section is read with only a tracking ID in play.
  Options_Free();
  m_host.calls.clear();
  ReadOptions("TrackingID=track-1\n");
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"StartTrackingSession track-1"}));
  m_host.calls.clear();
  Options_RestartAnalytics();
  // A tracking session is started once, at reading, and is not started again on reactivation.
  EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(StartupTest, DebugOutputNeedsAddressAndPort) {
  ReadOptions("DebugOutputIP=10.1.2.3\n");
  EXPECT_FALSE(g_HostDebugOutput);
  ReadOptions("DebugOutputIP=\"10.1.2.3\"\nDebugOutputPort=6510\n");
  EXPECT_TRUE(g_HostDebugOutput);
  // The address arrives without its quotes, and the port as a number.
  EXPECT_EQ(m_host.calls.back(), "SetDebugOutput 10.1.2.3 6510");
}

TEST_F(StartupTest, DebuggerAddressAndPort) {
  // Switched on before the reading, so that the text written about the debugger address reaches
  // the console of the fake host, where it is looked for afterwards.
  g_HostDebugOutput = true;
  ReadOptions("debugIP=192.168.1.20:6502\n");
  EXPECT_TRUE(g_CommandLine.debuggerRequested);
  EXPECT_STREQ(g_HostOptions.pDebuggerAddress, "192.168.1.20");
  EXPECT_EQ(g_HostOptions.debuggerPort, 6502);
  EXPECT_NE(m_host.console.find("debugIP=192.168.1.20 Port=6502\n"), std::string::npos);

  Options_Free();
  // Set back by hand, so that the next expectation shows what an address without a port does: the
  // port is 0 and no debugger is asked for.
  g_CommandLine.debuggerRequested = false;
  ReadOptions("debugIP=192.168.1.20\n");
  EXPECT_FALSE(g_CommandLine.debuggerRequested);
  EXPECT_EQ(g_HostOptions.debuggerPort, 0);
  // This key asks for the debugger by itself, with no port given.
  ReadOptions("NewDebugger=1\n");
  EXPECT_TRUE(g_CommandLine.debuggerRequested);
}

TEST_F(StartupTest, OrientationKeysBuildTheAllowedMask) {
  // Keys that are absent count as allowed, so turning off portrait alone, bit 4, leaves 15 - 4 =
  // 11.
  ReadOptions("OrientPortrait=0\n");
  EXPECT_EQ(g_Device.allowedOrientations, 1 | 2 | 8);
  // Landscape without portrait turns the display to landscape at once.
  EXPECT_EQ(g_Device.orientationHold, 30);
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 1);
  // Cleared so that the 0 expected after the next reading shows that a portrait-only game starts
  // no hold.
  g_Device.orientationHold = 0;
  ReadOptions("OrientPortrait=1\nOrientLandscape=0\nOrientLandscapeFlipped=0\nOrientPortraitFlipped=0\n");
  EXPECT_EQ(g_Device.allowedOrientations, 4);
  EXPECT_EQ(g_Device.orientationHold, 0);
  ReadOptions("OrientPortrait=0\nOrientLandscape=0\nOrientLandscapeFlipped=0\nOrientPortraitFlipped=0\n");
  EXPECT_EQ(g_Device.allowedOrientations, 15);  // none allowed means all
}

// --- Host wrappers ----------------------------------------------------------------------

TEST_F(StartupTest, HostIsToldOfTheEndOfTheGameOnce) {
  // Both wrappers share one notice: of three calls, made through either of them, a single one
  // reaches the host.
  Host_NotifyExit(Host_GetInterface());
  Host_NotifyExitGlobal();
  Host_NotifyExit(Host_GetInterface());
  int told = 0;
  for (const std::string& c : m_host.calls) told += c == "NotifyExit";
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(Host_ExitNotified());
}

TEST_F(StartupTest, WrappersPassTextsAndRaiseFailures) {
  EXPECT_EQ(Host_OpenURL("http://a"), 0.0);
  m_host.openURLAnswer = true;
  EXPECT_EQ(Host_OpenURL("http://a"), 1.0);
  Host_ShowMessageAsync(nullptr, "hello", 3);
  // The null caption arrives as an empty string. Had null been passed through, the fake would have
  // logged "[<null>]".
  EXPECT_EQ(m_host.calls.back(), "ShowMessageAsync [] hello");
  char* language = Host_GetLanguage();
  EXPECT_STREQ(language, "en");
  // The text returned by the wrapper belongs to the caller and is released through MemoryManager.
  MemoryManager::Free(language);
  m_host.failWith = E_FAIL;
  EXPECT_THROW(Host_SetTileTitle("t"), PlatformException);
  // Debug text never raises: it may come from any thread.
  Host_OutputDebugText("still fine\n");
  m_host.failWith = S_OK;
  // openURLAnswer is still true here, so the 0.0 that follows can only come from there being no
  // host.
  Host_SetInterface(nullptr);
  EXPECT_EQ(Host_OpenURL("http://a"), 0.0);  // no host: nothing asked
}

// --- The component ------------------------------------------------------------------

TEST_F(StartupTest, ComponentNoticesFromTheHost) {
  Direct3DBackground* bg = Direct3DBackground::CreateInstance(4);
  EXPECT_EQ(Direct3DBackground::CurrentInstance(), bg);
  m_host.calls.clear();
  ASSERT_EQ(bg->SetHostInterface(&m_host), S_OK);
  ASSERT_EQ(bg->SetHostInterface(&m_host), S_OK);  // the same host: Initialise again
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"Initialise", "Initialise"}));

  // The active flag starts set: only a false then a true counts.
  Options_Free();
  ReadOptions("FlurryId=f\n");
  // Reading the options has just started a session of its own. It is cleared away so that only the
  // restart caused by the active flag is counted.
  m_host.calls.clear();
  // Taking the event also clears it. This discards one left from earlier, which would otherwise
  // look like the result of the first SetActiveState.
  OS_TakePauseEvent();
  EXPECT_EQ(bg->SetActiveState(true), S_OK);
  EXPECT_FALSE(OS_TakePauseEvent());
  EXPECT_EQ(bg->SetActiveState(false), S_OK);
  EXPECT_FALSE(OS_TakePauseEvent());
  // Only this step goes from inactive to active. It raises the event, which can be taken once, and
  // restarts analytics, which is why the log below holds a single session start.
  EXPECT_EQ(bg->SetActiveState(true), S_OK);
  EXPECT_TRUE(OS_TakePauseEvent());
  EXPECT_EQ(bg->SetActiveState(true), S_OK);
  EXPECT_FALSE(OS_TakePauseEvent());
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"StartAnalyticsSession f"}));

  // Empties the key queue without reading it, so that the count of 2 comes from the one back
  // press.
  IO_TakeKeyEvents(nullptr, nullptr);
  EXPECT_EQ(bg->OnBackPressed(), S_OK);
  EXPECT_EQ(IO_KeyEventCount(), 2);
  IO_TakeKeyEvents(nullptr, nullptr);

  // Starts as true, so that the false expected below must have been written by the call.
  bool flag = true;
  EXPECT_EQ(bg->QueryFlag(&flag), S_OK);
  EXPECT_FALSE(flag);

  // A failed host call comes back as its status.
  m_host.failWith = E_FAIL;
  // The component reports failure through its return value, where the Host_ wrappers throw
  // PlatformException.
  EXPECT_EQ(bg->SetHostInterface(&m_host), E_FAIL);
  m_host.failWith = S_OK;

  // Close and Release are separate steps. After Close the reference still keeps the object alive,
  // so it can answer RO_E_CLOSED, though it is no longer the current instance. Release must come
  // last.
  bg->Close();
  EXPECT_EQ(bg->SetStoredValue(1), RO_E_CLOSED);
  EXPECT_EQ(Direct3DBackground::CurrentInstance(), nullptr);
  bg->Release();
}

TEST_F(StartupTest, DrawWithoutTargetIsRefusedBeforeAnythingChanges) {
  Direct3DBackground* bg = Direct3DBackground::CreateInstance(4);
  Direct3DContentProvider* provider = nullptr;
  ASSERT_EQ(bg->CreateContentProvider(&provider), S_OK);
  // Removes pointer events left by earlier tests, so that exactly one is waiting after the press.
  Direct3DBackground_ResetInput();
  g_Scallenwick.renderTargetWidthPublished = 480;
  g_Scallenwick.renderTargetHeightPublished = 800;
  EXPECT_EQ(bg->OnPointerPressed(10, 20, 1), S_OK);
  EXPECT_EQ(provider->Draw(nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(bg->GetFrameState(), FrameState::StartupPending);
  // The event is still waiting: the refused Draw did not swap the buffers.
  Direct3DBackground_SwapInput();
  int32_t count = 0;
  const PointerEvent* events = Direct3DBackground_HandedOverEvents(&count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, 20);
  float x = 0, y = 0;
  EXPECT_EQ(bg->TransformPoint(100, 200, &x, &y), S_OK);
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 200);
  provider->Release();
  bg->Close();
  bg->Release();
  // Leaves no pointer event behind, as the input buffers are global and the fixture does not clear
  // them.
  Direct3DBackground_ResetInput();
}

TEST_F(StartupTest, OrientationChoiceAndDisplaySize) {
  BaseRenderer renderer;
  g_Device.allowedOrientations = 15;
  renderer.ChooseOrientation(4);
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 4);
  BaseRenderer_SetDisplaySize(480, 800);
  EXPECT_EQ(g_Device.displayWidth, 480);
  EXPECT_EQ(g_Device.displayHeight, 800);

  // Mask 3 allows 1 and 2 but not the wanted 4, so the choice falls to the current orientation, 2,
  // which is allowed.
  g_Device.allowedOrientations = 3;
  renderer.m_currentOrientation = 2;
  renderer.ChooseOrientation(4);
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 2);  // the current one is kept
  // With no current orientation to fall back on, an allowed one is taken: 1 from mask 3 and,
  // further down, 8 when that is the only one.
  renderer.m_currentOrientation = 0;
  renderer.ChooseOrientation(4);
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 1);
  g_Device.allowedOrientations = 8;
  renderer.ChooseOrientation(1);
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 8);

  // 1 and 2 are the landscape orientations and 4 and 8 the portrait ones. The sides are put in the
  // order that the orientation calls for, so 480 by 800 becomes 800 by 480 here, and 800 by 480 is
  // turned back under 8.
  for (int32_t flags : {1, 2}) {
    g_Scallenwick.displayOrientationFlags = flags;
    BaseRenderer_SetDisplaySize(480, 800);
    EXPECT_EQ(g_Device.displayWidth, 800);
    EXPECT_EQ(g_Device.displayHeight, 480);
  }
  g_Scallenwick.displayOrientationFlags = 8;
  BaseRenderer_SetDisplaySize(800, 480);
  EXPECT_EQ(g_Device.displayWidth, 480);
  EXPECT_EQ(g_Device.displayHeight, 800);
  g_Device.allowedOrientations = 15;
}

// The banners are laid out again (the host asked for its ad units) once each
// time the display turns, and also when only the host's page turns while the
// display keeps an orientation the game allows.
TEST_F(StartupTest, BannersAreLaidOutAgainWhenTheDisplayOrOnlyThePageTurns) {
  // SetUp and TearDown don't touch these two values, so they are saved here and put back at the
  // end.
  const int32_t page = g_Scallenwick.hostOrientation.load(), display = g_Scallenwick.displayOrientationFlags.load();
  BaseRenderer renderer;
  g_Device.allowedOrientations = 1 | 2;
  // Pages 1 and 2 are allowed. Page 4 is not, so the display stays at 1 while the banners still
  // move; page 2 then turns the display itself.
  const struct {
    int32_t page;
    int relayouts;
    const char* what;
  } frames[] = {{1, 0, "first frame"},       {1, 1, "display chosen"},  {1, 0, "nothing turned"},
                {4, 1, "only the page turned"}, {4, 0, "nothing turned"}, {2, 1, "display turned"}};
  // One renderer goes through all the frames in order, because each expected count depends on what
  // the frames before it left behind.
  for (const auto& f : frames) {
    g_Scallenwick.hostOrientation.store(f.page);
    m_host.calls.clear();
    renderer.UpdateFrame();
    EXPECT_EQ(std::count(m_host.calls.begin(), m_host.calls.end(), "GetAdCount"), f.relayouts) << f.what;
  }
  EXPECT_EQ(g_Scallenwick.displayOrientationFlags.load(), 2);
  g_Scallenwick.hostOrientation.store(page);
  g_Scallenwick.displayOrientationFlags.store(display);
}

TEST_F(StartupTest, TimerReportsOneSixtiethAfterAReset) {
  // The timer is reference counted, so it is made with new and given up with Release, not delete.
  BasicTimer* timer = new BasicTimer();
  // The first Update after construction or Reset has no earlier reading to measure from, so it
  // reports a nominal frame of 1/60 second.
  timer->Update();
  EXPECT_FLOAT_EQ(timer->Delta(), 1.0f / 60.0f);
  timer->Update();
  EXPECT_LT(timer->Delta(), 1.0f / 60.0f);  // a real delta: microseconds here
  timer->Reset();
  timer->Update();
  EXPECT_FLOAT_EQ(timer->Delta(), 1.0f / 60.0f);
  EXPECT_GE(timer->Total(), 0.0f);
  timer->Release();
}

}  // namespace
