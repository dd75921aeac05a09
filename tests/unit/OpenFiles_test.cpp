/*
 * Tests for two parts of the engine's file layer: files opened by name and held in memory, and the
 * list of asynchronous requests. The file tests put host files into a package root and a local
 * folder, work on them through BufferedFile and then look at the host files that Close left. The
 * request tests make records, give them results, sometimes from other threads, and run one
 * servicing stage at a time. That stage calls a recording dispatcher, which copies each event into
 * a global list the tests then check. The request list, the deliveries and the counters are
 * global, so each request test starts by clearing the records and must end with no request listed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/IO/IO_Files.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Map.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

namespace fs = std::filesystem;

// A reference rather than a copy: it is bound once at start-up and so shows whatever text the
// capture holds when a test reads it.
std::string& g_Console = console_capture::ConsoleText();

// Package root (inst) and local folder (local) in a temporary folder.
class OpenFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folders.Make("/tmp/tess_openfiles_XXXXXX");
    m_Temp = m_Folders.temp;
    console_capture::CaptureConsole();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
    m_Folders.Remove();
  }
  std::string Inst(const std::string& name) const { return m_Temp + "/inst/" + name; }
  std::string Local(const std::string& name) const { return m_Temp + "/local/" + name; }

  // Reads once from the current cursor and cuts the text to the count returned. At most 64 bytes
  // come back, so a test with longer content would see only its beginning.
  static std::string ReadAll(BufferedFile* file) {
    std::string text(64, '\0');
    const int n = BufferedFile::Read(text.data(), 1, int(text.size()), file);
    text.resize(size_t(n));
    return text;
  }

  HostFolders m_Folders;
  std::string m_Temp;
};

// Append loads the package's three bytes and starts the cursor behind them, at 3. Close then
// writes the whole buffer, old and new bytes, to the local folder: "abc" plus "de" gives "abcde"
// there, while the package file keeps "abc".
TEST_F(OpenFilesTest, AppendToAPackageFileWritesTheWholeToTheLocalFolder) {
  WriteHostFile(Inst("data/log.txt"), "abc");
  BufferedFile* file = BufferedFile::Open("data/log.txt", "a");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(BufferedFile::GetPosition(file), 3);
  EXPECT_EQ(BufferedFile::Write("de", 1, 2, file), 2);
  EXPECT_EQ(BufferedFile::Close(file), 1);
  EXPECT_EQ(ReadHostFile(Local("data/log.txt")), "abcde");
  EXPECT_EQ(ReadHostFile(Inst("data/log.txt")), "abc");
}

// The local folder wins when both roots hold the name. This is what lets a game overwrite a file
// it shipped with: the write goes to the local folder, and the next open finds that copy first.
TEST_F(OpenFilesTest, ReadingAFileInBothRootsGivesTheRewrittenLocalCopy) {
  WriteHostFile(Inst("save.txt"), "shipped");
  WriteHostFile(Local("save.txt"), "rewritten");
  BufferedFile* file = BufferedFile::Open("save.txt", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "rewritten");
  EXPECT_EQ(BufferedFile::Close(file), 1);

  // What the game writes, it reads back.
  file = BufferedFile::Open("save.txt", "w");
  BufferedFile::WriteText(file, "new");
  BufferedFile::Close(file);
  file = BufferedFile::Open("save.txt", "rt");
  EXPECT_EQ(ReadAll(file), "new");
  BufferedFile::Close(file);
}

// One row for each mode, all against the same five bytes. "r" modes load them with the cursor at
// 0, "w" modes start empty, and "a+" loads them with the cursor at 5. A mode with none of these
// letters, such as "b" or the empty string, opens nothing.
TEST_F(OpenFilesTest, ModesDecideWhatIsLoadedAndWhetherItIsWrittenBack) {
  WriteHostFile(Local("f.bin"), "12345");
  const struct {
    const char* mode;
    bool opens;
    const char* content;  // what reading from the start gives
    int64_t cursor;
    bool writable;
  } cases[] = {
      {"r", true, "12345", 0, false},  {"rb", true, "12345", 0, false}, {"r+", true, "12345", 0, true},
      {"w", true, "", 0, true},        {"wb+", true, "", 0, true},      {"a+", true, "12345", 5, true},
      {"b", false, "", 0, false},      {"", false, "", 0, false},
  };
  for (const auto& c : cases) {
    BufferedFile* file = BufferedFile::Open("f.bin", c.mode);
    ASSERT_EQ(file != nullptr, c.opens) << c.mode;
    if (file == nullptr) continue;
    EXPECT_EQ(BufferedFile::GetPosition(file), c.cursor) << c.mode;
    EXPECT_EQ(file->m_Writable != 0, c.writable) << c.mode;
    // Needed for "a+", whose cursor stands at 5 behind the content; without going back, the read
    // would give nothing.
    BufferedFile::Seek(file, 0, 0);
    EXPECT_EQ(ReadAll(file), c.content) << c.mode;
    // Released without writing back, so every mode meets the same file.
    file->m_Writable = 0;
    BufferedFile::Close(file);
  }
  EXPECT_EQ(BufferedFile::Open("missing.txt", "r"), nullptr);
  EXPECT_EQ(BufferedFile::Open("missing.txt", "rt"), nullptr);
  // Opening for writing succeeds although neither the file nor its folders exist. After Close both
  // are there, with an empty file, even though nothing was written.
  BufferedFile* made = BufferedFile::Open("new/dir/made.txt", "w");
  ASSERT_NE(made, nullptr);
  BufferedFile::Close(made);
  EXPECT_TRUE(fs::exists(Local("new/dir/made.txt")));
  EXPECT_EQ(fs::file_size(Local("new/dir/made.txt")), 0u);
}

// With "rt" a leading EF BB BF is stepped over, so the cursor starts at 3 and the read gives "hi".
// With plain "r" the same file gives all five bytes. Two of the three mark bytes are not a mark,
// so the cursor stays at 0.
TEST_F(OpenFilesTest, ByteOrderMarkIsSkippedOnlyInTextMode) {
  // The escape \xBF ends at "h" because that is not a hexadecimal digit. Text beginning with a to
  // f would be taken into the escape.
  WriteHostFile(Inst("bom.txt"), "\xEF\xBB\xBFhi");
  WriteHostFile(Inst("short.txt"), "\xEF\xBB");
  BufferedFile* text = BufferedFile::Open("bom.txt", "rt");
  EXPECT_EQ(BufferedFile::GetPosition(text), 3);
  EXPECT_EQ(ReadAll(text), "hi");
  BufferedFile::Close(text);
  BufferedFile* binary = BufferedFile::Open("bom.txt", "r");
  EXPECT_EQ(ReadAll(binary), "\xEF\xBB\xBFhi");
  BufferedFile::Close(binary);
  BufferedFile* cut = BufferedFile::Open("short.txt", "rt");
  EXPECT_EQ(BufferedFile::GetPosition(cut), 0);
  BufferedFile::Close(cut);
}

// The returned count includes the carriage returns that were added: "a\nb\r\nc" has six characters
// and counts as seven, since only its first line feed lacks one. A pair already in the text is not
// doubled.
TEST_F(OpenFilesTest, WriteTextPutsACarriageReturnBeforeEveryBareLineFeed) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\nb\r\nc", "a\r\nb\r\nc"}, {"\nx", "\r\nx"}, {"\r\n\n\n", "\r\n\r\n\r\n"}, {"plain", "plain"}, {"", ""},
  };
  for (const auto& c : cases) {
    BufferedFile* file = BufferedFile::Open("t.txt", "w");
    EXPECT_EQ(BufferedFile::WriteText(file, c.in), int(std::strlen(c.out))) << c.in;
    BufferedFile::Close(file);
    EXPECT_EQ(ReadHostFile(Local("t.txt")), c.out);
  }
}

// The file has three bytes. Eoln looks at the byte under the cursor without moving it, and is also
// 1 beyond the end. ReadChar moves the cursor even when nothing is left, so it goes from 3 to 4
// and then 5.
TEST_F(OpenFilesTest, CharactersLinesAndTheEnd) {
  WriteHostFile(Inst("c.txt"), "A\r\xFF");
  BufferedFile* file = BufferedFile::Open("c.txt", "r");
  EXPECT_EQ(BufferedFile::Eoln(file), 0);
  EXPECT_EQ(BufferedFile::ReadChar(file), 'A');
  EXPECT_EQ(BufferedFile::Eoln(file), 1);
  EXPECT_EQ(BufferedFile::GetPosition(file), 1);
  EXPECT_EQ(BufferedFile::ReadChar(file), '\r');
  EXPECT_EQ(BufferedFile::ReadChar(file), -1);  // the byte 0xFF, signed
  // The cursor is now 3, the size of the file. Since byte 0xFF and the end both read as -1, a
  // caller has to ask Eof before reading to tell them apart.
  EXPECT_EQ(BufferedFile::Eof(file), 1);
  EXPECT_EQ(BufferedFile::ReadChar(file), -1);  // the end
  EXPECT_EQ(BufferedFile::GetPosition(file), 4);
  EXPECT_EQ(BufferedFile::ReadChar(file), -1);
  EXPECT_EQ(BufferedFile::GetPosition(file), 5);
  EXPECT_EQ(BufferedFile::Eof(file), 1);
  EXPECT_EQ(BufferedFile::Eoln(file), 1);
  char c;
  EXPECT_EQ(BufferedFile::Read(&c, 1, 1, file), 0);
  BufferedFile::Close(file);
}

// The rows form a chain, each starting from the cursor the one before it left. Base 0 counts from
// the start, 1 from the cursor, and 2 counts back from the end, so offset 3 gives 10 - 3 = 7. An
// unknown base such as 7 leaves the cursor alone.
TEST_F(OpenFilesTest, SeekFromEachBase) {
  WriteHostFile(Inst("s.bin"), "0123456789");
  BufferedFile* file = BufferedFile::Open("s.bin", "r");
  const struct {
    int64_t offset;
    int whence;
    int64_t cursor;
  } steps[] = {
      {4, 0, 4}, {-2, 1, 2}, {-9, 1, 0}, {-5, 0, 0}, {3, 2, 7}, {20, 2, 0}, {-4, 2, 10}, {3, 7, 10}, {15, 0, 15},
      {INT64_MAX, 1, INT64_MAX}, {INT64_MIN, 1, 0},
  };
  // Results below zero become 0: from 2, an offset of -9 gives 0. Base 2 cannot pass the end, so
  // -4 gives 10, but base 0 can, giving 15. Adding INT64_MAX to 15 stops at INT64_MAX instead of
  // wrapping, and INT64_MIN from there makes -1, hence 0.
  for (const auto& s : steps) EXPECT_EQ(BufferedFile::Seek(file, s.offset, s.whence), s.cursor) << s.offset;
  BufferedFile::Seek(file, 7, 0);
  EXPECT_EQ(ReadAll(file), "789");
  BufferedFile::Close(file);
}

// The saved size adds up as 3 gap bytes, 2 for "xy" and 5000 single writes, which is 5005. The
// many small writes make the buffer grow far beyond its first content.
TEST_F(OpenFilesTest, WritingPastTheEndFillsTheGapWithZeros) {
  BufferedFile* file = BufferedFile::Open("g.bin", "w+");
  BufferedFile::Seek(file, 3, 0);
  EXPECT_EQ(BufferedFile::Write("xy", 1, 2, file), 2);
  for (int i = 0; i < 5000; i++) BufferedFile::Write("z", 1, 1, file);
  // A count of zero or a negative element size writes nothing and returns 0, as does a write at a
  // cursor beyond the size limit. None of these may change the saved length, which is checked
  // after Close.
  EXPECT_EQ(BufferedFile::Write("q", 1, 0, file), 0);
  EXPECT_EQ(BufferedFile::Write("q", -1, 1, file), 0);
  BufferedFile::Seek(file, int64_t(1) << 40, 0);
  EXPECT_EQ(BufferedFile::Write("q", 1, 1, file), 0);  // past the largest file
  EXPECT_EQ(BufferedFile::Close(file), 1);
  const std::string saved = ReadHostFile(Local("g.bin"));
  ASSERT_EQ(saved.size(), 5005u);
  // The length is given explicitly because the expected text begins with zero bytes; built from
  // the literal alone, the string would be empty.
  EXPECT_EQ(saved.substr(0, 5), std::string("\0\0\0xy", 5));
  EXPECT_EQ(saved.back(), 'z');
}

// The returned count includes leading white space: "  12.5abc" uses two blanks and four
// characters, so 6. The cursor moves by the same amount. An exponent without digits is left
// unread, so "1e" uses one character, and a comma ends the number.
TEST_F(OpenFilesTest, ReadRealStopsAtTheEndOfTheFile) {
  const struct {
    const char* content;
    double value;
    int consumed;
    int64_t cursor;
  } cases[] = {
      {"  12.5abc", 12.5, 6, 6}, {"3.25", 3.25, 4, 4},    {"-7e2 1", -700, 4, 4}, {"\t\n x", 0, 3, 3},
      {"", 0, 0, 0},             {"1e", 1, 1, 1},         {"0x10", 16, 4, 4},     {"5,6", 5, 1, 1},
  };
  for (const auto& c : cases) {
    WriteHostFile(Inst("n.txt"), c.content);
    BufferedFile* file = BufferedFile::Open("n.txt", "r");
    ASSERT_NE(file, nullptr);
    // Starts at a value no row expects, so that the rows without a number show that ReadReal
    // itself stores 0.
    double value = -1;
    EXPECT_EQ(BufferedFile::ReadReal(file, &value), c.consumed) << c.content;
    EXPECT_EQ(value, c.value) << c.content;
    EXPECT_EQ(BufferedFile::GetPosition(file), c.cursor) << c.content;
    BufferedFile::Close(file);
  }
  // A number longer than any small scratch area.
  WriteHostFile(Inst("long.txt"), "1" + std::string(300, '0'));
  // The digit 1 and 300 zeros make 301 characters, and all of them have to be parsed for the value
  // to be 1e300.
  BufferedFile* file = BufferedFile::Open("long.txt", "r");
  double value = 0;
  EXPECT_EQ(BufferedFile::ReadReal(file, &value), 301);
  EXPECT_EQ(value, 1e300);
  BufferedFile::Close(file);
}

// Opening for writing succeeds even though a folder has the name. The failure shows up at Close,
// which returns 0 and prints the host's reason, so a caller that ignores Close's result loses the
// data unnoticed except for the console text.
TEST_F(OpenFilesTest, AFailedSaveOnCloseIsReported) {
  // A folder stands where the file would be written.
  fs::create_directories(Local("blocked.txt"));
  BufferedFile* file = BufferedFile::Open("blocked.txt", "w");
  ASSERT_NE(file, nullptr);
  BufferedFile::WriteText(file, "lost?");
  EXPECT_EQ(BufferedFile::Close(file), 0);
  const std::string report = "Unable to save file " + Local("blocked.txt") + ": Is a directory\n";
  EXPECT_NE(g_Console.find(report), std::string::npos) << g_Console;
  // The first and the last occurrence are at the same place, so the report was printed exactly
  // once.
  EXPECT_EQ(g_Console.find(report), g_Console.rfind(report)) << g_Console;
  // A read-only file is never written.
  WriteHostFile(Inst("ro.txt"), "x");
  EXPECT_EQ(BufferedFile::Close(BufferedFile::Open("ro.txt", "r")), 1);
  EXPECT_FALSE(fs::exists(Local("ro.txt")));
}

// The roots are independent: with the package folder gone, lookups in it give null or 0, while
// saving to the local folder goes on working. The first open shows that the file could be found
// before the removal.
TEST_F(OpenFilesTest, FilesOpenedAfterTheGameFolderVanishedFailCleanly) {
  WriteHostFile(Inst("data.txt"), "abc");
  BufferedFile* before = BufferedFile::Open("data.txt", "r");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ReadAll(before), "abc");
  BufferedFile::Close(before);
  fs::remove_all(m_Temp + "/inst");
  // Nothing is found and nothing is read, but the local folder still works.
  EXPECT_EQ(BufferedFile::Open("data.txt", "r"), nullptr);
  EXPECT_EQ(LoadSave_BundleFileExists("data.txt"), 0);
  int size = -1;
  EXPECT_EQ(LoadSave_BundleLoadFile("data.txt", &size), nullptr);
  EXPECT_EQ(LoadSave_SaveFile("kept.txt", "k", 1), 1);
  EXPECT_TRUE(fs::exists(Local("kept.txt")));
}

// --- Requests ----------------------------------------------------------------------

struct Delivery {
  int32_t subtype;
  // The index as the dispatcher got it. The map behind it is usually gone by the time a test
  // looks, which is why the entries are copied.
  int32_t map;
  std::map<std::string, std::string> entries;  // values as text
};
std::vector<Delivery> g_Deliveries;

// The %g format keeps six significant digits: 404 becomes "404", but 1000000 would become "1e+06"
// and no longer match std::to_string. A string value with a null pointer counts as empty.
std::string ValueText(const RValue& v) {
  if (RValue_Kind(&v) == VALUE_STRING) return v.pString != nullptr ? v.pString : "";
  char text[64];
  std::snprintf(text, sizeof text, "%g", v.val);
  return text;
}

// Copies the entries while the event is running, since the stage destroys the map afterwards. An
// index without a map is still recorded, with no entries, so the number of events stays right.
void RecordDispatch(int32_t subtype, int32_t asyncLoad) {
  Delivery d{subtype, asyncLoad, {}};
  if (CDS_Map* map = DS_Map_Get(asyncLoad)) {
    for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key))
      d.entries[ValueText(*key)] = ValueText(map->Find(key)->value);
  }
  g_Deliveries.push_back(d);
}

void Service() { HTTP_ServiceRequests(RecordDispatch); }

// A completion that reports the request's body and status, kind 62.
int32_t TextCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
  // A negative size is taken as 0 before the conversion to size_t, which would otherwise make it
  // huge. One ending zero byte is dropped, as the tests send their bodies with the terminator
  // counted in the size.
  std::string body(reinterpret_cast<const char*>(record->m_pData), size_t(std::max(record->m_DataSize, 0)));
  if (!body.empty() && body.back() == '\0') body.pop_back();
  // Each entry is a key, a number and a string, and a null string means that the number is the
  // value. The null has a pointer type because a bare 0 or NULL could be passed as an integer.
  const char* none = nullptr;
  *map = DS_Map_CreateFromPairs(3, "id", double(record->m_ID), none, "result", 0.0, body.c_str(), "http_status",
                                double(record->m_Status), none);
  return kAsyncEventHTTP;
}

int g_Cleanups = 0;
void CountCleanup(HTTP_REQ_CONTEXT*) { g_Cleanups++; }

// Makes the block passed to HTTP_QueueResult as a body. The tests do not free or use it after that
// call, also when the result is refused. The sizes given with it include the terminator: "gone" is
// 5.
char* HeapText(const char* text) {
  char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  std::strcpy(copy, text);
  return copy;
}

// The list of requests is global. A record left in it would be serviced during a later test and
// add events there, so the end of each test insists on an empty list.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Deliveries.clear();
    g_Cleanups = 0;
  }
  void TearDown() override { EXPECT_EQ(HTTP_ListHead(), nullptr) << "a test left requests listed"; }
};

TEST_F(RequestTest, RecordsTakeConsecutiveIdsAndGoToTheHead) {
  // Asking for the next id does not use it up: the first record made afterwards gets exactly this
  // number.
  const int32_t first = HTTP_NextID();
  // The constructor itself puts the record at the head of the list, so the pointer needs no
  // further registration. The size 4 asks for a receive block, whose bytes are all 0xFF at first.
  HTTP_REQ_CONTEXT* a = new HTTP_REQ_CONTEXT("http://a", 4, TextCompletion, nullptr, nullptr);
  HTTP_REQ_CONTEXT* b = HTTP_Get("http://b", TextCompletion, nullptr, nullptr);  // no host: nothing sent
  EXPECT_EQ(a->m_ID, first);
  EXPECT_EQ(b->m_ID, first + 1);
  EXPECT_EQ(HTTP_ListHead(), b);
  EXPECT_EQ(b->m_pNext, a);
  EXPECT_EQ(a->m_State, kHTTPPending);
  EXPECT_EQ(a->m_Status, 200);
  EXPECT_EQ(a->m_ResponseHeaders.index, -1);
  EXPECT_EQ(a->m_ContentLength, -1);
  EXPECT_STREQ(a->m_pURL, "http://a");
  ASSERT_EQ(a->m_DataSize, 4);
  for (int i = 0; i < 4; i++) EXPECT_EQ(a->m_pData[i], 0xFF);

  // The result replaces the receive block; the newest record is delivered first.
  EXPECT_EQ(HTTP_QueueResult(a->m_ID, 404, HeapText("gone"), 5, 5, nullptr), 1);
  EXPECT_EQ(HTTP_QueueResult(b->m_ID, 200, HeapText("fine"), 5, 5, nullptr), 1);
  Service();
  ASSERT_EQ(g_Deliveries.size(), 2u);
  EXPECT_EQ(g_Deliveries[0].entries["result"], "fine");
  EXPECT_EQ(g_Deliveries[1].entries["result"], "gone");
  EXPECT_EQ(g_Deliveries[1].entries["http_status"], "404");
  EXPECT_EQ(DS_Map_Get(g_Deliveries[0].map), nullptr);  // destroyed after its event
}

// The first stage runs before there is a result and must leave the pending record alone. The
// cleanup is counted to show that it runs once, together with the single delivery.
TEST_F(RequestTest, AResultIsDeliveredOnceInTheStepAfterItArrived) {
  HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT("u", 0, TextCompletion, CountCleanup, nullptr);
  const int32_t id = record->m_ID;
  Service();
  EXPECT_TRUE(g_Deliveries.empty());

  std::thread host([id] { HTTP_QueueResult(id, 200, HeapText("body"), 5, 5, nullptr); });
  host.join();
  // A second result for the same id, and one for an id nobody holds, are refused.
  EXPECT_EQ(HTTP_QueueResult(id, 500, HeapText("again"), 6, 6, nullptr), 0);
  EXPECT_EQ(HTTP_QueueResult(-5, 200, HeapText("nobody"), 7, 7, nullptr), 0);
  Service();
  ASSERT_EQ(g_Deliveries.size(), 1u);
  EXPECT_EQ(g_Deliveries[0].subtype, kAsyncEventHTTP);
  EXPECT_EQ(g_Deliveries[0].entries["result"], "body");
  EXPECT_EQ(g_Cleanups, 1);
  Service();
  EXPECT_EQ(g_Deliveries.size(), 1u);
  // Once delivered, the id is gone.
  EXPECT_EQ(HTTP_QueueResult(id, 200, HeapText("late"), 5, 5, nullptr), 0);
}

// Four threads post results for 200 records while the main thread runs stages. Each record gets a
// second result that must be refused whether the first is still waiting or already delivered, so
// every body must be seen once and each status must be 200.
TEST_F(RequestTest, ResultsFromManyThreadsWhileTheGameSteps) {
  constexpr int kRequests = 200;
  std::vector<int32_t> ids;
  std::vector<int32_t> maps;  // ds_maps are made on the game thread; only posting crosses threads
  for (int i = 0; i < kRequests; i++) {
    ids.push_back((new HTTP_REQ_CONTEXT("u", 0, TextCompletion, CountCleanup, nullptr))->m_ID);
    maps.push_back(DS_Map_CreateFromPairs(0));
  }
  std::atomic<bool> go{false};
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; t++) {
    hosts.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // Thread t takes t, t + 4, t + 8 and so on, 50 records each, so no two threads work on the
      // same id. The body is the index itself, which lets the check find out which record a
      // delivery belongs to.
      for (int i = t; i < kRequests; i += 4) {
        const std::string body = std::to_string(i);
        const int32_t size = int32_t(body.size() + 1);
        HTTP_QueueResult(ids[size_t(i)], 200, HeapText(body.c_str()), size, size, "A: 1\r\n");
        HTTP_QueueResult(ids[size_t(i)], 500, HeapText("twice"), 6, 6, nullptr);
        if (i % 10 == 0) HTTP_QueueMapEvent(maps[size_t(i)], 75);
      }
    });
  }
  go.store(true);
  // The game steps while the results arrive.
  for (int step = 0; step < 50; step++) Service();
  for (std::thread& h : hosts) h.join();
  // The 50 stages may have finished before the last posts. With all threads joined, one more stage
  // delivers whatever is left.
  Service();
  int http = 0, posted = 0;
  std::vector<int> seen(kRequests, 0);
  for (const Delivery& d : g_Deliveries) {
    if (d.subtype == 75) {
      posted++;
      continue;
    }
    http++;
    EXPECT_EQ(d.entries.at("http_status"), "200");
    seen[size_t(std::stoi(d.entries.at("result")))]++;
  }
  EXPECT_EQ(http, kRequests);
  EXPECT_EQ(posted, kRequests / 10);
  for (int i = 0; i < kRequests; i++) EXPECT_EQ(seen[size_t(i)], 1) << i;
  EXPECT_EQ(g_Cleanups, kRequests);
  // The stage destroyed the 20 posted maps, those at 0, 10 and up to 190. The other 180 were never
  // posted and still belong to the test.
  for (int i = 0; i < kRequests; i++) {
    if (i % 10 != 0) DS_Map_Destroy(maps[size_t(i)]);
  }
}

TEST_F(RequestTest, ResultsArrivingDuringTheStageWaitForTheNextOne) {
  static HTTP_REQ_CONTEXT* s_Late;
  s_Late = new HTTP_REQ_CONTEXT("late", 0, TextCompletion, nullptr, nullptr);
  // The first delivery's event completes the other request, as a host thread
  // could at that moment.
  static int32_t s_LateId;
  s_LateId = s_Late->m_ID;
  // A lambda without captures, as it must convert to a plain function pointer; that is why the
  // other record's id is kept in a static. The newer record is delivered first, so the older one
  // is still ahead in the walk when its result arrives, yet it has to wait for the second stage.
  auto completion = [](HTTP_REQ_CONTEXT* record, void* user, int32_t* map) -> int32_t {
    HTTP_QueueResult(s_LateId, 201, HeapText("late"), 5, 5, nullptr);
    return TextCompletion(record, user, map);
  };
  HTTP_REQ_CONTEXT* first = new HTTP_REQ_CONTEXT("first", 0, completion, nullptr, nullptr);
  HTTP_QueueResult(first->m_ID, 200, HeapText("first"), 6, 6, nullptr);
  Service();
  ASSERT_EQ(g_Deliveries.size(), 1u);
  EXPECT_EQ(g_Deliveries[0].entries["result"], "first");
  Service();
  ASSERT_EQ(g_Deliveries.size(), 2u);
  EXPECT_EQ(g_Deliveries[1].entries["result"], "late");
  EXPECT_EQ(g_Deliveries[1].entries["http_status"], "201");
}

// Two of the lines count as headers. "no header here" has no colon and "X:y" has no blank after
// it, so both are left out. "Server: a: b" is split at its first colon, which leaves "a: b" as the
// value.
TEST_F(RequestTest, ResponseHeadersBecomeAMapOfTheLinesWithAColonAndBlank) {
  HTTP_REQ_CONTEXT* record = new HTTP_REQ_CONTEXT("u", 0, nullptr, nullptr, nullptr);
  char text[] = "Content-Type: text/plain\r\nno header here\r\nX:y\n\nServer: a: b";
  HTTP_ParseResponseHeaders(record, text);
  CDS_Map* map = DS_Map_Get(record->m_ResponseHeaders.index);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  RValue key;
  key.flags = 0;
  RValue_SetString(&key, "Server");
  ASSERT_NE(map->Find(&key), nullptr);
  EXPECT_STREQ(map->Find(&key)->value.pString, "a: b");
  RValue_Free(&key);
  HTTP_ParseResponseHeaders(record, nullptr);  // nothing
  // Kept before the stage runs, because the record is deleted there and could not be asked for the
  // index afterwards.
  const int32_t headers = record->m_ResponseHeaders.index;
  record->m_State = kHTTPComplete;
  Service();  // no completion: no event; the record and its header map go
  EXPECT_TRUE(g_Deliveries.empty());
  EXPECT_EQ(DS_Map_Get(headers), nullptr);

  // Through a host result: the headers are copied at once and parsed by the stage.
  record = new HTTP_REQ_CONTEXT("u", 0, TextCompletion, nullptr, nullptr);
  // Neither a size nor the -1 used for a missing map, so a completion that did not run would show.
  int32_t seenHeaders = -2;
  record->m_pUserData = &seenHeaders;
  record->m_pCompletion = [](HTTP_REQ_CONTEXT* r, void* user, int32_t* map) -> int32_t {
    CDS_Map* h = DS_Map_Get(r->m_ResponseHeaders.index);
    *static_cast<int32_t*>(user) = h != nullptr ? h->Size() : -1;
    return TextCompletion(r, user, map);
  };
  std::string transient = "A: 1\r\nB: 2\r\n";
  HTTP_QueueResult(record->m_ID, 200, HeapText(""), 1, 1, transient.c_str());
  // Overwrites the caller's text before the stage parses it. Two headers can only be found if
  // HTTP_QueueResult made its own copy.
  transient.assign(transient.size(), 'x');
  Service();
  EXPECT_EQ(seenHeaders, 2);
}

// The progress record is made last, so it is at the head and reported first. The pending one
// behind it gives no event, hence two stages give two deliveries and two polls, and each progress
// map is destroyed after its event.
TEST_F(RequestTest, ProgressIsReportedEveryStepUntilTheStateChanges) {
  HTTP_REQ_CONTEXT* done = new HTTP_REQ_CONTEXT("d", 0, TextCompletion, nullptr, nullptr);
  HTTP_REQ_CONTEXT* progress = new HTTP_REQ_CONTEXT("http://p", 0, TextCompletion, nullptr, nullptr);
  progress->m_State = kHTTPProgress;
  progress->m_Status = 206;
  progress->m_ContentLength = 1000;
  progress->m_Received = 250;
  static int s_Polls;
  s_Polls = 0;
  progress->m_pPoll = [](HTTP_REQ_CONTEXT*) { s_Polls++; };
  Service();
  Service();
  ASSERT_EQ(g_Deliveries.size(), 2u);
  const Delivery d = g_Deliveries[0];
  EXPECT_EQ(d.subtype, kAsyncEventHTTP);
  EXPECT_EQ(d.entries.at("status"), "1");
  EXPECT_EQ(d.entries.at("url"), "http://p");
  EXPECT_EQ(d.entries.at("contentLength"), "1000");
  EXPECT_EQ(d.entries.at("sizeDownloaded"), "250");
  EXPECT_EQ(d.entries.at("id"), std::to_string(progress->m_ID));
  EXPECT_EQ(d.entries.size(), 5u);
  EXPECT_EQ(DS_Map_Get(d.map), nullptr);
  EXPECT_EQ(s_Polls, 2);

  // An older record completes behind it: after the delivery the walk starts
  // again at the head, so the progress is reported a second time.
  HTTP_QueueResult(done->m_ID, 200, HeapText("ok"), 3, 3, nullptr);
  g_Deliveries.clear();
  Service();
  ASSERT_EQ(g_Deliveries.size(), 3u);
  EXPECT_EQ(g_Deliveries[0].entries.at("status"), "1");
  EXPECT_EQ(g_Deliveries[1].entries.at("result"), "ok");
  EXPECT_EQ(g_Deliveries[2].entries.at("status"), "1");
  EXPECT_EQ(s_Polls, 4);

  // Inactive records are passed over, polls included; once complete it is
  // delivered with its own status.
  progress->m_Active = 0;
  g_Deliveries.clear();
  Service();
  EXPECT_TRUE(g_Deliveries.empty());
  EXPECT_EQ(s_Polls, 4);
  // Once complete, the record is delivered through its completion and leaves the list, which the
  // check in TearDown relies on.
  progress->m_Active = 1;
  progress->m_State = kHTTPComplete;
  Service();
  ASSERT_EQ(g_Deliveries.size(), 1u);
  EXPECT_EQ(g_Deliveries[0].entries.at("http_status"), "206");
}

TEST_F(RequestTest, PostedMapEventsAreDeliveredOnceAndTheirMapsDestroyed) {
  const char* none = nullptr;
  const int32_t map = DS_Map_CreateFromPairs(1, "group", 3.0, none);
  HTTP_QueueMapEvent(map, 72);
  // A posted map travels as a request record of its own, complete from the start and without a
  // URL, so the ordinary stage delivers it.
  EXPECT_EQ(HTTP_ListHead()->m_State, kHTTPComplete);
  EXPECT_EQ(HTTP_ListHead()->m_pURL, nullptr);
  Service();
  ASSERT_EQ(g_Deliveries.size(), 1u);
  EXPECT_EQ(g_Deliveries[0].subtype, 72);
  EXPECT_EQ(g_Deliveries[0].map, map);
  EXPECT_EQ(g_Deliveries[0].entries.at("group"), "3");
  EXPECT_EQ(DS_Map_Get(map), nullptr);
  Service();
  EXPECT_EQ(g_Deliveries.size(), 1u);

  // With a buffer: the buffer is deleted too; a kind below 60 raises nothing.
  static std::vector<int32_t> s_Deleted;
  s_Deleted.clear();
  g_pHTTP_BufferDelete = [](int32_t id, int64_t, bool) { s_Deleted.push_back(id); };
  const int32_t second = DS_Map_CreateFromPairs(0);
  HTTP_QueueMapBufferEvent(second, 9, 5, 72);
  // Buffer -1 stands for no buffer: the event is still raised, but the delete hook is not called,
  // so only 9 is recorded.
  HTTP_QueueMapBufferEvent(DS_Map_CreateFromPairs(0), -1, 0, 72);
  const int32_t quiet = DS_Map_CreateFromPairs(0);
  HTTP_QueueMapEvent(quiet, 12);
  Service();
  // The hook is global and has to be taken out again before later tests run.
  g_pHTTP_BufferDelete = nullptr;
  // One delivery from the first half, as the list was not cleared, and the two buffer events. The
  // kind 12 event adds none, though its map is destroyed as well.
  EXPECT_EQ(g_Deliveries.size(), 3u);
  EXPECT_EQ(s_Deleted, std::vector<int32_t>{9});
  EXPECT_EQ(DS_Map_Get(second), nullptr);
  EXPECT_EQ(DS_Map_Get(quiet), nullptr);
}

// Game code destroys the event's map (and the response-header map) in its
// event and makes maps of its own, which take the freed indices: the stage
// frees only the maps it made, whichever path delivered them.
int32_t g_Remade[2];
// Recording has to come first, since it reads the map destroyed below. One new map is then made
// for each one destroyed, so the freed indices are taken again; -1 marks that there was no header
// map.
void RemakeDispatch(int32_t subtype, int32_t asyncLoad) {
  RecordDispatch(subtype, asyncLoad);
  const auto& entries = g_Deliveries.back().entries;
  const bool headers = entries.count("response_headers") != 0;
  if (headers) DS_Map_Destroy(int32_t(std::atof(entries.at("response_headers").c_str())));
  DS_Map_Destroy(asyncLoad);
  g_Remade[0] = DS_Map_CreateFromPairs(0);
  g_Remade[1] = headers ? DS_Map_CreateFromPairs(0) : -1;
}

TEST_F(RequestTest, MapsGameCodeMadeAtTheEventsIndicesAreKept) {
  struct Path {
    const char* name;
    void (*start)();
  };
  const Path paths[] = {
      {"complete, with response headers",
       [] {
         HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT("u", 0, [](HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
           *map = DS_Map_CreateFromPairs(1, "response_headers", double(record->m_ResponseHeaders.index),
                                         static_cast<const char*>(nullptr));
           return kAsyncEventHTTP;
         }, nullptr, nullptr);
         HTTP_QueueResult(r->m_ID, 200, HeapText("x"), 2, 2, "A: 1\r\n");
       }},
      {"progress",
       [] {
         HTTP_REQ_CONTEXT* r = new HTTP_REQ_CONTEXT("u", 0, TextCompletion, nullptr, nullptr);
         r->m_State = kHTTPProgress;
       }},
      {"posted", [] { HTTP_QueueMapEvent(DS_Map_CreateFromPairs(0), 72); }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    g_Deliveries.clear();
    path.start();
    HTTP_ServiceRequests(RemakeDispatch);
    ASSERT_FALSE(g_Deliveries.empty());
    // Either new map may have got the event's index, as the order in which freed indices are
    // reused does not matter here. Without such a reuse the checks below would prove nothing.
    EXPECT_TRUE(g_Remade[0] == g_Deliveries.back().map || g_Remade[1] == g_Deliveries.back().map)
        << "the freed index is taken again";
    EXPECT_NE(DS_Map_Get(g_Remade[0]), nullptr);
    if (g_Remade[1] >= 0) {
      EXPECT_NE(DS_Map_Get(g_Remade[1]), nullptr);
    }
    // Whatever is still listed goes; then the game's maps go.
    for (HTTP_REQ_CONTEXT* r = HTTP_ListHead(); r != nullptr; r = HTTP_ListHead()) {
      // The progress record is still listed after its event. It is taken off the list before it is
      // deleted, and the loop ends when there is no head left.
      HTTP_Remove(r);
      delete r;
    }
    DS_Map_Destroy(g_Remade[0]);
    if (g_Remade[1] >= 0) DS_Map_Destroy(g_Remade[1]);
  }

  // A posted map that game code destroyed before its event (and whose index
  // it took) is not delivered as the event's map, and is left alone.
  const int32_t posted = DS_Map_CreateFromPairs(0);
  HTTP_QueueMapEvent(posted, 72);
  DS_Map_Destroy(posted);
  const int32_t mine = DS_Map_CreateFromPairs(0);
  // Both maps have the same index, so the index alone cannot tell the stage that the posted map is
  // gone. It must notice the exchange, deliver -1 and keep the new map.
  ASSERT_EQ(mine, posted);
  g_Deliveries.clear();
  Service();
  ASSERT_EQ(g_Deliveries.size(), 1u);
  EXPECT_EQ(g_Deliveries[0].map, -1);
  EXPECT_NE(DS_Map_Get(mine), nullptr);
  DS_Map_Destroy(mine);
}

}  // namespace
