// tessarine-pack: the chunk writers against hand-checked bytes, the project
// format, and the files it writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "Files/Code/VM_Bytecode.h"
#include "GameFile_fixture.h"
#include "Pack_Game.h"

namespace {

using gamefile_test::FindChunk;
using gamefile_test::HandBytes;
using gamefile_test::PushWord;
using gamefile_test::TextAt;
using gamefile_test::WordAt;

}  // namespace

TEST(PackWriter, SmallGameMatchesHandCheckedBytes) {
  const std::vector<uint8_t> expected = gamefile_test::HandGameBytes();
  ASSERT_EQ(expected.size(), 244u);
  const std::vector<uint8_t> bytes = Pack_WriteGame(gamefile_test::HandGame());
  ASSERT_EQ(bytes.size(), expected.size());
  for (size_t i = 0; i < bytes.size(); i++) ASSERT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST(PackWriter, OldLayoutOptionsPutEachSettingInItsWord) {
  PackGame game;
  game.options.newLayout = false;
  game.options.fullScreen = true;
  game.options.newAudio = false;
  game.options.showCursor = true;
  game.options.windowColour = 0x00FF00;
  game.options.graphicsStartup = true;
  game.options.abortOnAllErrors = true;
  game.options.uninitialisedAreErrors = true;
  game.options.constants = {{"K", "V"}};
  const std::vector<uint8_t> bytes = Pack_WriteGame(game);
  const int64_t optn = FindChunk(bytes, "OPTN");
  ASSERT_GT(optn, 0);
  const size_t body = size_t(optn) + 8;
  EXPECT_EQ(WordAt(bytes, body - 4), 144u + 8u);
  const std::pair<int, uint32_t> words[] = {{0, 1},     {8, 0},   {16, 1},  {32, 0x00FF00},
                                            {36, 1},    {128, 1}, {132, 1}, {136, 0}, {140, 1}};
  for (const auto& [at, value] : words) EXPECT_EQ(WordAt(bytes, body + at), value) << at;
  EXPECT_EQ(TextAt(bytes, WordAt(bytes, body + 144)), "K");
  EXPECT_EQ(TextAt(bytes, WordAt(bytes, body + 148)), "V");
}

TEST(PackWriter, ReferencesAreChainedThroughTheOperandWords) {
  PackGame game;
  game.header.config = "";
  PackCodeUnit u;
  u.name = "u";
  u.variables.push_back({0, "score", -1});
  PushWord(u.code, VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1));
  PushWord(u.code, 0xA0000000u);
  u.variables.push_back({8, "score", -1});
  PushWord(u.code, VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1));
  PushWord(u.code, 0xE0000000u);
  u.functions.push_back({16, "f", -1});
  PushWord(u.code, VM_MakeWord(eVM_CALL, eVMT_INT, 0, 0));
  PushWord(u.code, 0);
  game.code = {u};
  const std::vector<uint8_t> b = Pack_WriteGame(game);

  const int64_t found = FindChunk(b, "CODE");
  ASSERT_GT(found, 0);
  const size_t c = size_t(found);
  const size_t entry = c + 16;
  const size_t start = c + 24;
  HandBytes code;
  code.T("CODE").W(40).W(1).W(uint32_t(entry)).W(WordAt(b, entry)).W(24);
  code.W(VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1)).W(0xA0000000u | 8);  // 8 bytes to the next "score"
  code.W(VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1)).W(0xE0000000u);      // the last: distance 0
  code.W(VM_MakeWord(eVM_CALL, eVMT_INT, 0, 0)).W(0);
  code.T("VARI").W(12).W(WordAt(b, c + 48 + 8)).W(2).W(uint32_t(start));
  code.T("FUNC").W(12).W(WordAt(b, c + 68 + 8)).W(1).W(uint32_t(start + 16));
  ASSERT_GE(b.size(), c + code.b.size());
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + c, b.begin() + c + code.b.size()), code.b);
  EXPECT_EQ(TextAt(b, WordAt(b, entry)), "u");
  EXPECT_EQ(TextAt(b, WordAt(b, c + 56)), "score");
  EXPECT_EQ(TextAt(b, WordAt(b, c + 76)), "f");
}

TEST(PackWriter, BadReferencesAndDuplicateStringsAreRefused) {
  PackGame game;
  PackCodeUnit u;
  u.name = "u";
  u.code.assign(8, 0);
  u.variables.push_back({4, "v", -1});  // its operand would lie past the code
  game.code = {u};
  EXPECT_THROW(Pack_WriteGame(game), PackError);
  game.code[0].variables[0].offset = 2;  // not an instruction word
  EXPECT_THROW(Pack_WriteGame(game), PackError);
  game.code.clear();
  game.strings = {"a", "a"};
  EXPECT_THROW(Pack_WriteGame(game), PackError);
}

TEST(PackProject, ReadsEverySectionOfProjectJson) {
  const PackGame game = Pack_ParseProject(R"({
    "name": "demo", "config": "Release", "project_name": "demoProj", "display_name": "Demo",
    "version": 12, "debug": true, "game_id": 9, "last_instance_id": 100010, "last_tile_id": 10000020,
    "window": {"width": 320, "height": 240}, "graphics_flags": 4098, "debugger_port": 7001,
    "room_order": [1, 0], "rooms": [{"name": "rm_0"}, {"name": "rm_1"}],
    "options": {"layout": "old", "full_screen": true, "new_audio": false, "show_cursor": false,
                "graphics_startup": true, "abort_on_all_errors": true,
                "uninitialised_variables_are_errors": true, "flags": 512, "window_colour": 255,
                "constants": {"VersionMajor": "1", "B": "\"two\""}},
    "options_ini": {"WinPhone": {"Debug": "1", "debugIP": "127.0.0.1:6502"}},
    "strings": ["s0", "s1"]
  })",
                                          ".");
  const PackHeader& h = game.header;
  EXPECT_EQ(h.name, "demo");
  EXPECT_EQ(h.config, "Release");
  EXPECT_EQ(h.projectName, "demoProj");
  EXPECT_EQ(h.displayName, "Demo");
  EXPECT_EQ(h.version, 12);
  EXPECT_EQ(h.flags, 0);
  EXPECT_EQ(h.gameId, 9u);
  EXPECT_EQ(h.lastInstanceId, 100010u);
  EXPECT_EQ(h.lastTileId, 10000020u);
  EXPECT_EQ(h.windowWidth, 320u);
  EXPECT_EQ(h.windowHeight, 240u);
  EXPECT_EQ(h.graphicsFlags, 4098u);
  EXPECT_EQ(h.debuggerPort, 7001u);
  EXPECT_EQ(h.roomOrder, (std::vector<uint32_t>{1, 0}));
  const PackOptions& o = game.options;
  EXPECT_FALSE(o.newLayout);
  EXPECT_TRUE(o.fullScreen);
  EXPECT_FALSE(o.newAudio);
  EXPECT_FALSE(o.showCursor);
  EXPECT_TRUE(o.graphicsStartup);
  EXPECT_TRUE(o.abortOnAllErrors);
  EXPECT_TRUE(o.uninitialisedAreErrors);
  EXPECT_EQ(o.extraFlags, 512u);
  EXPECT_EQ(o.windowColour, 255u);
  ASSERT_EQ(o.constants.size(), 2u);
  EXPECT_EQ(o.constants[1], (std::pair<std::string, std::string>{"B", "\"two\""}));
  EXPECT_EQ(game.strings, (std::vector<std::string>{"s0", "s1"}));
  EXPECT_EQ(Pack_WriteIni(game), "[WinPhone]\r\nDebug=1\r\ndebugIP=127.0.0.1:6502\r\n");
}

TEST(PackProject, DefaultsNameTheProjectAfterTheGame) {
  const PackGame game = Pack_ParseProject(R"({"name": "solo"})", ".");
  EXPECT_EQ(game.header.projectName, "solo");
  EXPECT_EQ(game.header.version, 14);
  EXPECT_EQ(game.header.flags, 1);
  EXPECT_TRUE(game.options.newLayout);
  EXPECT_EQ(Pack_WriteIni(game), "");
}

TEST(PackProject, KeepAspectOwnsItsGraphicsFlagAndIsOnUnlessTurnedOff) {
  const std::pair<const char*, uint32_t> cases[] = {
      {R"({})", 0x12},
      {R"({"keep_aspect": false})", 0x2},
      {R"({"graphics_flags": 18, "keep_aspect": false})", 0x2},
      {R"({"graphics_flags": 4098, "keep_aspect": true})", 0x1012},
  };
  for (const auto& [json, flags] : cases) {
    SCOPED_TRACE(json);
    const std::vector<uint8_t> bytes = Pack_WriteGame(Pack_ParseProject(json, "."));
    const int64_t gen8 = FindChunk(bytes, "GEN8");
    ASSERT_GT(gen8, 0);
    EXPECT_EQ(WordAt(bytes, size_t(gen8) + 8 + 68), flags);
  }
}

TEST(PackProject, MistakesAreReportedWithTheirKey) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"nmae": "x"})", "nmae"},
      {R"({"name": 3})", "name"},
      {R"({"version": 0})", "version"},
      {R"({"window": {"width": 10, "depth": 3}})", "depth"},
      {R"({"room_order": [0, -1]})", "room_order"},
      {R"({"options": {"layout": "sideways"}})", "layout"},
      {R"({"options": {"constants": {"A": 1}}})", "A"},
      {R"({"keep_aspect": 1})", "keep_aspect"},
      {R"({"options_ini": {"WinPhone": {"Debug": 1}}})", "Debug"},
      {R"({"code": [{"name": "u", "asm": "missing.asm"}]})", "missing.asm"},
      {R"({"name" "x"})", "project.json"},
      {R"([1, 2])", "project.json"},
  };
  for (const auto& [json, mention] : cases) {
    SCOPED_TRACE(json);
    try {
      Pack_ParseProject(json, "/nonexistent-project");
      ADD_FAILURE() << "accepted";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(mention), std::string::npos) << e.what();
    }
  }
}

TEST(PackRun, WritesTheGameAndItsOptionsIntoADirectoryOrBesideAFile) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("h5_pack_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "proj");
  std::ofstream(root / "proj" / "project.json")
      << R"({"name": "p", "options_ini": {"WinPhone": {"Trace": "0"}}})";
  std::string error;
  ASSERT_TRUE(Pack_Run((root / "proj").string(), (root / "out").string(), error)) << error;
  EXPECT_TRUE(fs::exists(root / "out" / "game.win"));
  EXPECT_TRUE(fs::exists(root / "out" / "options.ini"));
  ASSERT_TRUE(Pack_Run((root / "proj").string(), (root / "other" / "x.win").string(), error)) << error;
  EXPECT_TRUE(fs::exists(root / "other" / "x.win"));
  EXPECT_TRUE(fs::exists(root / "other" / "options.ini"));

  // The summary counts the resources and gives the game file's size; the
  // progress hears every step in order.
  std::ofstream(root / "proj" / "project.json") << R"({"name": "p", "objects": [{"name": "a"}, {"name": "b"}],
      "rooms": [{"name": "r", "width": 10, "height": 10}]})";
  static std::vector<std::string> s_Steps;
  s_Steps.clear();
  PackSummary summary;
  ASSERT_TRUE(Pack_Run((root / "proj").string(), (root / "bare").string(), error, false, &summary,
                       [](const char* step) { s_Steps.push_back(step); }))
      << error;
  EXPECT_EQ(summary.resources, 3u);
  EXPECT_EQ(summary.gamePath, (root / "bare" / "game.win").string());
  EXPECT_EQ(summary.gameBytes, fs::file_size(root / "bare" / "game.win"));
  EXPECT_EQ(s_Steps, (std::vector<std::string>{"reading the project", "writing the game file",
                                               "writing the debug information", "writing the sound and shader files"}));
  EXPECT_TRUE(fs::exists(root / "bare" / "game.win"));
  EXPECT_FALSE(fs::exists(root / "bare" / "options.ini"));

  // A name read but never set is warned of, and the game is still written.
  std::ofstream(root / "proj" / "create.code") << "x = 1;\ny = helth;";
  std::ofstream(root / "proj" / "project.json")
      << R"({"name": "p", "objects": [{"name": "a", "events": [{"event": "create", "code": "create.code"}]}]})";
  ASSERT_TRUE(Pack_Run((root / "proj").string(), (root / "warned").string(), error, false, &summary)) << error;
  EXPECT_EQ(summary.warnings, (std::vector<std::string>{"create.code:2:5: warning: helth is read but never set"}));
  EXPECT_TRUE(fs::exists(root / "warned" / "game.win"));

  EXPECT_FALSE(Pack_Run((root / "absent").string(), (root / "x").string(), error));
  EXPECT_NE(error.find("project.json"), std::string::npos);
  fs::remove_all(root);
}

// A name read but never set that is one edit from a room's name is warned of
// with the room it likely means; a strict pack (the option, or "strict" in
// project.json) fails on it instead, naming the file, line and column, and
// writes nothing.
TEST(PackRun, StrictPacksFailOnAMisspeltResourceName) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("h5_strict_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "proj");
  std::ofstream(root / "proj" / "create.code") << "if (hp_left < 1)\n  room_goto(rm_plya);";
  const std::string world = R"("objects": [{"name": "obj_a", "events": [{"event": "create", "code": "create.code"}]}],
      "rooms": [{"name": "rm_play", "instances": [{"x": 0, "y": 0, "object": "obj_a"}]}])";
  std::ofstream(root / "proj" / "project.json") << "{\"name\": \"p\", " << world << "}";
  const std::string said = "create.code:2:13: warning: rm_plya is read but never set; did you mean rm_play?";
  std::string error;
  PackSummary summary;
  ASSERT_TRUE(Pack_Run((root / "proj").string(), (root / "loose").string(), error, false, &summary)) << error;
  EXPECT_EQ(summary.warnings, (std::vector<std::string>{
                                  "create.code:1:5: warning: hp_left is read but never set", said}));

  const std::string failed = "create.code:2:13: error: rm_plya is read but never set; did you mean rm_play?";
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "strict").string(), error, false, nullptr, nullptr, true));
  EXPECT_EQ(error, "create.code:1:5: error: hp_left is read but never set\n" + failed);
  EXPECT_FALSE(fs::exists(root / "strict" / "game.win"));

  std::ofstream(root / "proj" / "project.json") << "{\"name\": \"p\", \"strict\": true, " << world << "}";
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "strict").string(), error));
  EXPECT_NE(error.find(failed), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(root / "strict" / "game.win"));
  // "strict": false leaves the option of the command line standing.
  std::ofstream(root / "proj" / "project.json") << "{\"name\": \"p\", \"strict\": false, " << world << "}";
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "strict").string(), error, false, nullptr, nullptr, true));
  std::ofstream(root / "proj" / "project.json") << "{\"name\": \"p\", \"strict\": 1, " << world << "}";
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "strict").string(), error));
  EXPECT_NE(error.find("strict"), std::string::npos) << error;
  fs::remove_all(root);
}

// A constant's value is code that must be exactly one expression folding to
// one value: the runner reads a bare word meant as a text, no value, blanks
// or a comment as 0, and of two values ("3 4", "1, 2") the first. Each fails
// the pack in both code forms, with or without code units, in one line that
// names the constant and the place of its value in project.json; the line
// shows the text in quotes when it holds none. Values that fold (numbers,
// sums, builtin constants, resources, an earlier constant, a quoted text, an
// expression with a comment after it) pack.
TEST(PackRun, ConstantsWhoseValueIsNoConstantExpressionAreRefused) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("h5_constants_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "proj");
  std::ofstream(root / "proj" / "create.code") << "x = GREETING;";
  const std::string code = R"("objects": [{"name": "obj_a", "events": [{"event": "create", "code": "create.code"}]}])";
  const std::string bare = R"("objects": [{"name": "obj_a"}])";
  const struct {
    const char* constants;
    const char* refused;  // the constant named, or null when it packs
    const char* value;    // its value text
    const char* why;      // what the line says of it
  } cases[] = {
      {R"({"GREETING": "beta"})", "GREETING", "beta", "is not a constant expression"},
      {R"({"LEVELS": "3", "GREETING": "hello world"})", "GREETING", "hello world", "is not a constant expression"},
      {R"j({"GREETING": "random(3)"})j", "GREETING", "random(3)", "is not a constant expression"},
      {R"({"GREETING": ""})", "GREETING", "", "is empty"},
      {R"({"GREETING": "  "})", "GREETING", "  ", "holds no expression"},
      {R"({"GREETING": "// a note"})", "GREETING", "// a note", "holds no expression"},
      {R"({"GREETING": "/* a note */"})", "GREETING", "/* a note */", "holds no expression"},
      {R"({"LEVELS": "3 4"})", "LEVELS", "3 4", "is more than one expression"},
      {R"({"LEVELS": "1, 2"})", "LEVELS", "1, 2", "is more than one expression"},
      {R"({"LEVELS": "3;"})", "LEVELS", "3;", "is more than one expression"},
      {R"j({"LEVELS": "(1 + 2) * 3)"})j", "LEVELS", "(1 + 2) * 3)", "is more than one expression"},
      {R"({"GREETING": "3 \"a\""})", "GREETING", "3 \"a\"", "is more than one expression"},
      {R"j({"LEVELS": "(3"})j", "LEVELS", "(3", "does not compile: at position 3: Symbol ) expected."},
      {R"({"GREETING": "2000000000 * \"ab\""})", "GREETING", "2000000000 * \"ab\"",
       "does not compile: at position 15: The text would be longer than 2147483646 characters."},
      {R"j({"GREETING": "\"beta\"", "A": "2 * 8", "B": "c_red", "C": "obj_a", "D": "A + 1", "E": "3 // three",
          "F": " (1 + 2) * 3 "})j",
       nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    for (const std::string& world : {code, bare}) {
      for (const bool codeText : {false, true}) {
        SCOPED_TRACE(std::string(c.constants) + (world == code ? " with code" : " without code") +
                     (codeText ? " as text" : " as bytecode"));
        const std::string json =
            R"({"name": "p", "options": {"constants": )" + std::string(c.constants) + "}, " + world + "}";
        std::ofstream(root / "proj" / "project.json") << json;
        std::string error;
        fs::remove_all(root / "out");
        const bool packed = Pack_Run((root / "proj").string(), (root / "out").string(), error, codeText);
        if (c.refused == nullptr) {
          EXPECT_TRUE(packed) << error;
          continue;
        }
        EXPECT_FALSE(packed);
        EXPECT_FALSE(fs::exists(root / "out" / "game.win"));
        // At the value's opening quote, on the file's one line; a value
        // without quotes is shown as the text it may have been meant as.
        const std::string key = std::string("\"") + c.refused + "\": ";
        const std::string value = c.value;
        std::string expected = "project.json:1:" + std::to_string(json.find(key) + key.size() + 1) +
                               ": options: constant \"" + c.refused + "\": its value " +
                               (value.empty() ? "" : value + " ") + c.why + " (code that folds to one value)";
        if (value.find('"') == std::string::npos)
          expected += "; a text is written in quotes inside the JSON string, as \"" + std::string(c.refused) +
                      "\": \"\\\"" + value + "\\\"\"";
        EXPECT_EQ(error, expected);
      }
    }
  }
  // A value that is no string, and a name the runner refuses (at its key).
  const std::pair<const char*, const char*> misplaced[] = {
      {R"({"name": "p", "options": {"constants": {"LEVELS": 3}}})",
       "project.json:1:51: options: constant \"LEVELS\" must be a string"},
      {R"({"name": "p", "options": {"constants": {"A": "1", "2B": "1"}}})",
       "project.json:1:51: options: constant name \"2B\" is not valid"},
  };
  for (const auto& [json, expected] : misplaced) {
    std::ofstream(root / "proj" / "project.json") << json;
    std::string error;
    EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "out").string(), error));
    EXPECT_EQ(error, expected);
  }
  fs::remove_all(root);
}

// A call with the wrong number of arguments names the builtin and the count
// it takes; "var x = 1" says how to write it; an unclosed block is reported
// at its last line and names the line of its "{"; a folded text too long is
// refused for its length.
TEST(PackRun, CompileErrorsSayInWordsWhatIsWrong) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("h5_words_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "proj");
  std::ofstream(root / "proj" / "project.json")
      << R"({"name": "p", "objects": [{"name": "obj_a", "events": [{"event": "draw", "code": "draw.code"}]}]})";
  const struct {
    const char* code;
    const char* error;
  } cases[] = {
      {"draw_text(10, 10);",
       "draw.code: tql_Object_obj_a_Draw_0: Error in code at line 1:\n   draw_text(10, 10);\n\nat position 17: "
       "Wrong number of arguments to function or script.\ndraw_text takes 3 arguments, got 2"},
      {"var points = 0;",
       "draw.code: tql_Object_obj_a_Draw_0: Error in code at line 1:\n   var points = 0;\n\nat position 12: "
       "Unexpected symbol in expression.\na `var` line only names variables: write `var x; x = 1;`"},
      {"if (x > 0) {\n  draw_text(0, 0, \"hi\");\n\n",
       "draw.code: tql_Object_obj_a_Draw_0: Error in code at line 2:\n     draw_text(0, 0, \"hi\");\n\nat position 24: "
       "Symbol  } expected.\nthe { on line 1 is never closed"},
      // A folded repetition past the longest text is refused for its length,
      // not for its kinds.
      {"s = 2000000000 * \"ab\";",
       "draw.code: tql_Object_obj_a_Draw_0: Error in code at line 1:\n   s = 2000000000 * \"ab\";\n\nat position 19: "
       "The text would be longer than 2147483646 characters."},
  };
  for (const auto& c : cases) {
    std::ofstream(root / "proj" / "draw.code") << c.code;
    std::string error;
    EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "out").string(), error)) << c.code;
    EXPECT_EQ(error, c.error) << c.code;
  }
  fs::remove_all(root);
}

// A mistake in project.json is named by its line and column and the resource
// that holds it, with the likely name for a misspelt one; values the runner
// cannot play are refused at pack time.
TEST(PackProject, MistakesNameTheirPlaceAndTheLikelyName) {
  const std::string objects = R"("objects": [
    {"name": "obj_enemy"},
    {"name": "obj_player",
     "events": [)";
  const std::string rooms = R"("rooms": [{"name": "rm_one"}])";
  const struct {
    std::string json;
    const char* message;
  } cases[] = {
      {"{\n  \"sprites\": [], " + objects + "{\"event\": \"colision\", \"subtype\": \"obj_enemy\"}]}]}",
       "project.json:5:27: object obj_player: unknown event \"colision\"; did you mean collision?"},
      {"{" + objects + "{\"event\": \"collision\", \"subtype\": \"obj_enemi\"}]}]}",
       "project.json:4:51: object obj_player: object \"obj_enemi\" does not exist; did you mean obj_enemy?"},
      {"{" + objects + "{\"event\": \"alarm\", \"subtype\": -3}]}]}",
       "project.json:4:47: object obj_player: \"subtype\" must not be negative"},
      {"{" + objects + "], \"sprit\": 1}]}",
       "project.json:4:20: object obj_player: unknown key \"sprit\"; did you mean sprite?"},
      {"{\"objects\": [{\"name\": \"obj_a\", \"sprite\": \"spr_enemi\"}]}",
       "project.json:1:42: object obj_a: sprite \"spr_enemi\" does not exist"},
      {"{\"rooms\": [{\"name\": \"rm_a\"},\n {\"name\": \"rm_b\", \"instances\": [{\"object\": \"obj_playr\"}]}],\n"
       " \"objects\": [{\"name\": \"obj_player\"}]}",
       "project.json:2:44: room rm_b: object \"obj_playr\" does not exist; did you mean obj_player?"},
      {"{" + rooms + ", \"room_order\": [0,\n 5]}",
       "project.json:2:2: \"room_order\" names room 5, which does not exist (1 room)"},
      {R"({"rooms": [{"name": "rm_slow", "speed": 0}]})",
       "project.json:1:41: room rm_slow: \"speed\" must be at least 1 (steps a second)"},
      {R"({"rooms": [{"name": "rm_back", "speed": -1}]})",
       "project.json:1:41: room rm_back: \"speed\" must be at least 1 (steps a second)"},
      {R"({"options": {"layout_version": 3}})",
       "project.json:1:32: options: \"layout_version\" must be 2, the only one the runner reads"},
      {R"({"version": 300})", "project.json:1:13: \"version\" is out of range"},
      {R"({"nmae": "x"})", "project.json:1:2: unknown key \"nmae\"; did you mean name?"},
      {R"({"sprites": [{"name": "spr_a", "frames": ["a.png"]}]})",
       "project.json:1:43: sprite spr_a: cannot read /nonexistent-project/a.png"},
      {"{\"name\": \"p\",\n \"texture_page_size\": 100}",
       "project.json:2:23: \"texture_page_size\" must be a power of two from 64 to 4096"},
      // project.json is plain JSON: a key named twice, comments, trailing
      // commas, single quotes and numbers JSON does not write are mistakes,
      // named where they stand.
      {"{\"name\": \"p\",\n \"name\": \"q\"}", "project.json:2:2: duplicate key \"name\""},
      {"{\"objects\": [{\"name\": \"obj_a\"},\n {\"name\": \"obj_b\", \"sprite\": \"s\", \"sprite\": \"t\"}]}",
       "project.json:2:35: duplicate key \"sprite\""},
      {"{\"name\": \"p\" // the game\n}", "project.json:1:14: object value separator ',' expected"},
      {"{\"name\": \"p\" /* the game */}", "project.json:1:14: object value separator ',' expected"},
      {"{\"name\": \"p\",\n}", "project.json:2:1: unexpected character"},
      {"{\"rooms\": [{\"name\": \"rm_a\"},]}", "project.json:1:29: unexpected character"},
      {"{\"name\": 'p'}", "project.json:1:10: unexpected character"},
      {"{'name': \"p\"}", "project.json:1:2: a key is written in double quotes"},
      {"{\"name\": \"p\", \"window\": {\"width\": NaN}}", "project.json:1:35: NaN is no JSON value"},
      {"{\"name\": \"p\", \"game_id\": 1.}", "project.json:1:26: 1. is no JSON value"},
      // A raw control character inside a string, and a byte that is not
      // UTF-8, anywhere in the text.
      {"{\"name\": \"a\tb\"}", "project.json:1:12: control character U+0009 inside a string; write it as \\t"},
      {"{\"objects\": [{\"name\": \"o\",\n \"e\x01\": 1}]}",
       "project.json:2:4: control character U+0001 inside a string; write it as \\u0001"},
      {"{\"name\": \"caf\xE9\"}", "project.json:1:14: byte 0xE9 is not UTF-8 (project.json is UTF-8 text)"},
      {"{\"name\": \"ok \xC3\xA9\",\n \"config\": \"\xC0\xAF\"}",
       "project.json:2:13: byte 0xC0 is not UTF-8 (project.json is UTF-8 text)"},
      {"{\"name\": \"\xED\xA0\x80\"}", "project.json:1:11: byte 0xED is not UTF-8 (project.json is UTF-8 text)"},
      // Every index or name of a resource names one that exists, and every
      // event subtype one the runner raises.
      {"{" + objects + "]}],\n \"rooms\": [{\"name\": \"rm_a\", \"instances\": [{\"object\": 99}]}]}",
       "project.json:5:54: room rm_a: object 99 does not exist"},
      {"{" + objects + "]}],\n \"rooms\": [{\"name\": \"rm_a\", \"instances\": [{\"object\": -7}]}]}",
       "project.json:5:54: room rm_a: object -7 does not exist"},
      {"{\"objects\": [null], \"rooms\": [{\"name\": \"rm_a\", \"instances\": [{}]}]}",
       "project.json:1:62: room rm_a: object 0 does not exist"},
      {"{" + objects + "{\"event\": \"collision\", \"subtype\": 99}]}]}",
       "project.json:4:51: object obj_player: object 99 does not exist"},
      {"{" + objects + "{\"event\": \"collision\"}]},\n {\"name\": \"obj_c\", \"parent\": 7}]}",
       "project.json:5:30: object obj_c: parent object 7 does not exist"},
      {"{" + objects + "]}],\n \"rooms\": [{\"name\": \"rm_a\", \"views\": [{\"object\": 5}]}]}",
       "project.json:5:50: room rm_a: object 5 does not exist"},
      {"{" + objects + "]}],\n \"rooms\": [{\"name\": \"rm_a\", \"views\": [{\"object\": \"obj_enemi\"}]}]}",
       "project.json:5:50: room rm_a: object \"obj_enemi\" does not exist; did you mean obj_enemy?"},
      {"{" + objects + "{\"event\": \"create\", \"subtype\": 1}]}]}",
       "project.json:4:48: object obj_player: a create event has no subtype 1 (only 0)"},
      {"{" + objects + "{\"event\": \"destroy\", \"subtype\": 2}]}]}",
       "project.json:4:49: object obj_player: a destroy event has no subtype 2 (only 0)"},
      {"{" + objects + "{\"event\": \"alarm\", \"subtype\": 12}]}]}",
       "project.json:4:47: object obj_player: an alarm event has no subtype 12 (alarms 0 to 11)"},
      {"{" + objects + "{\"event\": \"step\", \"subtype\": 3}]}]}",
       "project.json:4:46: object obj_player: a step event has no subtype 3 (0 step, 1 begin, 2 end)"},
      {"{" + objects + "{\"event\": \"keypress\", \"subtype\": 129}]}]}",
       "project.json:4:50: object obj_player: a keypress event has no subtype 129 (key codes 0 to 128)"},
      {"{" + objects + "{\"event\": \"mouse\", \"subtype\": 14}]}]}",
       "project.json:4:47: object obj_player: a mouse event has no subtype 14 (0 to 19, 21 to 28, 31 to 34, 36 to "
       "43, 50 to 58, 60, 61)"},
      {"{" + objects + "{\"event\": \"other\", \"subtype\": 65}]}]}",
       "project.json:4:47: object obj_player: an other event has no subtype 65 (0 to 25, 30, 40 to 47, 50 to 58, 60 "
       "to 64, 66 to 75)"},
      {"{" + objects + "{\"event\": 8, \"subtype\": 1}]}]}",
       "project.json:4:41: object obj_player: a draw event has no subtype 1 (0 draw, 64 GUI, 72 to 77 begin, end, "
       "GUI begin, GUI end, pre and post)"},
      {"{" + objects + "{\"event\": 11}]}]}", "project.json:4:27: object obj_player: \"event\" is out of range"},
      // A parent chain that comes back to its start is named at the
      // "parent" of its first object, by name or by index.
      {"{\"objects\": [{\"name\": \"obj_bank\"},\n {\"name\": \"obj_coin\", \"parent\": \"obj_coin\"}]}",
       "project.json:2:33: object obj_coin: the parent chain loops: obj_coin -> obj_coin"},
      {"{\"objects\": [{\"name\": \"obj_a\", \"parent\": 1},\n {\"name\": \"obj_b\", \"parent\": \"obj_a\"}]}",
       "project.json:1:42: object obj_a: the parent chain loops: obj_a -> obj_b -> obj_a"},
      {"{\"objects\": [{\"name\": \"obj_a\", \"parent\": 1},\n {\"name\": \"obj_b\", \"parent\": 2},\n"
       " {\"name\": \"obj_c\", \"parent\": 1}]}",
       "project.json:2:30: object obj_b: the parent chain loops: obj_b -> obj_c -> obj_b"},
      // A NUL would end the text where it stands, and half a surrogate pair
      // has no UTF-8 form: each is named at its escape, in a value or a key.
      {R"({"name": "Co\u0000in"})", "project.json:1:13: \\u0000 inside a string; a text of the game ends at a NUL "
                                   "character"},
      {"{\"objects\": [{\"name\": \"o\",\n \"\\u0000\": 1}]}",
       "project.json:2:3: \\u0000 inside a string; a text of the game ends at a NUL character"},
      {R"({"name": "a\ud800"})", "project.json:1:12: \\ud800 is half a surrogate pair; write a character above "
                                 "U+FFFF as its pair (\\ud83d\\ude00) or as UTF-8"},
      {R"({"name": "\uD83D\u0041"})", "project.json:1:11: \\uD83D is half a surrogate pair; write a character above "
                                     "U+FFFF as its pair (\\ud83d\\ude00) or as UTF-8"},
      {R"({"name": "\\\udc00"})", "project.json:1:13: \\udc00 is half a surrogate pair; write a character above "
                                  "U+FFFF as its pair (\\ud83d\\ude00) or as UTF-8"},
      // A number JSON writes with a fraction or an exponent is an integer
      // only when its value is one.
      {R"({"game_id": 1.5})", "project.json:1:13: \"game_id\" must be an integer"},
      {R"({"game_id": 1e10})", "project.json:1:13: \"game_id\" is out of range"},
      // A name names one resource of any kind: code reaches resources by
      // name.
      {"{" + objects + "]},\n {\"name\": \"obj_enemy\"}]}",
       "project.json:5:11: object obj_enemy: the name is taken by object 0; code names a resource by its name, so "
       "each needs a name of its own"},
      {"{\"rooms\": [{\"name\": \"hero\"}],\n \"objects\": [null, {\"name\": \"hero\"}]}",
       "project.json:1:21: room hero: the name is taken by object 1; code names a resource by its name, so each "
       "needs a name of its own"},
      {"{\"scripts\": [{\"name\": \"tl_walk\"}], \"timelines\": [{\"name\": \"tl_walk\"}]}",
       "project.json:1:23: script tl_walk: the name is taken by timeline 0; code names a resource by its name, so "
       "each needs a name of its own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      Pack_ParseProject(c.json, "/nonexistent-project");
      ADD_FAILURE() << "accepted";
    } catch (const PackError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A number is an integer when its value is one, however JSON writes it; a
// character above U+FFFF written as its surrogate pair, and an escaped
// backslash before "u0000", are text like any other.
TEST(PackProject, IntegersInAnyNumberFormAndEscapesThatAreText) {
  const PackGame game = Pack_ParseProject(
      R"({"game_id": 1e2, "version": 1.2e1, "name": "\ud83d\ude00 \\u0000",
          "window": {"width": 6.4E2, "height": 480.0}})",
      ".");
  EXPECT_EQ(game.header.gameId, 100u);
  EXPECT_EQ(game.header.version, 12);
  EXPECT_EQ(game.header.windowWidth, 640u);
  EXPECT_EQ(game.header.windowHeight, 480u);
  EXPECT_EQ(game.header.name, "\xF0\x9F\x98\x80 \\u0000");
}

// Every subtype of every event kind that a pass of the game step raises, or
// that the event names (reached by event_perform), packs; each other one is
// refused. Mouse: the local and global buttons, 12 and 13 (a button pressed
// and released anywhere), enter and leave, the joysticks, the wheel. Other:
// the room's and views' edges, the run's events, the user events, and the
// asynchronous ones the asynchronous stage raises (64 included, 65 not).
// Keys: the codes the event lists hold. Draw: draw, GUI, begin and end.
TEST(PackProject, EverySubtypeTheStepRaisesPacks) {
  const auto range = [](std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> out;
    for (const auto& [lo, hi] : spans)
      for (int k = lo; k <= hi; k++) out.insert(k);
    return out;
  };
  const std::set<int> keys = range({{0, 128}});
  const struct {
    const char* kind;
    std::set<int> packs;
  } kinds[] = {
      {"create", range({{0, 0}})},
      {"destroy", range({{0, 0}})},
      {"alarm", range({{0, 11}})},
      {"step", range({{0, 2}})},
      {"keyboard", keys},
      {"mouse", range({{0, 13}, {16, 19}, {21, 28}, {31, 34}, {36, 43}, {50, 58}, {60, 61}})},
      {"other", range({{0, 25}, {30, 30}, {40, 47}, {50, 58}, {60, 64}, {66, 75}})},
      {"draw", range({{0, 0}, {64, 64}, {72, 77}})},
      {"keypress", keys},
      {"keyrelease", keys},
  };
  for (const auto& kind : kinds) {
    std::set<int> packed;
    for (int subtype = 0; subtype < 300; subtype++) {
      const std::string json = std::string(R"({"objects": [{"name": "o", "events": [{"event": ")") + kind.kind +
                               R"(", "subtype": )" + std::to_string(subtype) + "}]}]}";
      try {
        Pack_ParseProject(json, ".");
        packed.insert(subtype);
      } catch (const PackError&) {
      }
    }
    EXPECT_EQ(packed, kind.packs) << kind.kind;
  }
}

// A sound of a group needs the groups named; its place is the group's value.
// A byte-order mark before the text is no fault.
TEST(PackRun, SoundGroupsNeedAudioGroupsAndAByteOrderMarkIsSkipped) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("r51_where_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "proj");
  fs::copy_file(fs::path(TESS_SOURCE_DIR) / "tests/host/misspelt/jump.wav", root / "proj" / "jump.wav");
  std::ofstream(root / "proj" / "project.json")
      << "{\"name\": \"p\",\n \"sounds\": [{\"name\": \"snd_jump\", \"file\": \"jump.wav\", \"group\": 1}]}";
  std::string error;
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "out").string(), error));
  EXPECT_EQ(error, "project.json:2:63: sound snd_jump: group 1 needs \"audio_groups\" naming the groups");
  std::ofstream(root / "proj" / "project.json") << "\xEF\xBB\xBF{\"name\": \"p\",\n \"bad\": 1}";
  EXPECT_FALSE(Pack_Run((root / "proj").string(), (root / "out").string(), error));
  EXPECT_EQ(error, "project.json:2:2: unknown key \"bad\"");
  std::ofstream(root / "proj" / "project.json") << "\xEF\xBB\xBF{\"name\": \"p\"}";
  EXPECT_TRUE(Pack_Run((root / "proj").string(), (root / "out").string(), error)) << error;
  fs::remove_all(root);
}
