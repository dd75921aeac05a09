// Reads a project folder: project.json (json-c) and the files it names, into
// a PackGame. Every key is checked, so a misspelt key is an error rather than
// a silently missing setting. The format is described in README.md.
#include <json-c/json.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "Files/Code/Code_Function.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Step/Run_Step.h"
#include "Files/Startup/Runner_Main.h"
#include "Pack_Compile.h"
#include "Pack_Game.h"
#include "Pack_Json.h"
#include "Pack_SCPT.h"

namespace {

// Returns the file's bytes unchanged as a string. When the file was named by a value in
// project.json, that value is passed as namedBy and attached to the error, so that
// Pack_ParseProject can report the place in the JSON; without it the original error goes on as it
// is.
std::string ReadText(const std::filesystem::path& path, json_object* namedBy = nullptr) {
  try {
    const std::vector<uint8_t> bytes = Pack_ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  } catch (const PackError& e) {
    if (namedBy == nullptr) throw;
    throw PackError(e.what(), namedBy);
  }
}

// Compares the object's own keys with the known ones and stops at the first stranger. The object
// and key travel with the error so it can be located later, and the known names are offered for a
// spelling hint. A key newly read elsewhere in this code must also be added to the set passed
// here, or projects using it are refused.
void CheckKeys(json_object* obj, const char* where, const std::set<std::string>& known) {
  json_object_object_foreach(obj, key, value) {
    (void)value;
    if (known.count(key) == 0)
      throw PackError(std::string(where) + ": unknown key \"" + key + "\"" +
                          PackJson_DidYouMean(key, std::vector<std::string>(known.begin(), known.end())),
                      obj, key);
  }
}

// When the lookup gives nothing, out is left alone, so callers set the default first and then call
// this. GetBool and GetInt work the same way.
void GetString(json_object* obj, const char* key, std::string& out, const char* where) {
  if (json_object* v = PackJson_Member(obj, key, json_type_string, where)) out = json_object_get_string(v);
}

void GetBool(json_object* obj, const char* key, bool& out, const char* where) {
  if (json_object* v = PackJson_Member(obj, key, json_type_boolean, where)) out = json_object_get_boolean(v);
}

// Both a missing key and a JSON null leave out untouched. The cast to T is unchecked, so lo and hi
// must lie within T's range: a uint32_t field is read with 0 to UINT32_MAX.
template <typename T>
void GetInt(json_object* obj, const char* key, T& out, int64_t lo, int64_t hi, const char* where) {
  json_object* v = nullptr;
  if (json_object_object_get_ex(obj, key, &v) && v != nullptr) out = static_cast<T>(PackJson_Int(v, key, lo, hi, where));
}

// Fills the header from the top level of project.json, with the values already in h as defaults.
// Room numbers and the last ids are provisional here, because the rooms have not been read;
// FinishWorld completes and checks them.
void ReadHeader(json_object* root, PackHeader& h) {
  const char* where = "project.json";
  GetString(root, "name", h.name, where);
  // Copied before "project_name" is looked up, so the project name follows "name" unless it is
  // given separately.
  h.projectName = h.name;
  GetString(root, "config", h.config, where);
  GetString(root, "project_name", h.projectName, where);
  GetString(root, "display_name", h.displayName, where);
  GetInt(root, "version", h.version, 1, 255, where);
  // Bit 0 of flags means not debug, so the default is inverted on the way in and again on the way
  // out: "debug": true stores 0, false stores 1.
  bool debug = (h.flags & 1) == 0;
  GetBool(root, "debug", debug, where);
  h.flags = debug ? 0 : 1;
  GetInt(root, "game_id", h.gameId, 0, UINT32_MAX, where);
  GetInt(root, "last_instance_id", h.lastInstanceId, 0, UINT32_MAX, where);
  GetInt(root, "last_tile_id", h.lastTileId, 0, UINT32_MAX, where);
  GetInt(root, "graphics_flags", h.graphicsFlags, 0, UINT32_MAX, where);
  GetBool(root, "keep_aspect", h.keepAspect, where);
  GetInt(root, "debugger_port", h.debuggerPort, 0, 65535, where);
  if (json_object* window = PackJson_Member(root, "window", json_type_object, where)) {
    CheckKeys(window, "window", {"width", "height"});
    GetInt(window, "width", h.windowWidth, 1, 65535, "window");
    GetInt(window, "height", h.windowHeight, 1, 65535, "window");
  }
  if (json_object* order = PackJson_Member(root, "room_order", json_type_array, where)) {
    // Tests the number's range and nothing more. Whether the room exists is checked in
    // FinishWorld, and an order left empty is filled in there.
    for (size_t i = 0; i < json_object_array_length(order); i++)
      h.roomOrder.push_back(
          static_cast<uint32_t>(PackJson_Int(json_object_array_get_idx(order, i), "room_order", 0, INT32_MAX, where)));
  }
}

// Without an "options" object PackOptions keeps its defaults. This has to run before
// ReadResources, which hands newAudio to the sound reader, and before CompileUnits, which needs
// the constants.
void ReadOptions(json_object* root, PackOptions& o) {
  json_object* opt = PackJson_Member(root, "options", json_type_object, "project.json");
  if (opt == nullptr) return;
  const char* where = "options";
  CheckKeys(opt, where,
            {"layout", "layout_version", "full_screen", "new_audio", "show_cursor", "graphics_startup",
             "abort_on_all_errors", "uninitialised_variables_are_errors", "flags", "window_colour", "constants"});
  // The local default makes a project that gives options but no "layout" use the new layout.
  std::string layout = "new";
  GetString(opt, "layout", layout, where);
  if (layout != "new" && layout != "old") throw PackError("options: \"layout\" is \"new\" or \"old\"");
  o.newLayout = layout == "new";
  GetInt(opt, "layout_version", o.layoutVersion, 0, UINT32_MAX, where);
  // The default is tested too, not just a value from the file. The key is looked up a second time
  // to give the error its JSON value, which stays null when the key is absent.
  if (o.layoutVersion != 2) {
    json_object* v = nullptr;
    json_object_object_get_ex(opt, "layout_version", &v);
    throw PackError("options: \"layout_version\" must be 2, the only one the runner reads", v);
  }
  GetBool(opt, "full_screen", o.fullScreen, where);
  GetBool(opt, "new_audio", o.newAudio, where);
  GetBool(opt, "show_cursor", o.showCursor, where);
  GetBool(opt, "graphics_startup", o.graphicsStartup, where);
  GetBool(opt, "abort_on_all_errors", o.abortOnAllErrors, where);
  GetBool(opt, "uninitialised_variables_are_errors", o.uninitialisedAreErrors, where);
  GetInt(opt, "flags", o.extraFlags, 0, UINT32_MAX, where);
  GetInt(opt, "window_colour", o.windowColour, 0, UINT32_MAX, where);
  if (json_object* constants = PackJson_Member(opt, "constants", json_type_object, where)) {
    // The constants are kept as a list of pairs in the order the object is walked, and
    // WriteConstants writes them in that order. The value is text, even for a number: "5" is
    // accepted, 5 is refused.
    json_object_object_foreach(constants, key, value) {
      if (!json_object_is_type(value, json_type_string))
        throw PackError(std::string("options: constant \"") + key + "\" must be a string", value);
      o.constants.emplace_back(key, json_object_get_string(value));
    }
  }
}

// Copies the sections and their keys into game.ini, keeping the order in which they are walked.
// Values must be strings, so a number has to be quoted in project.json.
void ReadIni(json_object* root, PackGame& game) {
  json_object* ini = PackJson_Member(root, "options_ini", json_type_object, "project.json");
  if (ini == nullptr) return;
  json_object_object_foreach(ini, section, keys) {
    if (!json_object_is_type(keys, json_type_object))
      throw PackError(std::string("options_ini: section \"") + section + "\" must be an object");
    // The reference is used while this one section is filled. The inner loop adds to entries and
    // not to game.ini, so the section it points into does not move meanwhile.
    auto& entries = game.ini.emplace_back(section, std::vector<std::pair<std::string, std::string>>{}).second;
    json_object_object_foreach(keys, key, value) {
      if (!json_object_is_type(value, json_type_string))
        throw PackError(std::string("options_ini: \"") + key + "\" must be a string");
      const std::string text = json_object_get_string(value);
      // An ini entry takes one line, so a value with a line break would spill into a line of its
      // own and be read as something else.
      if (text.find_first_of("\r\n") != std::string::npos)
        throw PackError(std::string("options_ini: \"") + key + "\" holds a line break");
      entries.emplace_back(key, text);
    }
  }
}

void ReadStrings(json_object* root, PackGame& game) {
  json_object* strings = PackJson_Member(root, "strings", json_type_array, "project.json");
  if (strings == nullptr) return;
  // A null entry is refused as well, unlike in the resource arrays: a string list has no empty
  // slots.
  for (size_t i = 0; i < json_object_array_length(strings); i++) {
    json_object* s = json_object_array_get_idx(strings, i);
    if (!json_object_is_type(s, json_type_string)) throw PackError("strings: every entry is a string");
    game.strings.emplace_back(json_object_get_string(s));
  }
}

// Assembles the listed bytecode files straight into game.code. This runs before CompileUnits
// appends the units compiled from text, so assembled units take the first CODE indexes: with three
// of them, the first text unit gets index 3.
void ReadCode(json_object* root, const std::filesystem::path& dir, PackGame& game) {
  json_object* code = PackJson_Member(root, "code", json_type_array, "project.json");
  if (code == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(code); i++) {
    json_object* entry = json_object_array_get_idx(code, i);
    if (!json_object_is_type(entry, json_type_object)) throw PackError("code: every entry is an object", entry);
    CheckKeys(entry, "code", {"name", "asm"});
    std::string name, asmFile;
    GetString(entry, "name", name, "code");
    GetString(entry, "asm", asmFile, "code");
    if (name.empty() || asmFile.empty()) throw PackError("code: an entry needs \"name\" and \"asm\"");
    // With codeText the units carry source instead of bytecode, so one assembled entry is enough
    // to refuse the project in that mode.
    if (game.codeText) throw PackError("code: " + name + " is bytecode assembly, which has no code text");
    PackCodeUnit unit;
    std::string error;
    // Fetches the JSON value of "asm" again so that an unreadable file is reported at the place
    // that names it. Errors inside the assembly carry the file name instead.
    json_object* named = nullptr;
    json_object_object_get_ex(entry, "asm", &named);
    if (!PackAsm_Assemble(name, ReadText(dir / asmFile, named), unit, error)) throw PackError(asmFile + ": " + error);
    unit.name = name;
    game.code.push_back(std::move(unit));
  }
}

// --- Code text ---------------------------------------------------------------------

// A unit of code text waiting to be compiled, and where its CODE index goes.
struct PendingUnit {
  std::string name;
  std::string text;
  std::string file;    // the .code file(s), named in its errors
  // Called by CompileUnits once the unit stands in game.code. The callbacks made below capture
  // positions rather than pointers and look the owner up in the game passed to them, since the
  // vectors holding the owners still grow while the project is read.
  std::function<void(PackGame&, int32_t)> place;
  std::string source;  // the text for the debug file, when it differs from text
  std::vector<PackSourceFile> files;  // where each stretch of that text was written
};

// A project file as the debug-information file names it: relative to the
// project folder, with "/" separators.
std::string ProjectPath(const std::filesystem::path& dir, const std::string& file) {
  // Purely textual: the disk is not consulted and links are not followed. "code/../code/a.code"
  // becomes "code/a.code".
  std::filesystem::path path = std::filesystem::path(file).lexically_normal();
  if (path.is_absolute()) {
    const std::filesystem::path inside = path.lexically_relative(dir.lexically_normal());
    // An absolute path inside the project becomes relative to it. An empty result means the two
    // paths have no relation, and a leading ".." means the file lies outside; in both cases the
    // absolute path is kept.
    if (!inside.empty() && *inside.begin() != "..") path = inside;
  }
  return path.generic_string();
}

// The code of an event of several actions, as one unit: the runner runs only
// an event's first action. In the debug text each action begins after a line
// "#line <unit>_<n> 1", so that the run-time error report finds the action
// number n (the trailing digits of a name beginning "tql_Object") and counts
// lines from the action's own first line; the text starts with an empty line
// because the report never reads a directive at the text's very start. The
// compiled text is the same with each directive line blanked, so that every
// source position is the same in both. Each action's text starts a stretch of
// its own project file, from that file's first line.
void JoinActions(const std::string& unitName, const std::vector<std::string>& texts,
                 const std::vector<std::string>& paths, PendingUnit& unit) {
  // Replaces what the caller put in unit. Text and source grow in step: for unit U the first
  // directive "#line U_1 1" has 11 characters, so the first action starts at 1 + 1 + 11 + 1 = 14
  // in both, and files gets the offset 14.
  unit.text = "\n";
  unit.source = "\n";
  unit.files.clear();
  for (size_t k = 0; k < texts.size(); k++) {
    const std::string directive = "#line " + unitName + "_" + std::to_string(k + 1) + " 1";
    // The leading line break closes the previous action's last line, which may lack one, so that
    // the directive starts a line of its own.
    unit.source += "\n" + directive + "\n";
    // Recorded after the directive and before the action's text is added, so the size at this
    // moment is the offset of the action's first character.
    unit.files.push_back({static_cast<uint32_t>(unit.source.size()), paths[k], 1});
    unit.source += texts[k];
    // Spaces of the directive's exact length keep later offsets equal in text and source. A change
    // to how source is built has to be repeated here.
    unit.text += "\n" + std::string(directive.size(), ' ') + "\n" + texts[k];
  }
}

// Collects code while the scripts, timelines, objects and rooms are read. Nothing is compiled at
// that time, because a unit may name a resource that comes later in the project; CompileUnits
// works through the queue when the names are known.
struct ProjectReader {
  std::filesystem::path dir;
  std::vector<PendingUnit> units;

  // Queues the .code file named by "code" (if any) under the unit name. With
  // actions, "code" may also list several files: the actions of one event.
  void Code(json_object* obj, const char* where, const std::string& unitName,
            std::function<void(PackGame&, int32_t)> place, bool actions = false) {
    json_object* list = nullptr;
    // A list is taken when the caller passes actions, which ReadObjects does for events. For the
    // other callers an array falls through to GetString, which asks for a string.
    if (actions && json_object_object_get_ex(obj, "code", &list) && json_object_is_type(list, json_type_array)) {
      std::vector<std::string> texts, paths;
      std::string files;
      for (size_t k = 0; k < json_object_array_length(list); k++) {
        // Each item stays at hand as a JSON value, so that an unreadable file is reported at its
        // own place in the list.
        json_object* item = json_object_array_get_idx(list, k);
        if (item == nullptr || !json_object_is_type(item, json_type_string))
          throw PackError(std::string(where) + ": \"code\" lists .code files");
        const std::string file = json_object_get_string(item);
        texts.push_back(ReadText(dir / file, item));
        paths.push_back(ProjectPath(dir, file));
        files += (files.empty() ? "" : ", ") + file;
      }
      // An empty list queues no unit, so place is not called and the event keeps its default code
      // index. A missing or empty "code" string further down ends the same way.
      if (texts.empty()) return;
      // A single listed file becomes the same unit as a plain "code" string would: its text
      // unchanged, source empty, one stretch from offset 0. With two or more, JoinActions
      // overwrites text, source and files.
      PendingUnit unit{unitName, texts[0], files, std::move(place), {}, {{0, paths[0], 1}}};
      if (texts.size() > 1) JoinActions(unitName, texts, paths, unit);
      units.push_back(std::move(unit));
      return;
    }
    std::string file;
    GetString(obj, "code", file, where);
    if (file.empty()) return;
    json_object* named = nullptr;
    json_object_object_get_ex(obj, "code", &named);
    // The empty source stands for "same as text"; CompileUnits relies on this when it fills the
    // debug text.
    units.push_back({unitName, ReadText(dir / file, named), file, std::move(place), {}, {{0, ProjectPath(dir, file), 1}}});
  }
};

// An entry of a resource array: an object, or null for an empty slot.
json_object* Entry(json_object* array, size_t i, const char* where) {
  // Returns null for an empty slot and leaves its meaning to the caller. Scripts, timelines,
  // objects and rooms keep the slot; moments, events and the lists within a room refuse it.
  json_object* entry = json_object_array_get_idx(array, i);
  if (entry == nullptr) return nullptr;
  if (!json_object_is_type(entry, json_type_object))
    throw PackError(std::string(where) + ": every entry is an object or null", entry);
  return entry;
}

// The value form of GetInt over the full int32_t range, for callers that assign a field directly.
// Values that need the upper half of uint32_t go through GetInt instead.
int32_t Int(json_object* obj, const char* key, int32_t fallback, const char* where) {
  int32_t value = fallback;
  GetInt(obj, key, value, INT32_MIN, INT32_MAX, where);
  return value;
}

// Accepts whole numbers as well, since JSON writers often drop the fraction: 1 and 1.0 give the
// same result. A JSON null gives the fallback.
float Float(json_object* obj, const char* key, float fallback, const char* where) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) return fallback;
  if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int))
    throw PackError(std::string(where) + ": \"" + key + "\" must be a number", v);
  return static_cast<float>(json_object_get_double(v));
}

bool Bool(json_object* obj, const char* key, bool fallback, const char* where) {
  bool value = fallback;
  GetBool(obj, key, value, where);
  return value;
}

// A resource named by index or by name; names are looked up once every
// section has been read.
struct NameRef {
  // Decides how Resolve reads the reference: a non-empty name wins and the index is then ignored.
  std::string name;  // empty: the index stands
  int32_t index = -1;
  // Points into the parsed tree without holding a reference of its own, so a NameRef must not be
  // used after Pack_ParseProject releases the root.
  json_object* value = nullptr;  // where project.json gives it
};

// Records what the project says without checking that the target exists, so it can be used for
// resources that have not been read yet. An absent key gives the fallback index and a null value;
// some callers then set value to the enclosing entry, to give errors a place.
NameRef Ref(json_object* obj, const char* key, int32_t fallback, const char* where) {
  NameRef ref;
  ref.index = fallback;
  json_object* v = nullptr;
  if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) return ref;
  ref.value = v;
  if (json_object_is_type(v, json_type_string)) {
    ref.name = json_object_get_string(v);
  } else {
    ref.index = PackJson_Int32(v, key, where);
  }
  return ref;
}

// The index a reference stands for: a name must name a resource of list, an
// index must be one that holds a resource; -1 stands for none where noneAllowed.
template <typename T>
int32_t Resolve(const NameRef& ref, const std::vector<T>& list, const char* what, bool noneAllowed) {
  // Both forms end in the index of a present slot. An index pointing at an empty slot is an error,
  // just like one past the end; with noneAllowed, -1 passes before the range test would refuse it.
  if (ref.name.empty()) {
    const int32_t index = ref.index;
    if (index == -1 && noneAllowed) return index;
    if (index < 0 || size_t(index) >= list.size() || !list[size_t(index)].present)
      throw PackError(std::string(what) + " " + std::to_string(index) + " does not exist", ref.value);
    return index;
  }
  std::vector<std::string> names;
  // Returns the slot's position in the whole list, empty slots counted, because that is the index
  // the written file uses. The names gathered on the way serve the spelling hint if nothing
  // matches.
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i].present && list[i].name == ref.name) return static_cast<int32_t>(i);
    if (list[i].present) names.push_back(list[i].name);
  }
  throw PackError(std::string(what) + " \"" + ref.name + "\" does not exist" + PackJson_DidYouMean(ref.name, names),
                  ref.value);
}

// A resource named by key: by its name or by its index, -1 (or no key) for
// none. Either must name a resource of list.
template <typename T>
int32_t ResourceIndex(json_object* obj, const char* key, const std::vector<T>& list, const char* what,
                      const char* where) {
  // Resolves on the spot, so list must be complete when this is called. That is why ReadResources
  // runs before ReadObjects, and ReadObjects before ReadRooms.
  return Resolve(Ref(obj, key, -1, where), list, what, true);
}

// The position in this table is the event's number: "step" stands fourth and becomes kind 3. The
// order therefore has to agree with the eEvent constants, and with kEventUnitNames, which is
// indexed by the same number.
const char* const kEventNames[] = {"create", "destroy", "alarm", "step", "collision", "keyboard",
                                   "mouse",  "other",   "draw",  "keypress", "keyrelease"};
// These spellings go into the names of code units, such as "tql_Object_ball_Step_0", whereas the
// table above holds the spellings accepted in project.json.
const char* const kEventUnitNames[] = {"Create", "Destroy", "Alarm", "Step", "Collision", "Keyboard",
                                       "Mouse",  "Other",   "Draw",  "KeyPress", "KeyRelease"};
// Bounds the search through the names and the numeric form of "event", 0 to 10. It must match the
// length of both tables.
constexpr int32_t kEventNameCount = 11;

// Which subtypes of an event kind the runner raises or names: "" when the
// subtype is one of them, else the ones there are. The other object of a
// collision is checked once every object has been read.
std::string SubtypeFault(int32_t kind, int32_t subtype) {
  // Depends on the caller having refused negative subtypes: several cases below test just an upper
  // bound. The returned text is placed in brackets in the error message, so it lists the permitted
  // values rather than forming a sentence.
  const auto named = [](const char* name) { return std::strcmp(name, "<unknown>") != 0; };
  switch (kind) {
    case eEventCreate:
    case eEventDestroy: return subtype == 0 ? "" : "only 0";
    // The bound comes from the runner's constant while the message spells the range out, so a
    // change to one calls for a change to the other.
    case eEventAlarm: return subtype < kInstanceAlarmCount ? "" : "alarms 0 to 11";
    case eEventStep: return subtype <= kStepEnd ? "" : "0 step, 1 begin, 2 end";
    case eEventKeyboard:
    case eEventKeyPress:
    case eEventKeyRelease:  // the runner's key event lists end at 128
      return subtype <= 128 ? "" : "key codes 0 to 128";
    case eEventMouse:  // the global press and release (12, 13) have no name of their own
      return named(Event_GetMouseEventName(subtype)) || subtype == 12 || subtype == 13
                 ? ""
                 : "0 to 19, 21 to 28, 31 to 34, 36 to 43, 50 to 58, 60, 61";
    case eEventOther:  // the asynchronous stage also raises 64, which has no name
      // The names of "other" events come from two lookups, divided at kAsyncEventFirst, so the
      // subtype decides which one is asked.
      return named(subtype < kAsyncEventFirst ? Event_GetOtherEventName(subtype) : Event_GetAsyncEventName(subtype)) ||
                     subtype == 64
                 ? ""
                 : "0 to 25, 30, 40 to 47, 50 to 58, 60 to 64, 66 to 75";
    case eEventDraw:
      // The draw subtypes are not contiguous: two single values and one closed range. A subtype of
      // 65, for example, matches none of them.
      return subtype == kDrawNormal || subtype == kDrawGUI || (subtype >= kDrawBegin && subtype <= kDrawPost)
                 ? ""
                 : "0 draw, 64 GUI, 72 to 77 begin, end, GUI begin, GUI end, pre and post";
    // Reached for a collision, whose subtype is an object index and is resolved in FinishWorld.
    default: return "";
  }
}

// Adds one PackScript for each array entry and queues its code under a name derived from the
// script's.
void ReadScripts(json_object* root, ProjectReader& reader, PackGame& game) {
  json_object* scripts = PackJson_Member(root, "scripts", json_type_array, "project.json");
  if (scripts == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(scripts); i++) {
    // Added before the entry is looked at, so a null still takes up its index and the scripts
    // behind it keep theirs.
    PackScript& script = game.scripts.emplace_back();
    json_object* entry = Entry(scripts, i, "scripts");
    if (entry == nullptr) continue;
    CheckKeys(entry, "scripts", {"name", "code"});
    GetString(entry, "name", script.name, "scripts");
    if (script.name.empty()) throw PackError("scripts: an entry needs \"name\"");
    // Captures the position i and not the script reference, which stops being valid when the next
    // emplace_back makes the vector grow.
    reader.Code(entry, "scripts", "tql_Script_" + script.name,
                [i](PackGame& g, int32_t unit) { g.scripts[i].codeIndex = unit; });
  }
}

// Reads the timelines and queues one unit for each moment that has code. The time is part of the
// unit's name, and as times within a timeline must rise, two moments of one timeline cannot end up
// with the same name.
void ReadTimelines(json_object* root, ProjectReader& reader, PackGame& game) {
  json_object* timelines = PackJson_Member(root, "timelines", json_type_array, "project.json");
  if (timelines == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(timelines); i++) {
    PackTimeline& timeline = game.timelines.emplace_back();
    json_object* entry = Entry(timelines, i, "timelines");
    if (entry == nullptr) {
      timeline.present = false;
      continue;
    }
    CheckKeys(entry, "timelines", {"name", "moments"});
    GetString(entry, "name", timeline.name, "timelines");
    json_object* moments = PackJson_Member(entry, "moments", json_type_array, "timelines");
    // The null test lets a timeline without "moments" pass as an empty one.
    for (size_t k = 0; moments != nullptr && k < json_object_array_length(moments); k++) {
      json_object* m = Entry(moments, k, "moments");
      if (m == nullptr) throw PackError("moments: every entry is an object", moments);
      CheckKeys(m, "moments", {"time", "code"});
      PackMoment& moment = timeline.moments.emplace_back();
      moment.time = Int(m, "time", 0, "moments");
      // Rising means strictly: times 0, 10, 10 fail at the third entry. The test compares
      // neighbours, so it must run for each moment in turn.
      if (k > 0 && moment.time <= timeline.moments[k - 1].time)
        throw PackError("timeline " + timeline.name + ": moment times must rise", m);
      reader.Code(m, "moments", "tql_Timeline_" + timeline.name + "_moment_" + std::to_string(moment.time),
                  [i, k](PackGame& g, int32_t unit) { g.timelines[i].moments[k].codeIndex = unit; });
    }
  }
}

// Fills game.objects and, beside it, two lists of references that cannot be resolved yet: the
// parent and the other object of a collision may both stand later in the array. FinishWorld reads
// these lists by the same object index.
void ReadObjects(json_object* root, ProjectReader& reader, PackGame& game, std::vector<NameRef>& parents,
                 std::vector<std::vector<NameRef>>& collisions) {
  json_object* objects = PackJson_Member(root, "objects", json_type_array, "project.json");
  if (objects == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(objects); i++) {
    PackObject& obj = game.objects.emplace_back();
    // Both lists grow before the null test, so an empty slot has its entry too. Were it skipped,
    // the references of later objects would be applied to the wrong object.
    parents.emplace_back();
    collisions.emplace_back();
    json_object* entry = Entry(objects, i, "objects");
    if (entry == nullptr) {
      obj.present = false;
      continue;
    }
    const char* where = "objects";
    CheckKeys(entry, where,
              {"name", "sprite", "visible", "solid", "depth", "persistent", "parent", "mask", "events", "physics"});
    GetString(entry, "name", obj.name, where);
    // Can be resolved at once, because ReadResources has already loaded the sprites; the same
    // holds for the mask.
    obj.sprite = ResourceIndex(entry, "sprite", game.sprites, "sprite", where);
    obj.visible = Bool(entry, "visible", true, where);
    obj.solid = Bool(entry, "solid", false, where);
    obj.depth = Int(entry, "depth", 0, where);
    obj.persistent = Bool(entry, "persistent", false, where);
    // Kept as a reference. No "parent" key gives index -1, which FinishWorld accepts as no parent.
    parents.back() = Ref(entry, "parent", -1, where);
    obj.mask = ResourceIndex(entry, "mask", game.sprites, "sprite", where);
    if (json_object* phy = PackJson_Member(entry, "physics", json_type_object, where)) {
      const char* pw = "physics";
      CheckKeys(phy, pw,
                {"shape", "sensor", "density", "restitution", "group", "linear_damping", "angular_damping",
                 "friction", "awake", "kinematic", "points"});
      // The mere presence of a "physics" object switches physics on, even if it is empty. The
      // fields below then use the values PackObject starts with as their fallbacks.
      obj.usesPhysics = true;
      obj.shape = Int(phy, "shape", obj.shape, pw);
      obj.sensor = Bool(phy, "sensor", obj.sensor, pw);
      obj.density = Float(phy, "density", obj.density, pw);
      obj.restitution = Float(phy, "restitution", obj.restitution, pw);
      obj.collisionGroup = Int(phy, "group", obj.collisionGroup, pw);
      obj.linearDamping = Float(phy, "linear_damping", obj.linearDamping, pw);
      obj.angularDamping = Float(phy, "angular_damping", obj.angularDamping, pw);
      obj.friction = Float(phy, "friction", obj.friction, pw);
      obj.awake = Bool(phy, "awake", obj.awake, pw);
      obj.kinematic = Bool(phy, "kinematic", obj.kinematic, pw);
      json_object* points = PackJson_Member(phy, "points", json_type_array, pw);
      for (size_t k = 0; points != nullptr && k < json_object_array_length(points); k++) {
        json_object* p = json_object_array_get_idx(points, k);
        if (p == nullptr || !json_object_is_type(p, json_type_array) || json_object_array_length(p) != 2)
          throw PackError("physics: every point is [x, y]");
        obj.shapePoints.emplace_back(float(json_object_get_double(json_object_array_get_idx(p, 0))),
                                     float(json_object_get_double(json_object_array_get_idx(p, 1))));
      }
    }
    // Reads the events in order. The event's position e links three things: obj.events, the entry
    // in collisions and the callback that stores the code index.
    json_object* events = PackJson_Member(entry, "events", json_type_array, where);
    for (size_t e = 0; events != nullptr && e < json_object_array_length(events); e++) {
      json_object* ev = Entry(events, e, "events");
      if (ev == nullptr) throw PackError("events: every entry is an object", events);
      CheckKeys(ev, "events", {"event", "subtype", "code"});
      PackEvent& event = obj.events.emplace_back();
      json_object* kind = nullptr;
      if (!json_object_object_get_ex(ev, "event", &kind) || kind == nullptr)
        throw PackError("events: an entry needs \"event\"", ev);
      if (json_object_is_type(kind, json_type_string)) {
        const std::string word = json_object_get_string(kind);
        // The -1 marks the word as not found; it cannot survive the test after the loop, so later
        // uses of kind as a table index are in range.
        event.kind = -1;
        for (int32_t k = 0; k < kEventNameCount; k++) {
          if (word == kEventNames[k]) event.kind = k;
        }
        if (event.kind < 0)
          throw PackError("events: unknown event \"" + word + "\"" +
                              PackJson_DidYouMean(word, std::vector<std::string>(kEventNames, kEventNames + kEventNameCount)),
                          kind);
      } else {
        event.kind = static_cast<int32_t>(PackJson_Int(kind, "event", 0, kEventNameCount - 1, "events"));
      }
      // An event without "subtype" gets subtype 0. For a collision that means object 0, which
      // FinishWorld then checks like one written out.
      NameRef subtype = Ref(ev, "subtype", 0, "events");
      if (subtype.value == nullptr) subtype.value = ev;  // subtype 0 by default: the event is the place
      if (subtype.name.empty() && subtype.index < 0)
        throw PackError("events: \"subtype\" must not be negative", subtype.value);
      if (event.kind != eEventCollision) {
        if (!subtype.name.empty())
          throw PackError("events: only collision events name an object as subtype", subtype.value);
        // The fault text is empty for a valid subtype. Otherwise it closes the message, as in "an
        // alarm event has no subtype 12 (alarms 0 to 11)".
        if (const std::string fault = SubtypeFault(event.kind, subtype.index); !fault.empty())
          throw PackError(std::string("events: ") + (std::strchr("aeiou", kEventNames[event.kind][0]) ? "an " : "a ") +
                              kEventNames[event.kind] + " event has no subtype " +
                              std::to_string(subtype.index) + " (" + fault + ")",
                          subtype.value);
      }
      // Pushed for events of other kinds as well, so that collisions[i][e] and events[e] belong to
      // the same event.
      collisions.back().push_back(subtype);
      // Final except for a collision, where FinishWorld overwrites it. With an object given by
      // name it holds the fallback 0 until then.
      event.subtype = subtype.index;
      const std::string kindName = kEventUnitNames[event.kind];
      // Starts from what the project wrote; the lines below replace an index by the object's name
      // where there is one. For object "ball", a collision with index 2 whose entry is named
      // "wall" gives "tql_Object_ball_Collision_wall".
      std::string subtypeName = subtype.name.empty() ? std::to_string(subtype.index) : subtype.name;
      // A collision is named by the other object also when the project gives
      // its index (a later object's too), as the runner names the same event
      // compiled from text; an index that names no object fails later.
      json_object* other = event.kind == eEventCollision && subtype.name.empty() && subtype.index >= 0 &&
                                   size_t(subtype.index) < json_object_array_length(objects)
                               ? json_object_array_get_idx(objects, size_t(subtype.index))
                               : nullptr;
      // Read from the JSON array and not from game.objects, which at this point ends at the
      // current object and would miss a later one.
      json_object* otherName = nullptr;
      if (other != nullptr && json_object_is_type(other, json_type_object) &&
          json_object_object_get_ex(other, "name", &otherName) && json_object_is_type(otherName, json_type_string))
        subtypeName = json_object_get_string(otherName);
      // The closing true permits a list of files under "code", one per action of this event.
      reader.Code(ev, "events", "tql_Object_" + obj.name + "_" + kindName + "_" + subtypeName,
                  [i, e](PackGame& g, int32_t unit) { g.objects[i].events[e].codeIndex = unit; }, true);
    }
  }
}

// Reads the rooms with their layers, views, instances and tiles. Objects, sprites and backgrounds
// are loaded by now, but the object of an instance is put aside in instanceObjects, and missing
// ids stay 0; FinishWorld settles both.
void ReadRooms(json_object* root, ProjectReader& reader, PackGame& game,
               std::vector<std::vector<NameRef>>& instanceObjects) {
  json_object* rooms = PackJson_Member(root, "rooms", json_type_array, "project.json");
  if (rooms == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(rooms); i++) {
    PackRoom& room = game.rooms.emplace_back();
    // One list per room, for empty slots too, so that FinishWorld can use the room index for both
    // vectors.
    instanceObjects.emplace_back();
    json_object* entry = Entry(rooms, i, "rooms");
    if (entry == nullptr) {
      room.present = false;
      continue;
    }
    const char* where = "rooms";
    CheckKeys(entry, where,
              {"name", "caption", "width", "height", "speed", "persistent", "colour", "show_colour", "code",
               "views_enabled", "clear_view_background", "clear_display", "physics", "gravity_x", "gravity_y",
               "pixel_to_metre", "backgrounds", "views", "instances", "tiles"});
    GetString(entry, "name", room.name, where);
    GetString(entry, "caption", room.caption, where);
    room.width = Int(entry, "width", room.width, where);
    room.height = Int(entry, "height", room.height, where);
    room.speed = Int(entry, "speed", room.speed, where);
    // Tests the result after the default has been applied. The second lookup serves to place the
    // error at the value.
    if (room.speed < 1) {
      json_object* v = nullptr;
      json_object_object_get_ex(entry, "speed", &v);
      throw PackError("rooms: \"speed\" must be at least 1 (steps a second)", v);
    }
    room.persistent = Bool(entry, "persistent", false, where);
    room.colour = Int(entry, "colour", room.colour, where);
    room.showColour = Bool(entry, "show_colour", true, where);
    room.viewsEnabled = Bool(entry, "views_enabled", false, where);
    room.clearViewBackground = Bool(entry, "clear_view_background", false, where);
    room.clearDisplay = Bool(entry, "clear_display", true, where);
    room.physics = Bool(entry, "physics", false, where);
    room.gravityX = Float(entry, "gravity_x", room.gravityX, where);
    room.gravityY = Float(entry, "gravity_y", room.gravityY, where);
    room.pixelToMetre = Float(entry, "pixel_to_metre", room.pixelToMetre, where);
    // Queues the room's own creation code. The units of its instances are queued further down, so
    // they follow it in CODE.
    reader.Code(entry, where, "tql_Room_" + room.name + "_Create",
                [i](PackGame& g, int32_t unit) { g.rooms[i].codeIndex = unit; });

    // The same variable is reused for the four lists below; a null means the room has no such list
    // and its loop does not run.
    json_object* list = PackJson_Member(entry, "backgrounds", json_type_array, where);
    for (size_t b = 0; list != nullptr && b < json_object_array_length(list); b++) {
      json_object* o = Entry(list, b, "backgrounds");
      if (o == nullptr) throw PackError("backgrounds: every entry is an object", list);
      CheckKeys(o, "backgrounds",
                {"visible", "foreground", "index", "x", "y", "htiled", "vtiled", "hspeed", "vspeed", "stretch"});
      PackRoomBackground& layer = room.backgrounds.emplace_back();
      layer.visible = Bool(o, "visible", false, "backgrounds");
      layer.foreground = Bool(o, "foreground", false, "backgrounds");
      // No "index" gives -1, a layer without a background. A name or number that is given must
      // belong to a loaded background.
      layer.index = ResourceIndex(o, "index", game.backgrounds, "background", "backgrounds");
      layer.x = Int(o, "x", 0, "backgrounds");
      layer.y = Int(o, "y", 0, "backgrounds");
      layer.htiled = Bool(o, "htiled", true, "backgrounds");
      layer.vtiled = Bool(o, "vtiled", true, "backgrounds");
      layer.hspeed = Int(o, "hspeed", 0, "backgrounds");
      layer.vspeed = Int(o, "vspeed", 0, "backgrounds");
      layer.stretch = Bool(o, "stretch", false, "backgrounds");
    }
    list = PackJson_Member(entry, "views", json_type_array, where);
    for (size_t v = 0; list != nullptr && v < json_object_array_length(list); v++) {
      json_object* o = Entry(list, v, "views");
      if (o == nullptr) throw PackError("views: every entry is an object", list);
      CheckKeys(o, "views",
                {"visible", "xview", "yview", "wview", "hview", "xport", "yport", "wport", "hport", "hborder",
                 "vborder", "hspeed", "vspeed", "object"});
      PackRoomView& view = room.views.emplace_back();
      view.visible = Bool(o, "visible", false, "views");
      // The view's numbers fall back on what PackRoomView starts with, unlike the layers and
      // tiles, whose fallbacks are written out in the calls.
      view.xview = Int(o, "xview", view.xview, "views");
      view.yview = Int(o, "yview", view.yview, "views");
      view.wview = Int(o, "wview", view.wview, "views");
      view.hview = Int(o, "hview", view.hview, "views");
      view.xport = Int(o, "xport", view.xport, "views");
      view.yport = Int(o, "yport", view.yport, "views");
      view.wport = Int(o, "wport", view.wport, "views");
      view.hport = Int(o, "hport", view.hport, "views");
      view.hborder = Int(o, "hborder", view.hborder, "views");
      view.vborder = Int(o, "vborder", view.vborder, "views");
      view.hspeed = Int(o, "hspeed", view.hspeed, "views");
      view.vspeed = Int(o, "vspeed", view.vspeed, "views");
      // Every object has been read by now, so the object to follow is resolved directly; without
      // the key it is -1, none.
      view.object = ResourceIndex(o, "object", game.objects, "object", "views");
    }
    list = PackJson_Member(entry, "instances", json_type_array, where);
    for (size_t n = 0; list != nullptr && n < json_object_array_length(list); n++) {
      json_object* o = Entry(list, n, "instances");
      if (o == nullptr) throw PackError("instances: every entry is an object", list);
      CheckKeys(o, "instances", {"x", "y", "object", "id", "code", "xscale", "yscale", "colour", "rotation"});
      PackRoomInstance& inst = room.instances.emplace_back();
      inst.x = Int(o, "x", 0, "instances");
      inst.y = Int(o, "y", 0, "instances");
      // The fallback is 0 and not -1, because an instance must have an object: FinishWorld
      // resolves this reference with none disallowed.
      NameRef object = Ref(o, "object", 0, "instances");
      if (object.value == nullptr) object.value = o;  // object 0 by default: the instance is the place
      instanceObjects.back().push_back(object);
      // The 0 stands for "no id yet" and is replaced in FinishWorld. An id of 0 written in the
      // project is treated the same way.
      inst.id = Int(o, "id", 0, "instances");
      inst.xscale = Float(o, "xscale", 1.0f, "instances");
      inst.yscale = Float(o, "yscale", 1.0f, "instances");
      // Read as unsigned, since a colour may use all 32 bits: 4294967295 fits here but is beyond
      // what Int accepts.
      GetInt(o, "colour", inst.colour, 0, UINT32_MAX, "instances");
      inst.rotation = Float(o, "rotation", 0.0f, "instances");
      // Uses the position n in the list, not the id, which may still be unassigned. Reordering the
      // instances of a room therefore changes the names of their units.
      reader.Code(o, "instances", "tql_RoomCC_" + room.name + "_" + std::to_string(n) + "_Create",
                  [i, n](PackGame& g, int32_t unit) { g.rooms[i].instances[n].codeIndex = unit; });
    }
    list = PackJson_Member(entry, "tiles", json_type_array, where);
    for (size_t t = 0; list != nullptr && t < json_object_array_length(list); t++) {
      json_object* o = Entry(list, t, "tiles");
      if (o == nullptr) throw PackError("tiles: every entry is an object", list);
      CheckKeys(o, "tiles",
                {"x", "y", "background", "left", "top", "width", "height", "depth", "id", "xscale", "yscale",
                 "colour"});
      PackRoomTile& tile = room.tiles.emplace_back();
      tile.x = Int(o, "x", 0, "tiles");
      tile.y = Int(o, "y", 0, "tiles");
      // Like the layers above, a tile may be without a background, which is stored as -1.
      tile.background = ResourceIndex(o, "background", game.backgrounds, "background", "tiles");
      tile.left = Int(o, "left", 0, "tiles");
      tile.top = Int(o, "top", 0, "tiles");
      tile.width = Int(o, "width", 0, "tiles");
      tile.height = Int(o, "height", 0, "tiles");
      tile.depth = Int(o, "depth", 0, "tiles");
      // Tiles are numbered separately from instances, so a tile and an instance may carry the same
      // number; 0 again asks for a new one.
      tile.id = Int(o, "id", 0, "tiles");
      tile.xscale = Float(o, "xscale", 1.0f, "tiles");
      tile.yscale = Float(o, "yscale", 1.0f, "tiles");
      GetInt(o, "colour", tile.colour, 0, UINT32_MAX, "tiles");
    }
  }
}

// Code names a resource by its name, looking it up among the objects,
// sprites, sounds, backgrounds, paths, fonts, timelines, scripts and rooms in
// that order, so a name two resources share, of one kind or of two, would
// reach only one of them: every name is refused the second time.
void CheckNamesDiffer(json_object* root) {
  // Works on the JSON tree instead of the loaded vectors, so that the second use of a name can be
  // reported at its own value.
  static const char* const kNamed[] = {"objects", "sprites", "sounds",    "backgrounds", "paths",
                                       "fonts",   "timelines", "scripts", "rooms"};
  std::map<std::string, std::string> owner;  // name -> "KIND INDEX"
  for (const char* section : kNamed) {
    json_object* list = nullptr;
    if (!json_object_object_get_ex(root, section, &list) || !json_object_is_type(list, json_type_array)) continue;
    for (size_t i = 0; i < json_object_array_length(list); i++) {
      json_object* name = nullptr;
      json_object* entry = json_object_array_get_idx(list, i);
      // Unnamed entries and empty slots are passed over; code cannot refer to them by name, so
      // several of them do no harm.
      if (entry == nullptr || !json_object_object_get_ex(entry, "name", &name) ||
          !json_object_is_type(name, json_type_string) || json_object_get_string_len(name) == 0)
        continue;
      const std::string here = std::string(PackJson_KindOf(section)) + " " + std::to_string(i);
      // A name already in the map is not replaced, so at points to the first owner. If objects[0]
      // and sprites[2] are both called "ball", the object is stored first and the error arises at
      // the sprite, naming the object.
      const auto [at, added] = owner.emplace(json_object_get_string(name), here);
      if (!added)
        throw PackError(std::string(section) + ": the name is taken by " + at->second +
                            "; code names a resource by its name, so each needs a name of its own",
                        name);
    }
  }
}

// Names the world refers to, ids the file needs, the room order by default.
void FinishWorld(PackGame& game, const std::vector<NameRef>& parents,
                 const std::vector<std::vector<NameRef>>& collisions,
                 const std::vector<std::vector<NameRef>>& instanceObjects, bool lastInstanceGiven,
                 bool lastTileGiven, json_object* roomOrder) {
  // A loop of its own, because the check after it follows parents from object to object and needs
  // them all resolved. Empty slots hold a default reference with index -1 and come out as having
  // no parent.
  for (size_t i = 0; i < game.objects.size(); i++) {
    PackObject& obj = game.objects[i];
    obj.parent = Resolve(parents[i], game.objects, "parent object", true);
  }
  // A parent chain that comes back to where it started would walk forever
  // in the runner, which refuses such a game: the loop is named at the
  // "parent" of its first object.
  for (size_t i = 0; i < game.objects.size(); i++) {
    // Gives unnamed objects a readable form for the message, such as "object 3".
    const auto named = [&game](size_t k) {
      return game.objects[k].name.empty() ? "object " + std::to_string(k) : game.objects[k].name;
    };
    std::string chain = named(i);
    int32_t at = game.objects[i].parent;
    // The step limit ends a walk that runs into a loop its start is not part of. With the parents
    // 0 -> 1 -> 2 -> 1, the walk from 0 stops after three steps without a match; the walk from 1
    // comes back to 1 and reports "object 1 -> object 2 -> object 1" if they are unnamed.
    for (size_t steps = 0; at >= 0 && steps < game.objects.size(); steps++) {
      chain += " -> " + named(size_t(at));
      if (size_t(at) == i)
        throw PackError("objects: the parent chain loops: " + chain, parents[i].value);
      at = game.objects[size_t(at)].parent;
    }
  }
  // Here none is not allowed: a collision has to name an object that is present.
  for (size_t i = 0; i < game.objects.size(); i++) {
    PackObject& obj = game.objects[i];
    for (size_t e = 0; e < obj.events.size(); e++) {
      // A collision event's subtype is the other object, by name or index.
      if (obj.events[e].kind == eEventCollision)
        obj.events[e].subtype = Resolve(collisions[i][e], game.objects, "object", false);
    }
  }
  // First pass over the ids: finds the highest one in use across all rooms, starting from the
  // header's value. It must finish before a new id is given out, or an early room could receive a
  // number that a later room states itself.
  uint32_t lastInstance = game.header.lastInstanceId;
  uint32_t lastTile = game.header.lastTileId;
  for (const PackRoom& room : game.rooms) {
    for (const PackRoomInstance& inst : room.instances) {
      if (inst.id > 0 && uint32_t(inst.id) > lastInstance) lastInstance = uint32_t(inst.id);
    }
    for (const PackRoomTile& tile : room.tiles) {
      if (tile.id > 0 && uint32_t(tile.id) > lastTile) lastTile = uint32_t(tile.id);
    }
  }
  for (size_t r = 0; r < game.rooms.size(); r++) {
    PackRoom& room = game.rooms[r];
    for (size_t n = 0; n < room.instances.size(); n++) {
      room.instances[n].object = Resolve(instanceObjects[r][n], game.objects, "object", false);
      // Counts up from the highest id. With the header at 100 and instances of id 105 and 0, the
      // second one becomes 106.
      if (room.instances[n].id == 0) room.instances[n].id = static_cast<int32_t>(++lastInstance);
    }
    for (PackRoomTile& tile : room.tiles) {
      if (tile.id == 0) tile.id = static_cast<int32_t>(++lastTile);
    }
  }
  // A last id stated in project.json is written as it stands. Otherwise the header takes the
  // counter, which covers both the ids given and those just assigned.
  if (!lastInstanceGiven) game.header.lastInstanceId = lastInstance;
  if (!lastTileGiven) game.header.lastTileId = lastTile;
  // With no order given, or an empty one, the rooms run in index order and empty slots are left
  // out.
  if (game.header.roomOrder.empty()) {
    for (size_t r = 0; r < game.rooms.size(); r++) {
      if (game.rooms[r].present) game.header.roomOrder.push_back(static_cast<uint32_t>(r));
    }
  }
  // Checks the finished order, whichever way it came about. The default one names present rooms,
  // so an error here concerns an entry of the project's own list, which roomOrder helps to locate.
  for (size_t k = 0; k < game.header.roomOrder.size(); k++) {
    const uint32_t r = game.header.roomOrder[k];
    if (r >= game.rooms.size() || !game.rooms[r].present)
      throw PackError("project.json: \"room_order\" names room " + std::to_string(r) + ", which does not exist (" +
                          std::to_string(game.rooms.size()) + (game.rooms.size() == 1 ? " room" : " rooms") + ")",
                      roomOrder != nullptr ? json_object_array_get_idx(roomOrder, k) : nullptr);
  }
}

// Sounds, sprites, backgrounds and paths; the pictures of sprites and
// backgrounds go onto the texture pages in that order.
void ReadResources(json_object* root, const std::string& projectDir, PackGame& game) {
  // A negative size turns into a very large unsigned number here and fails the upper limit in the
  // next test.
  game.textures.pageSize = static_cast<uint32_t>(Int(root, "texture_page_size", 2048, "project.json"));
  // A power of two has a single bit set, so masking with the number below it gives 0: 2048 & 2047
  // is 0, while 1536 & 1535 is 1024 and is refused.
  if (game.textures.pageSize < 64 || game.textures.pageSize > 4096 ||
      (game.textures.pageSize & (game.textures.pageSize - 1)) != 0) {
    json_object* size = nullptr;
    json_object_object_get_ex(root, "texture_page_size", &size);
    throw PackError("project.json: \"texture_page_size\" must be a power of two from 64 to 4096", size);
  }
  // Stays null when there is no "sounds" key. It is kept beyond the call because the group check
  // below goes back to the same array to place its error.
  json_object* value = nullptr;
  game.sounds = Pack_ReadSounds(json_object_object_get_ex(root, "sounds", &value) ? value : nullptr, projectDir,
                                game.options.newAudio);
  if (json_object* v = PackJson_Member(root, "audio_groups", json_type_array, "project.json")) {
    game.audioGroups = Pack_ReadAudioGroups(v, game.sounds);
  } else {
    // Without audio groups every sound is in group 0.
    for (size_t i = 0; i < game.sounds.size(); i++) {
      // The sound's index is also its index in the JSON array, which is what lets the lookup below
      // find the right "group".
      if (!game.sounds[i].present || game.sounds[i].group == 0) continue;
      json_object* group = nullptr;
      json_object_object_get_ex(json_object_array_get_idx(value, i), "group", &group);
      throw PackError("sound " + game.sounds[i].name + ": group " + std::to_string(game.sounds[i].group) +
                          " needs \"audio_groups\" naming the groups",
                      group);
    }
  }
  // Sprites, backgrounds and fonts are all handed the same game.textures, so the order of these
  // calls decides the order in which their pictures are added.
  if (json_object* v = PackJson_Member(root, "sprites", json_type_array, "project.json"))
    game.sprites = PackSprite_Read(v, projectDir, game.textures);
  if (json_object* v = PackJson_Member(root, "backgrounds", json_type_array, "project.json"))
    game.backgrounds = PackBackground_Read(v, projectDir, game.textures);
  if (json_object* v = PackJson_Member(root, "paths", json_type_array, "project.json")) game.paths = PackPath_Read(v);
  if (json_object* v = PackJson_Member(root, "fonts", json_type_array, "project.json"))
    game.fonts = PackFont_Read(v, projectDir, game.textures);
  // Called without a test for the section, so PackShader_Read receives null when the project has
  // no shaders.
  game.shaders = PackShader_Read(PackJson_Member(root, "shaders", json_type_array, "project.json"), projectDir);
}

// Gives one name per slot, empty slots included, so that a position in the result is still the
// resource's index.
template <typename T>
std::vector<std::string> Names(const std::vector<T>& list) {
  std::vector<std::string> names;
  for (const T& item : list) names.push_back(item.name);
  return names;
}

// Compiles the queued units into CODE, after every unit's globalvar names
// are declared. A compile error fails the pack with the compiler's text. The
// game's constants are code too: their values are checked whatever form the
// code takes (as text the runner compiles the units when it loads the game).
void CompileUnits(PackGame& game, std::vector<PendingUnit>& units, json_object* constants) {
  // Constants alone are enough to go on, since their values have to be checked even in a project
  // without code text.
  if (units.empty() && game.options.constants.empty()) return;
  // Remembers whether the builtin table was empty and had to be filled here. It is freed further
  // down just in that case, so a table registered earlier by the host program is left in place.
  const bool registered = g_Builtins.count == 0;
  if (registered) RunnerRegisterBuiltins();
  // The names are gathered this late because the compiler turns a resource name into its index,
  // and the lists are complete only now.
  PackCompileNames names;
  names.objects = Names(game.objects);
  names.sprites = Names(game.sprites);
  names.backgrounds = Names(game.backgrounds);
  names.paths = Names(game.paths);
  names.fonts = Names(game.fonts);
  names.sounds = Names(game.sounds);
  names.timelines = Names(game.timelines);
  names.scripts = Names(game.scripts);
  names.rooms = Names(game.rooms);
  names.constants = game.options.constants;
  for (const PackExtension& package : game.extensions) {
    for (const PackExtensionFile& file : package.files) {
      for (const PackExtensionFunction& f : file.functions) {
        // The compiler is given the function's id and its number of arguments, taken from the
        // length of its type list.
        names.extensionFunctions.push_back({f.name, f.id, int32_t(f.argTypes.size())});
      }
    }
  }
  std::string error;
  PackRefusedConstant refused;
  // Opens the compiler's state, which the Declare, Check and Code calls below work on.
  // PackCompile_End must follow, also when this call fails, as the branch below does.
  bool ok = PackCompile_Begin(names, error, &refused);
  if (!ok) {
    // At the refused constant's value, or its key when the name is at fault.
    PackCompile_End();
    if (registered) Code_Function_Free();
    // Two places are possible for the error: the key in the constants object when the name is
    // refused, or the constant's value otherwise. The value stays null if it cannot be found.
    if (refused.nameAtFault) throw PackError(error, constants, refused.name);
    json_object* value = nullptr;
    if (constants != nullptr) json_object_object_get_ex(constants, refused.name.c_str(), &value);
    throw PackError(error, value);
  }
  if (game.codeText) {
    // In this mode the text itself goes into game.code. Appending the unit comes first, so that
    // the last index is the one passed to place.
    for (size_t u = 0; ok && u < units.size(); u++) {
      PendingUnit& pending = units[u];
      PackCodeUnit& unit = game.code.emplace_back();
      unit.name = pending.name;
      unit.text = pending.text;
      // An empty source means that the text serves for debugging too; it differs for an event
      // joined from several actions.
      unit.source = pending.source.empty() ? pending.text : pending.source;
      unit.files = pending.files;
      pending.place(game, static_cast<int32_t>(game.code.size() - 1));
    }
    // The units are compiled here only to check their bytecode; a mistake in
    // a text is the runner's to report.
    std::string ignored;
    // Declares the units in a loop of its own, ahead of the checks, so that a globalvar in the
    // last unit is known when the first is checked. Errors go to ignored and do not change ok.
    for (size_t u = 0; ok && u < units.size(); u++) PackCompile_Declare(units[u].name, units[u].text, ignored);
    for (size_t u = 0; ok && u < units.size(); u++) {
      // The first unit to fail sets ok to false, which ends the loop, and its error is thrown
      // after the compiler has been closed.
      ok = PackCompile_Check(units[u].name, units[u].text, error);
      if (!ok && !units[u].file.empty()) error = units[u].file + ": " + error;
    }
  } else {
    // Assembled units are not read for what they set: every name they use
    // counts as set.
    for (const PackCodeUnit& unit : game.code)
      for (const PackRef& ref : unit.variables) PackCompile_NoteSet(ref.name);
    // The same two rounds as above, declaring and then compiling, except that here a failed
    // declaration fails the pack.
    for (size_t u = 0; ok && u < units.size(); u++) {
      ok = PackCompile_Declare(units[u].name, units[u].text, error);
      if (!ok && !units[u].file.empty()) error = units[u].file + ": " + error;
    }
    for (size_t u = 0; ok && u < units.size(); u++) {
      PackCodeUnit unit;
      // Compiles into a local unit, which is added to game.code after it has succeeded.
      ok = PackCompile_Code(units[u].name, units[u].text, unit, error, units[u].file);
      if (!ok) {
        if (!units[u].file.empty()) error = units[u].file + ": " + error;
        break;
      }
      unit.name = units[u].name;
      // Set just for joined actions; for other units the source is left as PackCompile_Code
      // provides it.
      if (!units[u].source.empty()) unit.source = units[u].source;
      unit.files = units[u].files;
      game.code.push_back(std::move(unit));
      // The unit was moved into game.code on the line before, so size() - 1 is its CODE index,
      // counted after any assembled units.
      units[u].place(game, static_cast<int32_t>(game.code.size() - 1));
    }
    // Runs after the last unit is compiled, because a name read in one unit may be set in another.
    // Strict turns the findings into one error; otherwise they are kept in game.warnings and the
    // pack goes on.
    if (ok && game.strict) {
      // Each name read but never set is an error, all of them in one message.
      for (const std::string& line : PackCompile_Warnings("error")) error += (error.empty() ? "" : "\n") + line;
      ok = error.empty();
    } else if (ok) {
      game.warnings = PackCompile_Warnings();
    }
  }
  // Closes the compiler and frees the table before the throw, so a compile error leaves neither of
  // them behind.
  PackCompile_End();
  if (registered) Code_Function_Free();
  if (!ok) throw PackError(error);
}

}  // namespace

// Turns the text of project.json into a PackGame in three stages: parse strictly, read the
// sections in an order where later ones can rely on earlier ones, then resolve references and
// compile. The errors raised on the way carry pointers into the JSON tree, so the tree must
// outlive the handler that turns them into a line and column.
PackGame Pack_ParseProject(const std::string& projectText, const std::string& projectDir, bool codeText,
                           bool strict) {
  // A byte-order mark, as some editors write, is no part of the JSON text.
  const std::string jsonText = projectText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? projectText.substr(3) : projectText;
  // Plain JSON only: no comments, trailing commas or single quotes.
  json_tokener* tok = json_tokener_new();
  // Strict mode also refuses anything that follows the closing brace.
  json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
  // The extra 1 includes the string's closing NUL. It tells the parser that the text ends there,
  // so a file cut short is an error and not a request for more input.
  json_object* root = json_tokener_parse_ex(tok, jsonText.c_str(), static_cast<int>(jsonText.size() + 1));
  // The error and the stopping point are both read from the tokener, so they must be fetched
  // before it is freed.
  const json_tokener_error err = json_tokener_get_error(tok);
  const size_t end = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  if (root == nullptr || err != json_tokener_success) {
    // Where the reader stopped.
    json_object_put(root);
    throw PackError("project.json:" + PackJson_LineColumn(jsonText, end) + ": " + json_tokener_error_desc(err));
  }
  // What the parser lets through even so (single-quoted keys, NaN; of a key
  // named twice it keeps the last value) is a mistake too.
  if (const std::string mistake = PackJson_NotPlain(jsonText); !mistake.empty()) {
    // No handler is active yet, so this path releases the tree itself, as the one above does.
    json_object_put(root);
    throw PackError(mistake);
  }
  PackGame game;
  game.codeText = codeText;
  game.strict = strict;
  try {
    if (!json_object_is_type(root, json_type_object)) throw PackError("project.json: not an object");
    CheckKeys(root, "project.json",
              {"name", "config", "project_name", "display_name", "version", "debug", "game_id",
               "last_instance_id", "last_tile_id", "window", "keep_aspect", "graphics_flags", "debugger_port", "room_order",
               "options", "options_ini", "strings", "code", "scripts", "timelines", "objects", "rooms",
               "sounds", "audio_groups", "sprites", "backgrounds", "paths", "fonts", "shaders", "texture_page_size", "extensions", "strict"});
    bool projectStrict = false;
    GetBool(root, "strict", projectStrict, "project.json");
    // Either source can switch strict on, but "strict": false in the project does not undo the
    // caller's true.
    game.strict = game.strict || projectStrict;
    // The order of the calls from here on matters: the options precede the resources, which need
    // newAudio, and the resources precede the objects and rooms, which look them up.
    ReadHeader(root, game.header);
    ReadOptions(root, game.options);
    ReadIni(root, game);
    ReadStrings(root, game);
    Pack_ReadExtensions(root, game);
    ReadCode(root, projectDir, game);
    ReadResources(root, projectDir, game);
    // Declared inside the try block together with the reference lists, so the JSON pointers they
    // hold are gone before the tree is released at the end.
    ProjectReader reader;
    reader.dir = projectDir;
    std::vector<NameRef> parents;
    std::vector<std::vector<NameRef>> collisions;
    std::vector<std::vector<NameRef>> instanceObjects;
    ReadScripts(root, reader, game);
    ReadTimelines(root, reader, game);
    ReadObjects(root, reader, game, parents, collisions);
    ReadRooms(root, reader, game, instanceObjects);
    // Comes before FinishWorld, so that a name looked up there belongs to a single object.
    CheckNamesDiffer(root);
    // The two lookups below are made to learn whether the keys are present; what they put here is
    // not read.
    json_object* unused = nullptr;
    FinishWorld(game, parents, collisions, instanceObjects,
                json_object_object_get_ex(root, "last_instance_id", &unused),
                json_object_object_get_ex(root, "last_tile_id", &unused),
                PackJson_Member(root, "room_order", json_type_array, "project.json"));
    json_object* options = PackJson_Member(root, "options", json_type_object, "project.json");
    // Last, because the units need the complete name lists and place writes into scripts,
    // timelines, objects and rooms that must already exist.
    CompileUnits(game, reader.units,
                 options != nullptr ? PackJson_Member(options, "constants", json_type_object, "options") : nullptr);
  } catch (const PackError& e) {
    // Works out the place while the tree is still alive. The new error carries the finished text
    // and no JSON pointer, so it can leave this function after the tree has been released.
    const std::string located = PackJson_Locate(jsonText, root, e);
    json_object_put(root);
    throw PackError(located);
  } catch (...) {
    // Other exceptions, such as a failed allocation, pass through unchanged, but the tree is
    // released for them too.
    json_object_put(root);
    throw;
  }
  json_object_put(root);
  return game;
}

// The entry point for a folder on disk. A missing project.json fails in ReadText with the file
// error as it is, since there is no JSON place to point to yet.
PackGame Pack_ReadProject(const std::string& projectDir, bool codeText, bool strict) {
  const std::filesystem::path dir(projectDir);
  return Pack_ParseProject(ReadText(dir / "project.json"), projectDir, codeText, strict);
}
