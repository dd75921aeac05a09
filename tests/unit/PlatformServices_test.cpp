// The platform services below the builtins: the achievement cache's format,
// the banner mapping, the argument checks that code text cannot reach (its
// compiler refuses wrong argument counts), the host's store catalogue, and
// the fuzz corpora of the two readers.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "CorpusReplay_fixture.h"
#include "HostFolders_fixture.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Ads.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Steam.h"
#include "Files/Function/Kivo_Achievement.h"
#include "Files/Function/Kivo_Functions.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Step/Run_Main.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/Scallenwick_State.h"
#include "../../fuzz/AchievementCache_fuzz.cpp"
#include "../../fuzz/StoreCatalogue_fuzz.cpp"

namespace {

// Copies the written image into a vector so that tests can compare it by value. The caller of
// AchievementCache_Write owns the buffer and gives it back through MemoryManager. An empty queue
// gives size 0 and so an empty vector.
std::vector<uint8_t> CacheImage() {
  int size = 0;
  uint8_t* image = AchievementCache_Write(&size);
  std::vector<uint8_t> bytes(image, image + size);
  MemoryManager::Free(image);
  return bytes;
}

// A record is 4 bytes of kind, the name with its closing NUL, then 4 bytes of value, here 4 + 5 +
// 4 = 13 bytes. 500 is 0x1F4, stored as F4 01 00 00.
TEST(AchievementCache, OneRecordIsKindNameAndValueLittleEndian) {
  AchievementQueue_Clear();
  AchievementQueue_Add(1, "abcd", 500);
  EXPECT_EQ(CacheImage(), (std::vector<uint8_t>{0x01, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0xF4, 0x01, 0, 0}));
  AchievementQueue_Clear();
  EXPECT_TRUE(CacheImage().empty());
}

TEST(AchievementCache, ACutLastRecordIsDroppedAndTheRestReadsBackUnchanged) {
  const std::vector<uint8_t> whole = {0x01, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0xF4, 0x01, 0, 0,
                                      0x02, 0, 0, 0, 'x', 0, 0, 0, 0x48, 0x42};
  // Each tail breaks off in a different field: one value byte out of four, a name that runs to the
  // end of the data, and one kind byte out of four. The reader must check the remaining length
  // before each field.
  for (const std::vector<uint8_t>& cut : {std::vector<uint8_t>{0x03, 0, 0, 0, 'y', 0, 7},   // value short
                                         std::vector<uint8_t>{0x03, 0, 0, 0, 'y', 'z'},     // no NUL
                                         std::vector<uint8_t>{0x03}}) {
    std::vector<uint8_t> file = whole;
    file.insert(file.end(), cut.begin(), cut.end());
    // Emptied on each pass, so that the count of 2 below can only come from this read.
    AchievementQueue_Clear();
    AchievementCache_Read(file.data(), file.size());
    EXPECT_EQ(g_AchievementQueue.count, 2);
    EXPECT_EQ(CacheImage(), whole);
  }
  AchievementQueue_Clear();
}

TEST(AchievementCache, AFullQueueRefusesAnotherEntry) {
  // The queue takes entries while it holds at most 2048: the 2049th is kept,
  // the 2050th is refused.
  AchievementQueue_Clear();
  for (int i = 1; i <= 2048; i++) AchievementQueue_Add(1, "s", i);
  ASSERT_EQ(g_AchievementQueue.count, 2048);
  AchievementQueue_Add(1, "last", 2049);
  ASSERT_EQ(g_AchievementQueue.count, 2049);
  EXPECT_EQ(g_AchievementQueue.pTail->value, 2049);
  AchievementQueue_Add(1, "late", 2050);
  EXPECT_EQ(g_AchievementQueue.count, 2049);
  EXPECT_EQ(g_AchievementQueue.pTail->value, 2049);
  // The name shows that the refused entry neither joined the queue nor overwrote its tail.
  EXPECT_STREQ(g_AchievementQueue.pTail->pName, "last");
  AchievementQueue_Clear();
}

TEST(AchievementCache, CorpusReadsBackAsItsCompleteRecords) {
  // The result counts the inputs replayed; requiring more than zero keeps an empty corpus from
  // passing as a success.
  EXPECT_GT(corpus_replay::ForEachInput("AchievementCache", AchievementCache_FuzzOne), 0);
}

// The banner mapping for a display, a GUI size (0: not set) and quarter turns.
struct AdCase {
  // Display size, then GUI size. The cases use both -1 and 0 for a GUI size that is not set, and
  // either falls back to the display size.
  int32_t w, h, gw, gh;
  int32_t x, y, turns;
  // Expected page position, measured from the page's centre and not from a corner.
  int32_t sx, sy;
};

// A point is scaled from GUI to display size, made relative to the display's centre, then turned.
// With a 1600x960 GUI on 800x480, the point 1600,960 scales to 800,480 and lands at 400,240. One
// turn takes (x, y) to (-y, x): on 480x800 the corner is -240,-400 and becomes 400,-240. Two turns
// negate both, and three give (y, -x).
TEST(Ads, GUIPointsMapToThePageAboutItsCentre) {
  const AdCase cases[] = {
      {800, 480, -1, -1, 400, 240, 0, 0, 0},      {800, 480, -1, -1, 0, 0, 0, -400, -240},
      {480, 800, -1, -1, 240, 400, 1, 0, 0},      {480, 800, -1, -1, 0, 0, 1, 400, -240},
      {800, 480, 1600, 960, 0, 0, 0, -400, -240}, {800, 480, 1600, 960, 1600, 960, 0, 400, 240},
      {800, 480, 0, 0, 800, 480, 0, 400, 240},    {800, 480, -1, -1, 0, 0, 2, 400, 240},
      {800, 480, -1, -1, 0, 0, 3, -240, 400},
  };
  // The mapping reads global state shared with other tests, so the old values are put back at the
  // end. The checks in the loop are EXPECTs, which let a failing case still reach that restore.
  const int32_t w = g_Device.displayWidth, h = g_Device.displayHeight, gw = g_RoomDraw.guiWidth, gh = g_RoomDraw.guiHeight;
  for (const AdCase& c : cases) {
    g_Device.displayWidth = c.w;
    g_Device.displayHeight = c.h;
    g_RoomDraw.guiWidth = c.gw;
    g_RoomDraw.guiHeight = c.gh;
    // Started at 1, which no case expects, so an output that is never written cannot pass for a
    // correct 0.
    int32_t sx = 1, sy = 1;
    Ads_ToScreen(c.x, c.y, c.turns, &sx, &sy);
    EXPECT_EQ(sx, c.sx) << c.w << "x" << c.h << " gui " << c.gw << " at " << c.x << "," << c.y << " turns " << c.turns;
    EXPECT_EQ(sy, c.sy) << c.w << "x" << c.h << " gui " << c.gw << " at " << c.x << "," << c.y << " turns " << c.turns;
  }
  g_Device.displayWidth = w;
  g_Device.displayHeight = h;
  g_RoomDraw.guiWidth = gw;
  g_RoomDraw.guiHeight = gh;
}

TEST(Ads, QuarterTurnsCountFromTheDisplayToThePage) {
  const int32_t display = g_Scallenwick.displayOrientationFlags.load(), page = g_Scallenwick.hostOrientation.load();
  // Each row is display, page, turns. The direction matters: 4 to 1 is one turn, while 1 to 4 is
  // three. Half turns read the same both ways.
  const int32_t cases[][3] = {{1, 1, 0}, {4, 1, 1}, {1, 4, 3}, {2, 1, 2}, {8, 4, 2}, {4, 8, 2}};
  for (const auto& c : cases) {
    g_Scallenwick.displayOrientationFlags.store(c[0]);
    g_Scallenwick.hostOrientation.store(c[1]);
    EXPECT_EQ(Ads_GetRotation(), c[2]) << c[0] << " to " << c[1];
  }
  g_Scallenwick.displayOrientationFlags.store(display);
  g_Scallenwick.hostOrientation.store(page);
}

// Registering the host-service builtins (as the packer does to compile code)
// reads no achievement cache and hooks nothing into the game step; the
// start-up does both.
TEST(HostServicesStart, RegistrationTouchesNoFileAndNoHookWhileTheStartDoesBoth) {
  HostFolders folders;
  folders.Make("/tmp/kivo_start_XXXXXX");
  AchievementQueue_Clear();
  AchievementQueue_Add(1, "kept", 7);
  // Saves one entry and then empties the queue, so the later count tells whether the file was
  // read: still 0 after registration, 1 after Kivo_Start.
  AchievementCache_Save();
  AchievementQueue_Clear();
  g_RunHooks.stepServices = nullptr;
  Code_Function_Free();
  Function_Kivo_Register();
  EXPECT_EQ(g_RunHooks.stepServices, nullptr);
  EXPECT_EQ(g_AchievementQueue.count, 0);
  Kivo_Start();
  EXPECT_EQ(g_RunHooks.stepServices, Kivo_FrameUpdate);
  EXPECT_EQ(g_AchievementQueue.count, 1);
  // The hook is global, so it is taken out again; otherwise later tests would run with the step
  // service still attached.
  g_RunHooks.stepServices = nullptr;
  AchievementQueue_Clear();
  Code_Function_Free();
  folders.Remove();
}

// Calls a builtin by name with real arguments and gives the console's text.
class HostBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Free();
    Function_Kivo_Register();
    Function_Steam_Register();
    console_capture::CaptureConsole();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
    Code_Function_Free();
    AchievementQueue_Clear();
  }
  // The checks here are EXPECTs because gtest's ASSERT macros need a function that returns void.
  static double Call(const char* name, int argc) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    // One spare element keeps args.data() pointing at real storage when argc is 0.
    std::vector<RValue> args(size_t(argc) + 1);
    for (int i = 0; i < argc; i++) RValue_SetReal(&args[size_t(i)], 1.0);
    RValue result{};
    // Preset to 0, so a routine that leaves its result alone gives 0. A result that is not a real
    // comes back as -12345, which no row expects.
    RValue_SetReal(&result, 0);
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f != nullptr) f->routine(result, nullptr, nullptr, argc, args.data());
    const double value = RValue_Kind(&result) == VALUE_REAL ? result.val : -12345;
    RValue_Free(&result);
    return value;
  }
};

// Rows expecting -1 or 1 show that the routine sets its own default before refusing the count, as
// the preset is 0. Some messages name a shorter function than the one called:
// immersion_play_effect reports immersion_play().
TEST_F(HostBuiltinsTest, WrongCountsKeepTheDefaultAndSayWhy) {
  struct Row {
    const char* name;
    int argc;
    double result;
    const char* text;  // what the console shows
  } rows[] = {
      {"url_open", 0, 0, "Illegal argument count"},
      {"url_open_ext", 0, 0, "Illegal argument count"},
      {"Kivo_GetDevice", 1, 0, "Illegal argument count"},
      {"ads_event", 2, 0, "Illegal argument count"},
      {"Kivo_DisableAds", 0, 0, "Illegal argument count"},
      {"winphone_tile_title", 0, 0, "incorrect arguments to winphone_tile_title( title )\n"},
      {"winphone_tile_wide_content", 1, 0, "Illegal argument count"},
      {"steam_set_stat_int", 1, -1, "Illegal argument count"},
      {"facebook_graph_request", 3, 1, "Illegal argument count"},
      {"achievement_post", 1, 0, "Illegal argument count"},
      {"achievement_available", 1, 0, "Illegal argument count"},
      {"os_is_paused", 1, 0, "Illegal argument count"},
      {"Kivo_GetPlatform", 1, 0, "Illegal argument count"},
      {"tql_release_mode", 0, 0, "Too few arguments to tql_release_mode()"},
      {"immersion_play_effect", 0, 0, "Too few arguments to immersion_play()"},
      {"device_ios_get_image", 1, -1, "Illegal argument count"},
      {"kvw_player_run", 3, 0, "Incorrect arguments to player_run()"},
      {"iap_acquire", 1, -1, "Illegal argument count"},
  };
  for (const Row& row : rows) {
    // Cleared for each row, or a message from an earlier call could satisfy the search below.
    console_capture::ConsoleText().clear();
    EXPECT_EQ(Call(row.name, row.argc), row.result) << row.name;
    EXPECT_NE(console_capture::ConsoleText().find(row.text), std::string::npos)
        << row.name << ": " << console_capture::ConsoleText();
  }
  // iap_activate with nothing does nothing at all.
  console_capture::ConsoleText().clear();
  Call("iap_activate", 0);
  EXPECT_EQ(console_capture::ConsoleText(), "");
  EXPECT_EQ(IAP_StoreState(), kIAPNeverActivated);
}

TEST_F(HostBuiltinsTest, PausedForExactlyOneStepPerNotice) {
  // Uses up a notice left by earlier tests and lets the paused state settle. The console is not
  // cleared afterwards, so the exact text at the end also requires these two updates to print
  // nothing.
  OS_TakePauseEvent();
  Kivo_FrameUpdate();
  Kivo_FrameUpdate();
  OS_NotifyPause();
  OS_NotifyPause();  // notices within one step count as one
  std::vector<double> paused;
  // The first update turns the notices into a paused step, the second ends it, and the third finds
  // nothing to do and prints nothing.
  for (int i = 0; i < 3; i++) {
    Kivo_FrameUpdate();
    paused.push_back(Call("os_is_paused", 0));
  }
  EXPECT_EQ(paused, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(console_capture::ConsoleText(),
            "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(HostBuiltinsTest, AMalformedStoreAnswerIsNamedByItsLengthOnly) {
  // The text breaks off inside the token. Only its length, 31 characters, may reach the console,
  // because a purchase token must not appear in a log. Empty text counts as malformed too, and
  // neither event is queued.
  IAP_PostPurchaseEvent("{\"purchaseToken\": \"secret-token");
  IAP_PostConsumeEvent("");
  EXPECT_EQ(console_capture::ConsoleText(),
            "BILLING: FATAL ERROR Purchase data malformed <31 characters>\n"
            "BILLING: FATAL ERROR Consume data malformed <0 characters>\n");
  EXPECT_EQ(IAP_PendingEventCount(), 0);
  IAP_Free();
}

TEST(StoreCatalogue, ProductsAndTheirTextsAreReadAndBadOnesRefused) {
  const std::string text = R"({"gold": {"title": "Gold", "price": "0.99"}, "silver": {}})";
  std::vector<tessarine::StoreProduct> products;
  std::string error;
  ASSERT_TRUE(tessarine::HostStore_Parse(text.data(), text.size(), &products, &error)) << error;
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0].id, "gold");
  EXPECT_EQ(products[0].title, "Gold");
  EXPECT_EQ(products[0].price, "0.99");
  EXPECT_EQ(products[1].id, "silver");
  // Fields absent from the catalogue, here description and type, are still written, as empty
  // strings.
  EXPECT_EQ(tessarine::HostStore_DetailsJSON(products[0]),
            R"({"productId":"gold","title":"Gold","description":"","price":"0.99","type":""})");
  for (const char* bad : {R"({"gold": {"price": 0.99}})", "[]", R"({"gold": 1})", R"({"gold": {}} x)", R"({"": {}})",
                          R"({"gold": {"title": "a\u0000b"}})", "{"}) {
    EXPECT_FALSE(tessarine::HostStore_Parse(bad, std::strlen(bad), &products, &error)) << bad;
    // On the first bad text the vector still holds gold and silver from the good parse, so a
    // refusal must also clear earlier results.
    EXPECT_TRUE(products.empty()) << bad;
  }
  EXPECT_GT(corpus_replay::ForEachInput("StoreCatalogue", StoreCatalogue_FuzzOne), 0);
}

}  // namespace
