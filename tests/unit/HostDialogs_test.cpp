// The game's asynchronous dialogs between the runner's dialog queue and the
// host: the host is handed one dialog at a time, the oldest; the headless host
// answers the n-th dialog it was handed with the n-th answer line, through
// the component's request-result entry points; the asynchronous stage turns
// each answer into the dialog event's map and hands the next dialog over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../host/HostDialogs.cpp"
#include "../../host/HostHttp.cpp"
#include "../../host/HostServices.cpp"
#include "../../host/HostStore.cpp"
#include "Files/Code/Code_RValue.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/IO/InputQuery.h"
#include "Files/Support/DS/DS_Map.h"
#include "MemoryCheck_fixture.h"
#include "Scallenwick/Direct3DBackground.h"
#include "Files/Host/HostInterface.h"

namespace {

using tessarine::DialogAnswer;
using tessarine::HostDialogs;

// What the dialog events saw: one line per event, its map's keys and values.
std::vector<std::string> g_Events;

std::string MapValue(CDS_Map* map, const char* key) {
  RValue k{};
  RValue_SetString(&k, key);
  const DS_MapEntry* entry = map->Find(&k);
  RValue_Free(&k);
  if (entry == nullptr) return "<none>";
  if (RValue_Kind(&entry->value) == VALUE_STRING) return std::string("\"") + entry->value.pString + "\"";
  char text[32];
  std::snprintf(text, sizeof text, "%g", RValue_AsReal(&entry->value));
  return text;
}

void RecordEvent(int32_t kind, int32_t asyncLoad) {
  CDS_Map* map = DS_Map_Get(asyncLoad);
  std::string line = std::to_string(kind);
  for (const char* key : {"id", "status", "result", "value", "username", "password"}) {
    const std::string value = MapValue(map, key);
    if (value != "<none>") line += std::string(" ") + key + "=" + value;
  }
  g_Events.push_back(line);
}

class HostDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map pool's slots stay for the run: made before the mark.
    DS_Map_Destroy(DS_Map_CreateFromPairs(0));
    m_mark = MemoryManager::Mark();
    m_local = std::filesystem::temp_directory_path() / ("tess_dialogs_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_local);
    m_host = new tessarine::HostServices(nullptr, m_local.string());
    m_background = Scallenwick::Direct3DBackground::CreateInstance(1);
    Host_SetInterface(m_host);
    g_Events.clear();
  }
  void TearDown() override {
    InputQuery_Free();
    Host_SetInterface(nullptr);
    m_background->Close();
    m_background->Release();
    m_host->Http().Stop();
    delete m_host;
    std::filesystem::remove_all(m_local);
    EXPECT_EQ(memory_check::BlocksLeftSince(m_mark), "");
  }
  // One game step's asynchronous stage.
  void Stage() { HTTP_ServiceRequests(RecordEvent); }
  std::string ServicesLog() const {
    std::ifstream in(m_local / "tessarine_services.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  MemoryMark m_mark{};
  std::filesystem::path m_local;
  tessarine::HostServices* m_host = nullptr;
  Scallenwick::Direct3DBackground* m_background = nullptr;
};

TEST(HostDialogAnswers, LinesAreAStatusAndTheRestOfTheLine) {
  struct Case {
    const char* line;
    bool ok;
    int32_t status;
    const char* text;
  } const cases[] = {
      {"1 12abc", true, 1, "12abc"},  {"0", true, 0, ""},         {"-3 two  words ", true, -3, "two  words "},
      {"2 Bob\tpw", true, 2, "Bob\tpw"}, {"", false, 0, ""},        {"x 1", false, 0, ""},
      {"1x", false, 0, ""},           {"99999999999 a", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DialogAnswer answer;
    ASSERT_EQ(HostDialogs::ParseAnswer(c.line, &answer), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.text, c.text);
  }
}

TEST_F(HostDialogsTest, TheNthDialogHandedOverGetsTheNthLine) {
  m_host->Dialogs().SetAnswers({{1, "12abc"}, {7, "x9"}, {2, "Bob\tsecret"}});
  const int32_t first = InputQuery_InputAsync("cap", "prompt", "default");
  const int32_t second = InputQuery_QuestionAsync("cap", "sure?");
  const int32_t login = InputQuery_LoginAsync("user", "offered");
  const int32_t message = InputQuery_ShowMessageAsync("cap", "hello");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(message, first + 3);
  // Only the oldest is on screen.
  EXPECT_EQ(m_host->Dialogs().Asked(), 1);
  EXPECT_EQ(InputQuery_Pending(), 4);

  // Each answer goes back through the entry points; its event runs at the
  // next stage, and only then is the next dialog handed over.
  for (int step = 0; step < 4; step++) {
    m_host->Dialogs().Deliver(m_background);
    Stage();
    EXPECT_EQ(m_host->Dialogs().Asked(), std::min(step + 2, 4));
  }
  Stage();
  const std::string id = "id=";
  EXPECT_EQ(g_Events, (std::vector<std::string>{
                          "63 " + id + std::to_string(first) + " status=1 result=\"12abc\" value=12",
                          "63 " + id + std::to_string(second) + " status=7 result=\"x9\" value=0",
                          // The login's status is the answer's, as the others' are.
                          "63 " + id + std::to_string(login) + " status=2 username=\"Bob\" password=\"secret\"",
                          // No line left: status 0 and no text.
                          "63 " + id + std::to_string(message) + " status=0",
                      }));
  EXPECT_EQ(InputQuery_Pending(), 0);
  // The offered password is logged as its length only.
  const std::string log = ServicesLog();
  EXPECT_NE(log.find("GetLoginAsync"), std::string::npos);
  EXPECT_EQ(log.find("offered"), std::string::npos);
  EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(HostDialogsTest, ALoginAnswerWithoutTabOrNameIsSplitWithinTheText) {
  m_host->Dialogs().SetAnswers({{0, "alone"}, {0, "\tonly password"}});
  const int32_t a = InputQuery_LoginAsync("u", "p");
  m_host->Dialogs().Deliver(m_background);
  Stage();
  const int32_t b = InputQuery_LoginAsync("u", "p");
  m_host->Dialogs().Deliver(m_background);
  Stage();
  EXPECT_EQ(g_Events, (std::vector<std::string>{
                          "63 id=" + std::to_string(a) + " status=0 username=\"alone\" password=\"\"",
                          "63 id=" + std::to_string(b) + " status=0 username=\"\" password=\"only password\"",
                      }));
}

TEST_F(HostDialogsTest, ALoginCountBeyondTheTextKeepsToTheText) {
  for (const int32_t count : {-5, 3, 99}) {
    SCOPED_TRACE(count);
    g_Events.clear();
    const int32_t id = InputQuery_LoginAsync("u", "p");
    ASSERT_EQ(m_background->OnHttpData(id, count, "abc"), Scallenwick::S_OK);
    Stage();
    ASSERT_EQ(g_Events.size(), 1u);
    const std::string name = count < 0 ? "" : "abc";
    const std::string password = count < 0 ? "abc" : "";
    EXPECT_EQ(g_Events[0], "63 id=" + std::to_string(id) + " status=" + std::to_string(name.size() + 1) +
                               " username=\"" + name + "\" password=\"" + password + "\"");
  }
}

// A person at a window: what was put up and how often one was taken away;
// the answer comes when the test says so.
class FakePresenter : public tessarine::DialogPresenter {
 public:
  bool canShow = true;
  bool ready = false;
  DialogAnswer answer;
  std::vector<std::string> shown;
  int closed = 0;
  bool Show(const tessarine::DialogRequest& request) override {
    shown.push_back(request.text);
    return canShow;
  }
  bool Answered(DialogAnswer* given) override {
    if (!ready) return false;
    ready = false;
    *given = answer;
    return true;
  }
  void Close() override { closed++; }
};

// While a dialog is up the host's loop and the game's steps go on; the answer
// reaches the game at the first stage after the person gave it.
TEST_F(HostDialogsTest, APresenterHoldsNoTurnOfTheLoopAndItsAnswerArrivesLater) {
  FakePresenter person;
  m_host->Dialogs().SetPresenter(&person);
  const int32_t first = InputQuery_InputAsync("cap", "name?", "d");
  const int32_t second = InputQuery_ShowMessageAsync("cap", "hello");
  for (int turn = 0; turn < 3; turn++) {
    m_host->Dialogs().Deliver(m_background);
    Stage();
  }
  EXPECT_EQ(person.shown, (std::vector<std::string>{"name?"}));
  EXPECT_TRUE(g_Events.empty());
  person.answer = {1, "Ann"};
  person.ready = true;
  m_host->Dialogs().Deliver(m_background);
  EXPECT_TRUE(g_Events.empty());
  Stage();
  EXPECT_EQ(g_Events, (std::vector<std::string>{"63 id=" + std::to_string(first) + " status=1 result=\"Ann\" value=0"}));
  // The next is put up at the next turn; one that cannot be shown counts as
  // dismissed.
  person.canShow = false;
  m_host->Dialogs().Deliver(m_background);
  Stage();
  EXPECT_EQ(person.shown, (std::vector<std::string>{"name?", "hello"}));
  EXPECT_EQ(g_Events.back(), "63 id=" + std::to_string(second) + " status=0");
  // A dialog up when the game ends is taken away, unanswered.
  person.canShow = true;
  InputQuery_QuestionAsync("cap", "sure?");
  m_host->Dialogs().Deliver(m_background);
  EXPECT_EQ(person.closed, 0);
  m_host->Dialogs().EndGame();
  EXPECT_EQ(person.closed, 1);
  m_host->Dialogs().Deliver(m_background);
  EXPECT_EQ(person.shown.size(), 3u);
  m_host->Dialogs().SetPresenter(nullptr);
}

// The game ends between the host's answer and the next stage: the dialog and
// its queued answer are both given back (the fixture checks the memory).
TEST_F(HostDialogsTest, AnAnswerNotYetDeliveredIsFreedWithItsDialog) {
  m_host->Dialogs().SetAnswers({{1, "late"}});
  InputQuery_InputAsync("cap", "prompt", "default");
  InputQuery_ShowMessageAsync("cap", "never shown");
  m_host->Dialogs().Deliver(m_background);
  EXPECT_EQ(InputQuery_Pending(), 2);
}

}  // namespace
