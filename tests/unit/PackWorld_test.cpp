// tessarine-pack and the game world: the scripts, timelines, objects and rooms
// of project.json, the code text they name compiled into CODE, and the TMLN,
// OBJT and ROOM records against hand-checked words.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "GameFile_fixture.h"
#include "Pack_Game.h"
#include "Pack_SCPT.h"

namespace fs = std::filesystem;

namespace {

using gamefile_test::ChunkBody;
using gamefile_test::TextAt;
using gamefile_test::WordAt;

// A project folder of its own with the files given.
class PackWorldTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run side by side out of each other's
  // folders. The folder is emptied first, in case an earlier run with the same id left files in
  // it.
  void SetUp() override {
    m_Dir = fs::temp_directory_path() /
            ("h17_world_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
  }
  void TearDown() override { fs::remove_all(m_Dir); }

  // Binary mode keeps the line ends as given. The stream closes on return, so the text is on disk
  // before a parse reads it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(m_Dir / name, std::ios::binary);
    out << text;
  }
  // File names in the JSON are looked up in this test's folder, so a test writes its files before
  // it parses.
  PackGame Parse(const std::string& json) { return Pack_ParseProject(json, m_Dir.string()); }
  // Gives an empty string when the project parses without error. No expected message is found in
  // that, so a mistake that goes unnoticed fails its case.
  std::string ParseError(const std::string& json) {
    try {
      Parse(json);
    } catch (const PackError& e) {
      return e.what();
    }
    return "";
  }

  fs::path m_Dir;
};

}  // namespace

TEST_F(PackWorldTest, WorldSectionsAreReadAndNamesResolved) {
  // These bodies are compiled during the parse. Two of them use names from the project below:
  // moment.code calls scr_id, and cc.code names obj_kid.
  Write("create.code", "x = 1;");
  Write("hit.code", "instance_destroy();");
  Write("script.code", "return argument0;");
  Write("moment.code", "y = scr_id(2);");
  Write("room.code", "show_debug_message(room_first);");
  Write("cc.code", "z = obj_kid;");
  // One image serves as the frame of four sprites, enough for "s3" to resolve to index 3 and for
  // mask 1 to exist.
  std::filesystem::copy_file(std::string(TESS_SOURCE_DIR) + "/tests/games/display_window/images/red.png",
                             m_Dir / "red.png");
  const PackGame game = Parse(R"({
    "name": "world",
    "sprites": [{"name": "s0", "frames": ["red.png"]}, {"name": "s1", "frames": ["red.png"]},
                {"name": "s2", "frames": ["red.png"]}, {"name": "s3", "frames": ["red.png"]}],
    "scripts": [null, {"name": "scr_id", "code": "script.code"}],
    "timelines": [{"name": "tl", "moments": [{"time": 0}, {"time": 3, "code": "moment.code"}]}, null],
    "objects": [
      {"name": "obj_base", "depth": 4, "solid": true,
       "events": [{"event": "create", "code": "create.code"},
                  {"event": "collision", "subtype": 2, "code": "hit.code"}]},
      null,
      {"name": "obj_kid", "parent": "obj_base", "persistent": true, "visible": false, "sprite": "s3", "mask": 1,
       "events": [{"event": "collision", "subtype": "obj_base", "code": "hit.code"},
                  {"event": 7, "subtype": 4}]}
    ],
    "rooms": [
      {"name": "rm_a", "code": "room.code", "speed": 60, "instances": [
        {"x": 5, "y": 6, "object": "obj_kid", "code": "cc.code"},
        {"object": 0, "id": 100200}]},
      null,
      {"name": "rm_b", "tiles": [{"depth": 2}, {"id": 10000500}]}
    ]
  })");
  // A null entry keeps its slot, so later entries keep their index: scr_id is script 1 and obj_kid
  // is object 2.
  ASSERT_EQ(game.scripts.size(), 2u);
  EXPECT_TRUE(game.scripts[0].name.empty());
  ASSERT_EQ(game.objects.size(), 3u);
  EXPECT_FALSE(game.objects[1].present);
  const PackObject& kid = game.objects[2];
  // References may be given as a name or as an index: the parent "obj_base" becomes 0 and the
  // sprite "s3" becomes 3, while the mask was given as 1.
  EXPECT_EQ(kid.parent, 0);
  EXPECT_EQ(kid.sprite, 3);
  EXPECT_EQ(kid.mask, 1);
  EXPECT_TRUE(kid.persistent);
  EXPECT_FALSE(kid.visible);
  ASSERT_EQ(kid.events.size(), 2u);
  // Event kinds work both ways too: "collision" is read as 4, and the 7 is taken as it is. The
  // subtype "obj_base" becomes that object's index, 0.
  EXPECT_EQ(kid.events[0].kind, 4);
  EXPECT_EQ(kid.events[0].subtype, 0);
  EXPECT_EQ(kid.events[1].kind, 7);
  // -1 marks an event or moment without code, which adds no unit to CODE.
  EXPECT_EQ(kid.events[1].codeIndex, -1);
  EXPECT_EQ(game.timelines[0].moments[0].codeIndex, -1);
  EXPECT_FALSE(game.timelines[1].present);

  // Every code file became a unit of CODE under its name.
  std::vector<std::string> units;
  // Units come in the order scripts, timelines, objects, rooms, with a room's own code ahead of
  // its instances' code. hit.code is named by two events and gives two units. The moment is named
  // by its time, 3, and the placed instance by its position in the room, 0.
  for (const PackCodeUnit& unit : game.code) units.push_back(unit.name);
  // A collision given by the other object's index is named by that object.
  EXPECT_EQ(units, (std::vector<std::string>{"tql_Script_scr_id", "tql_Timeline_tl_moment_3",
                                             "tql_Object_obj_base_Create_0", "tql_Object_obj_base_Collision_obj_kid",
                                             "tql_Object_obj_kid_Collision_obj_base", "tql_Room_rm_a_Create",
                                             "tql_RoomCC_rm_a_0_Create"}));
  // These indices point into the list above, so a change in the order of compiling shifts them
  // together with the names.
  EXPECT_EQ(game.scripts[1].codeIndex, 0);
  EXPECT_EQ(game.timelines[0].moments[1].codeIndex, 1);
  EXPECT_EQ(game.objects[0].events[0].codeIndex, 2);
  EXPECT_EQ(game.objects[0].events[1].codeIndex, 3);
  EXPECT_EQ(kid.events[0].codeIndex, 4);
  EXPECT_EQ(game.rooms[0].codeIndex, 5);
  EXPECT_EQ(game.rooms[0].instances[0].codeIndex, 6);

  // Placed instances and tiles without ids follow the highest id in use; the
  // room order defaults to every room in index order.
  EXPECT_EQ(game.rooms[0].instances[0].object, 2);
  // This instance comes first but has no id. The second one claims 100200, so the ids in the whole
  // project must be gathered before 100201 can be handed out.
  EXPECT_EQ(game.rooms[0].instances[0].id, 100201);
  EXPECT_EQ(game.rooms[0].instances[1].id, 100200);
  EXPECT_EQ(game.header.lastInstanceId, 100201u);
  // The same rule for tiles: the highest id given is 10000500, so the tile without one gets
  // 10000501.
  EXPECT_EQ(game.rooms[2].tiles[0].id, 10000501);
  EXPECT_EQ(game.header.lastTileId, 10000501u);
  // The null entry at index 1 is left out of the order, but room 2 is not renumbered.
  EXPECT_EQ(game.header.roomOrder, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(game.rooms[0].speed, 60);
  EXPECT_FALSE(game.rooms[1].present);

  // The file holds every chunk and loads its names back.
  const std::vector<uint8_t> bytes = Pack_WriteGame(game);
  // ChunkBody gives 0 for a tag that is not in the file.
  for (const char* tag : {"SCPT", "TMLN", "OBJT", "ROOM", "CODE"}) EXPECT_NE(ChunkBody(bytes, tag), 0u) << tag;
}

TEST_F(PackWorldTest, MistakesAreReportedWithTheirPlace) {
  // The error stands on the second line, so the message must carry the code file's own line number
  // and not a place in project.json.
  Write("bad.code", "x = 1;\ny = ;\n");
  Write("good.code", "x = 1;");
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"objects": [{"name": "o", "colour": 3}]})", "project.json:1:28: object o: unknown key \"colour\""},
      {R"({"objects": [{"name": "o", "parent": "p"}]})", "parent object \"p\" does not exist"},
      {R"({"objects": [{"name": "o", "events": [{"event": "tick"}]}]})", "project.json:1:49: object o: unknown event \"tick\""},
      {R"({"objects": [{"name": "o", "events": [{"event": "step", "subtype": "o"}]}]})",
       "project.json:1:68: object o: only collision events name an object as subtype"},
      {R"({"rooms": [{"name": "r", "instances": [{"object": "nobody"}]}]})", "object \"nobody\" does not exist"},
      {R"({"objects": [{"name": "o", "sprite": "nosuch"}]})", "sprite \"nosuch\" does not exist"},
      {R"({"objects": [{"name": "o", "mask": 3}]})", "project.json:1:36: object o: sprite 3 does not exist"},
      {R"({"rooms": [{"name": "r", "tiles": [{"background": 0}]}]})", "project.json:1:51: room r: background 0 does not exist"},
      {R"({"timelines": [{"name": "t", "moments": [{"time": 2}, {"time": 2}]}]})",
       "timeline t: moment times must rise"},
      {R"({"scripts": [{"code": "good.code"}]})", "scripts: an entry needs \"name\""},
      {R"({"objects": [{"name": "o", "events": [{"event": "create", "code": "missing.code"}]}]})", "cannot read "},
      {R"({"objects": [{"name": "o", "events": [{"event": "create", "code": ["good.code", 3]}]}]})",
       "events: \"code\" lists .code files"},
      {R"({"scripts": [{"name": "s", "code": ["good.code"]}]})", "\"code\" has the wrong type"},
      {R"({"objects": [{"name": "o", "events": [{"event": "create", "code": "bad.code"}]}]})",
       "bad.code: tql_Object_o_Create_0: Error in code at line 2:\n   y = ;\n"},
      {"{\"objects\": [\n  {\"name\": \"o\",, }]}", "project.json:2:16: quoted object property name expected"},
  };
  // The message is searched for anywhere in the error, so text before or after it does not matter.
  for (const auto& c : cases) {
    const std::string error = ParseError(c.json);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\ngave: " << error;
  }
}

TEST_F(PackWorldTest, RecordsMatchHandCheckedWords) {
  // The game is filled in directly, without JSON, so the words below depend on the writer and on
  // the defaults of the structures, not on the parser.
  PackGame game;
  // Two empty units make the code indices 0 and 1 valid for the records that follow.
  game.code.resize(2);
  game.code[0].name = "u0";
  game.code[1].name = "u1";
  PackObject& obj = game.objects.emplace_back();
  obj.name = "o";
  obj.depth = 3;
  // Kind 2, subtype 5, code unit 1. The three differ, so a swapped field shows up in the checks.
  obj.events.push_back(PackEvent{2, 5, 1});
  PackRoom& room = game.rooms.emplace_back();
  room.name = "r";
  room.codeIndex = 0;
  room.viewsEnabled = true;
  room.clearDisplay = false;
  PackRoomInstance inst;
  inst.x = 7;
  inst.id = 100009;
  room.instances.push_back(inst);
  PackTimeline& timeline = game.timelines.emplace_back();
  timeline.name = "t";
  timeline.moments.push_back(PackMoment{4, 1});
  const std::vector<uint8_t> b = Pack_WriteGame(game);

  // A list chunk is a count followed by file offsets, one for each record. The record starts with
  // the offset of its name.
  const size_t objt = ChunkBody(b, "OBJT");
  EXPECT_EQ(WordAt(b, objt), 1u);
  const size_t record = WordAt(b, objt + 4);
  EXPECT_EQ(TextAt(b, WordAt(b, record)), "o");
  // Twenty words from byte 4 on, just after the name. Fields left unset show their defaults:
  // 0xFFFFFFFF is -1, meaning no sprite, parent or mask, and the floats 0x3F000000, 0x3DCCCCCD and
  // 0x3E4CCCCD are 0.5, 0.1 and 0.2. The 3 is the depth set above.
  const uint32_t expected[] = {0xFFFFFFFFu, 1, 0, 3, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,  // sprite .. mask
                               0, 0, 1, 0x3F000000u, 0x3DCCCCCDu, 0, 0x3DCCCCCDu, 0x3DCCCCCDu, 0,
                               0x3E4CCCCDu, 1, 0, 12};  // physics words, then the kind count
  for (size_t w = 0; w < sizeof expected / sizeof expected[0]; w++)
    EXPECT_EQ(WordAt(b, record + 4 + 4 * w), expected[w]) << "word " << w + 1;
  // The name and the twenty words take 4 + 80 = 84 bytes; one list offset per event kind follows,
  // so kind 2 is at 84 + 8 = 92.
  const size_t alarms = WordAt(b, record + 84 + 4 * 2);
  EXPECT_EQ(WordAt(b, alarms), 1u);
  const size_t event = WordAt(b, alarms + 4);
  EXPECT_EQ(WordAt(b, event), 5u);      // subtype
  EXPECT_EQ(WordAt(b, event + 4), 1u);  // one action
  // The event's third word leads to its action, and the action's byte 32 is the code unit, here 1.
  EXPECT_EQ(WordAt(b, WordAt(b, event + 8) + 32), 1u);  // its code unit
  // A kind without events still has a list, with a count of 0, so its offset can be followed like
  // the others.
  EXPECT_EQ(WordAt(b, WordAt(b, record + 84) ), 0u);    // no create events

  const size_t roomRecord = WordAt(b, ChunkBody(b, "ROOM") + 4);
  EXPECT_EQ(TextAt(b, WordAt(b, roomRecord)), "r");
  EXPECT_EQ(WordAt(b, roomRecord + 4), 0u);  // no caption
  // The room sets no size, speed or colour, so 640, 480, 30 and 0xC0C0C0 are what it gets by
  // default. The 0 before the last word, at byte 32, is the code index.
  const uint32_t roomWords[] = {640, 480, 30, 0, 0xC0C0C0, 1, 0, 5};
  for (size_t w = 0; w < 8; w++) EXPECT_EQ(WordAt(b, roomRecord + 8 + 4 * w), roomWords[w]) << "word " << w + 2;
  const size_t instances = WordAt(b, roomRecord + 48);
  EXPECT_EQ(WordAt(b, instances), 1u);
  const size_t placed = WordAt(b, instances + 4);
  // x, then at word 3 the id 100009. The 0xFFFFFFFF at word 4, byte 16, is the creation code, -1
  // for none, and 0x3F800000 is 1.0 for both scales.
  const uint32_t instanceWords[] = {7, 0, 0, 100009, 0xFFFFFFFFu, 0x3F800000u, 0x3F800000u, 0xFFFFFFFFu, 0};
  for (size_t w = 0; w < 9; w++) EXPECT_EQ(WordAt(b, placed + 4 * w), instanceWords[w]) << "word " << w;

  const size_t tl = WordAt(b, ChunkBody(b, "TMLN") + 4);
  EXPECT_EQ(TextAt(b, WordAt(b, tl)), "t");
  EXPECT_EQ(WordAt(b, tl + 4), 1u);
  EXPECT_EQ(WordAt(b, tl + 8), 4u);
  // Read from the inside out: the timeline's byte 12 leads to the moment's action list, the list's
  // second word to the action, and its byte 32 holds code unit 1.
  EXPECT_EQ(WordAt(b, WordAt(b, WordAt(b, tl + 12) + 4) + 32), 1u);

  // A code index beyond CODE is refused.
  game.objects[0].events[0].codeIndex = 2;
  // Units 0 and 1 exist, so 2 is the first index out of range. Nothing else changed since the
  // write that succeeded above.
  EXPECT_THROW(Pack_WriteGame(game), PackError);
}

TEST_F(PackWorldTest, CodeTextStandsWhereTheLoaderReadsTextOffsets) {
  Write("script.code", "return \"s\";");
  Write("moment.code", "m = 1;");
  Write("create.code", "x = ;");  // not compiled by the packer: the runner reports it when it loads
  Write("room.code", "r = 1;");
  Write("cc.code", "c = 1;");
  Write("unit.asm", "exit.i");
  // The opening brace is left out so that the last check can put a "code" list in front of the
  // same sections.
  const std::string world = R"(
    "scripts": [{"name": "scr", "code": "script.code"}],
    "timelines": [{"name": "tl", "moments": [{"time": 2, "code": "moment.code"}]}],
    "objects": [{"name": "o", "events": [{"event": "create", "code": "create.code"}, {"event": "step"}]}],
    "rooms": [{"name": "r", "code": "room.code", "instances": [{"object": "o", "code": "cc.code"}, {"object": "o"}]}]
  })";
  // The third argument asks for code as text: files are read and kept in the units, not compiled.
  const PackGame game = Pack_ParseProject("{" + world, m_Dir.string(), true);
  ASSERT_TRUE(game.codeText);
  // Script, moment, create event, room and first instance give five units. The step event and the
  // second instance have no code and add none, so the create event is unit 2.
  ASSERT_EQ(game.code.size(), 5u);
  EXPECT_EQ(game.code[2].name, "tql_Object_o_Create_0");
  EXPECT_EQ(game.code[2].text, "x = ;");
  EXPECT_TRUE(game.code[2].code.empty());
  const std::vector<uint8_t> b = Pack_WriteGame(game);
  // With no bytecode in the game, the chunks that would hold it and its references are not written
  // at all.
  for (const char* tag : {"CODE", "VARI", "FUNC"}) EXPECT_EQ(ChunkBody(b, tag), 0u) << tag;

  // A script record is the offset of its name followed by the offset of its text.
  const size_t script = WordAt(b, ChunkBody(b, "SCPT") + 4);
  EXPECT_EQ(TextAt(b, WordAt(b, script + 4)), "return \"s\";");
  // An action record: word 8 (the CODE index) stays 0, word 15 holds the text.
  const auto action = [&b](size_t list) { return WordAt(b, list + 4); };
  const size_t tl = WordAt(b, ChunkBody(b, "TMLN") + 4);
  // The moment's list is a count and then action offsets, so the helper skips the count. Byte 32
  // is word 8 and byte 60 is word 15.
  EXPECT_EQ(WordAt(b, action(WordAt(b, tl + 12)) + 32), 0u);
  EXPECT_EQ(TextAt(b, WordAt(b, action(WordAt(b, tl + 12)) + 60)), "m = 1;");
  const size_t obj = WordAt(b, ChunkBody(b, "OBJT") + 4);
  const size_t create = WordAt(b, WordAt(b, obj + 84) + 4);
  // An object's event has its subtype ahead of the same kind of list, hence create + 4 where a
  // moment's list is passed directly.
  EXPECT_EQ(TextAt(b, WordAt(b, action(create + 4) + 60)), "x = ;");
  // Step events are kind 3, the fourth list offset after byte 84.
  const size_t step = WordAt(b, WordAt(b, obj + 84 + 4 * 3) + 4);
  EXPECT_EQ(WordAt(b, action(step + 4) + 60), 0u);  // an event without code
  const size_t room = WordAt(b, ChunkBody(b, "ROOM") + 4);
  // The same word that holds a CODE index in a bytecode file; here it is the offset of the text.
  EXPECT_EQ(TextAt(b, WordAt(b, room + 32)), "r = 1;");
  const size_t instances = WordAt(b, room + 48);
  EXPECT_EQ(TextAt(b, WordAt(b, WordAt(b, instances + 4) + 16)), "c = 1;");
  // No code is 0 in this form, as an offset, where the bytecode form writes -1 in the same word.
  EXPECT_EQ(WordAt(b, WordAt(b, instances + 8) + 16), 0u);  // no creation code

  // Bytecode assembly has no text to write.
  EXPECT_THROW(Pack_ParseProject(R"({"code": [{"name": "u", "asm": "unit.asm"}],)" + world, m_Dir.string(), true),
               PackError);
}
