#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/LoadSave.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

std::string FlushText(IniFile& ini) {
  char* text = ini.Flush();
  std::string s = text;
  MemoryManager::Free(text);
  return s;
}

// A package root and a local folder in a temporary folder; console output is
// captured.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folders.Make("/tmp/tess_ini_XXXXXX");
    m_root = m_Folders.temp;
    LoadSave_SetWorkingDirectory(nullptr);
    console_capture::CaptureConsoleTexts();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
    LoadSave_SetWorkingDirectory(nullptr);
    m_Folders.Remove();
  }
  void WriteFile(const std::string& relative, const std::string& content) {
    std::ofstream(m_root + "/" + relative, std::ios::binary) << content;
  }
  HostFolders m_Folders;
  std::string m_root;
};

TEST_F(IniFileTest, QuotedValueCommentAndReversedFlush) {
  IniFile ini;
  ini.OpenFromString("[a]\r\nx=1\r\ny = \"two words\"  ;c\r\n");
  EXPECT_STREQ(ini.ReadString("a", "x", "?"), "1");
  EXPECT_STREQ(ini.ReadString("a", "y", "?"), "two words");
  EXPECT_EQ(ini.ReadInt("a", "x", 7), 1);
  EXPECT_EQ(ini.ReadInt("a", "missing", 7), 7);
  EXPECT_STREQ(ini.ReadString("b", "x", "dflt"), "dflt");
  const std::string flushed = FlushText(ini);
  EXPECT_EQ(flushed, "[a]\r\ny=\"two words\"\r\nx=\"1\"\r\n");
  EXPECT_EQ(ini.TextLength(), int(flushed.size()));
}

TEST_F(IniFileTest, ValuesAndKeysByTheLineRules) {
  struct Case {
    const char* text;
    const char* key;
    const char* want;  // null: the key does not exist
  };
  const Case cases[] = {
      {"[s]\nk='a#b' rest\n", "k", "a#b"},       // single quotes keep '#'
      {"[s]\nk=a#b\n", "k", "a"},                // unquoted value ends at '#'
      {"[s]\nk=a;b\n", "k", "a"},                // and at ';'
      {"[s]\nk=  a b \t\n", "k", "a b"},         // blanks around are cut
      {"[s]\nk=\" a \t\"\n", "k", " a"},         // inside quotes only the end
      {"[s]\nk=\"open\nz=1\n", "k", "open"},     // a quote ends at the line end
      {"[s]\nk=\nz=1\n", "k", nullptr},          // no value on the key's line
      {"[s]\nk=\nz=1\n", "z", "1"},              // ...and the next line is read
      {"[s]\nk=;note\nz=2\n", "k", nullptr},     // a comment is no value
      {"[s]\nk \t=v\n", "k", "v"},               // blanks before '=' are cut
      {"[s]\n# c\n; d\nk=v", "k", "v"},          // comments, value at the end
      {"[s]\nk=", "k", ""},                      // empty value at the end
      {"[s]\nk", "k", nullptr},                  // no '=' at all
      {"[s]\nk=1\nk=2\n", "k", "2"},             // later duplicate wins
      {"junk\n[s]\nk=v\n", "k", "v"},            // text before '[' ignored
      {"\xEF\xBB\xBF[s]\r\nk=v\r\n", "k", "v"},  // byte-order mark skipped
  };
  for (const Case& c : cases) {
    IniFile ini;
    ini.OpenFromString(c.text);
    const char* got = ini.ReadString("s", c.key, nullptr);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.text;
    } else {
      ASSERT_NE(got, nullptr) << c.text;
      EXPECT_STREQ(got, c.want) << c.text;
    }
  }
}

TEST_F(IniFileTest, LaterSectionOfTheSameNameWinsAndUnclosedBracketEndsParse) {
  IniFile ini;
  ini.OpenFromString("[s]\nk=first\n[t]\nq=1\n[s]\nk=second\n[broken\nz=9\n");
  EXPECT_STREQ(ini.ReadString("s", "k", nullptr), "second");
  EXPECT_STREQ(ini.ReadString("t", "q", nullptr), "1");
  EXPECT_EQ(ini.FindKey("broken", "z"), nullptr);
  EXPECT_EQ(ini.FindSection("S"), nullptr);  // names are case-sensitive
}

TEST_F(IniFileTest, WriteDeleteAndEmptySectionStillFlushed) {
  IniFile ini;
  ini.OpenFromString("[a]\nx=1\n");
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_EQ(ini.WriteString(nullptr, "k", "v"), 0);
  EXPECT_EQ(ini.WriteString("a", "y", "q\"uote"), 1);
  EXPECT_EQ(ini.WriteString("b", "z", nullptr), 1);
  EXPECT_TRUE(ini.IsDirty());
  EXPECT_STREQ(ini.ReadString("b", "z", "?"), "");
  EXPECT_EQ(ini.DeleteKey("a", "nope"), 0);
  EXPECT_EQ(ini.DeleteKey("b", "z"), 1);
  EXPECT_EQ(ini.DeleteSection("nope"), 0);
  EXPECT_EQ(FlushText(ini), "[b]\r\n[a]\r\ny=\"q\"uote\"\r\nx=\"1\"\r\n");
  EXPECT_EQ(ini.DeleteSection("a"), 1);
  EXPECT_EQ(FlushText(ini), "[b]\r\n");
}

TEST_F(IniFileTest, FileReadLocalFirstAndSystemCommandFlushWritesLocalFolder) {
  WriteFile("inst/game.ini", "[p]\r\nk=package\r\n");
  {
    IniFile ini("game.ini", true);
    EXPECT_STREQ(ini.ReadString("p", "k", nullptr), "package");
    // The log names the file and its size, never its contents.
    for (const std::string& line : g_Console) EXPECT_EQ(line.find("package"), std::string::npos) << line;
    EXPECT_EQ(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"), 1);
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_EQ(ReadHostFile(m_root + "/local/game.ini"), "[p]\r\nk=\"package\"\r\n");
    EXPECT_FALSE(ini.IsDirty());
  }
  WriteFile("local/game.ini", "[p]\r\nk=local\r\n");
  IniFile again("game.ini", false);
  EXPECT_STREQ(again.ReadString("p", "k", nullptr), "local");

  IniFile missing("none.ini", false);
  EXPECT_EQ(missing.Sections(), nullptr);
  EXPECT_EQ(missing.ReadInt("p", "k", 5), 5);
}

TEST_F(IniFileTest, ValuesWithQuotesSurviveASaveAndALoad) {
  const char* values[] = {
      "say \"hi\"", "\"", "\"\"", "a\"b", "it's", "'", "mixed \" and ' ;#[x]", "end\"", "\"start", "",
  };
  {
    IniFile ini("quotes.ini", false);
    int n = 0;
    for (const char* value : values) ini.WriteString("s", ("k" + std::to_string(n++)).c_str(), value);
    MemoryManager::Free(ini.Flush());
    EXPECT_FALSE(ini.IsDirty());
  }
  IniFile again("quotes.ini", false);
  int n = 0;
  for (const char* value : values) {
    const std::string key = "k" + std::to_string(n++);
    const char* got = again.ReadString("s", key.c_str(), nullptr);
    ASSERT_NE(got, nullptr) << value;
    EXPECT_STREQ(got, value);
  }
  // A file written by hand still ends a quoted value at its closing quote.
  IniFile hand;
  hand.OpenFromString("[s]\nk=\"v\"  \nj='w'\n");
  EXPECT_STREQ(hand.ReadString("s", "k", nullptr), "v");
  EXPECT_STREQ(hand.ReadString("s", "j", nullptr), "w");
}

TEST_F(IniFileTest, FailedSaveIsReportedAndStaysDirty) {
  if (geteuid() == 0) {
    // root writes through permission bits: make the target a folder instead.
    fs::create_directories(m_root + "/local/blocked.ini");
  } else {
    fs::permissions(m_root + "/local", fs::perms::owner_read | fs::perms::owner_exec);
  }
  IniFile ini("blocked.ini", false);
  ini.WriteString("s", "k", "v");
  g_Console.clear();
  MemoryManager::Free(ini.Flush());
  EXPECT_TRUE(ini.IsDirty());
  int reported = 0;
  for (const std::string& line : g_Console)
    reported += line.rfind("Unable to save file " + m_root + "/local/blocked.ini: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(reported, 1);
}

}  // namespace
