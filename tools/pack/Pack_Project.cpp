// Reads a project folder: project.json (json-c) and the files it names, into
// a PackGame. Every key is checked, so a misspelt key is an error rather than
// a silently missing setting. The format is described in README.md.
#include <json-c/json.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Pack_Game.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void CheckKeys(json_object* obj, const char* where, const std::set<std::string>& known) {
  json_object_object_foreach(obj, key, value) {
    (void)value;
    if (known.count(key) == 0) throw PackError(std::string(where) + ": unknown key \"" + key + "\"");
  }
}

json_object* Member(json_object* obj, const char* key, json_type type, const char* where) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(obj, key, &value) || value == nullptr) return nullptr;
  if (!json_object_is_type(value, type))
    throw PackError(std::string(where) + ": \"" + key + "\" has the wrong type");
  return value;
}

void GetString(json_object* obj, const char* key, std::string& out, const char* where) {
  if (json_object* v = Member(obj, key, json_type_string, where)) out = json_object_get_string(v);
}

void GetBool(json_object* obj, const char* key, bool& out, const char* where) {
  if (json_object* v = Member(obj, key, json_type_boolean, where)) out = json_object_get_boolean(v);
}

int64_t CheckedInt(json_object* v, const char* key, int64_t lo, int64_t hi, const char* where) {
  if (!json_object_is_type(v, json_type_int))
    throw PackError(std::string(where) + ": \"" + key + "\" must be an integer");
  const int64_t n = json_object_get_int64(v);
  if (n < lo || n > hi) throw PackError(std::string(where) + ": \"" + key + "\" is out of range");
  return n;
}

template <typename T>
void GetInt(json_object* obj, const char* key, T& out, int64_t lo, int64_t hi, const char* where) {
  json_object* v = nullptr;
  if (json_object_object_get_ex(obj, key, &v) && v != nullptr) out = static_cast<T>(CheckedInt(v, key, lo, hi, where));
}

void ReadHeader(json_object* root, PackHeader& h) {
  const char* where = "project.json";
  GetString(root, "name", h.name, where);
  h.projectName = h.name;
  GetString(root, "config", h.config, where);
  GetString(root, "project_name", h.projectName, where);
  GetString(root, "display_name", h.displayName, where);
  GetInt(root, "version", h.version, 1, 255, where);
  bool debug = (h.flags & 1) == 0;
  GetBool(root, "debug", debug, where);
  h.flags = debug ? 0 : 1;
  GetInt(root, "game_id", h.gameId, 0, UINT32_MAX, where);
  GetInt(root, "last_instance_id", h.lastInstanceId, 0, UINT32_MAX, where);
  GetInt(root, "last_tile_id", h.lastTileId, 0, UINT32_MAX, where);
  GetInt(root, "graphics_flags", h.graphicsFlags, 0, UINT32_MAX, where);
  GetInt(root, "debugger_port", h.debuggerPort, 0, 65535, where);
  if (json_object* window = Member(root, "window", json_type_object, where)) {
    CheckKeys(window, "window", {"width", "height"});
    GetInt(window, "width", h.windowWidth, 1, 65535, "window");
    GetInt(window, "height", h.windowHeight, 1, 65535, "window");
  }
  if (json_object* order = Member(root, "room_order", json_type_array, where)) {
    for (size_t i = 0; i < json_object_array_length(order); i++)
      h.roomOrder.push_back(
          static_cast<uint32_t>(CheckedInt(json_object_array_get_idx(order, i), "room_order", 0, INT32_MAX, where)));
  }
}

void ReadOptions(json_object* root, PackOptions& o) {
  json_object* opt = Member(root, "options", json_type_object, "project.json");
  if (opt == nullptr) return;
  const char* where = "options";
  CheckKeys(opt, where,
            {"layout", "layout_version", "full_screen", "new_audio", "show_cursor", "graphics_startup",
             "abort_on_all_errors", "uninitialised_variables_are_errors", "flags", "window_colour", "constants"});
  std::string layout = "new";
  GetString(opt, "layout", layout, where);
  if (layout != "new" && layout != "old") throw PackError("options: \"layout\" is \"new\" or \"old\"");
  o.newLayout = layout == "new";
  GetInt(opt, "layout_version", o.layoutVersion, 0, UINT32_MAX, where);
  GetBool(opt, "full_screen", o.fullScreen, where);
  GetBool(opt, "new_audio", o.newAudio, where);
  GetBool(opt, "show_cursor", o.showCursor, where);
  GetBool(opt, "graphics_startup", o.graphicsStartup, where);
  GetBool(opt, "abort_on_all_errors", o.abortOnAllErrors, where);
  GetBool(opt, "uninitialised_variables_are_errors", o.uninitialisedAreErrors, where);
  GetInt(opt, "flags", o.extraFlags, 0, UINT32_MAX, where);
  GetInt(opt, "window_colour", o.windowColour, 0, UINT32_MAX, where);
  if (json_object* constants = Member(opt, "constants", json_type_object, where)) {
    json_object_object_foreach(constants, key, value) {
      if (!json_object_is_type(value, json_type_string))
        throw PackError(std::string("options: constant \"") + key + "\" must be a string");
      o.constants.emplace_back(key, json_object_get_string(value));
    }
  }
}

void ReadIni(json_object* root, PackGame& game) {
  json_object* ini = Member(root, "options_ini", json_type_object, "project.json");
  if (ini == nullptr) return;
  json_object_object_foreach(ini, section, keys) {
    if (!json_object_is_type(keys, json_type_object))
      throw PackError(std::string("options_ini: section \"") + section + "\" must be an object");
    auto& entries = game.ini.emplace_back(section, std::vector<std::pair<std::string, std::string>>{}).second;
    json_object_object_foreach(keys, key, value) {
      if (!json_object_is_type(value, json_type_string))
        throw PackError(std::string("options_ini: \"") + key + "\" must be a string");
      const std::string text = json_object_get_string(value);
      if (text.find_first_of("\r\n") != std::string::npos)
        throw PackError(std::string("options_ini: \"") + key + "\" holds a line break");
      entries.emplace_back(key, text);
    }
  }
}

void ReadStrings(json_object* root, PackGame& game) {
  json_object* strings = Member(root, "strings", json_type_array, "project.json");
  if (strings == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(strings); i++) {
    json_object* s = json_object_array_get_idx(strings, i);
    if (!json_object_is_type(s, json_type_string)) throw PackError("strings: every entry is a string");
    game.strings.emplace_back(json_object_get_string(s));
  }
}

void ReadCode(json_object* root, const std::filesystem::path& dir, PackGame& game) {
  json_object* code = Member(root, "code", json_type_array, "project.json");
  if (code == nullptr) return;
  for (size_t i = 0; i < json_object_array_length(code); i++) {
    json_object* entry = json_object_array_get_idx(code, i);
    if (!json_object_is_type(entry, json_type_object)) throw PackError("code: every entry is an object");
    CheckKeys(entry, "code", {"name", "asm"});
    std::string name, asmFile;
    GetString(entry, "name", name, "code");
    GetString(entry, "asm", asmFile, "code");
    if (name.empty() || asmFile.empty()) throw PackError("code: an entry needs \"name\" and \"asm\"");
    PackCodeUnit unit;
    std::string error;
    if (!PackAsm_Assemble(name, ReadText(dir / asmFile), unit, error)) throw PackError(asmFile + ": " + error);
    unit.name = name;
    game.code.push_back(std::move(unit));
  }
}

}  // namespace

PackGame Pack_ParseProject(const std::string& jsonText, const std::string& projectDir) {
  json_tokener* tok = json_tokener_new();
  json_object* root = json_tokener_parse_ex(tok, jsonText.c_str(), static_cast<int>(jsonText.size() + 1));
  const json_tokener_error err = json_tokener_get_error(tok);
  json_tokener_free(tok);
  if (root == nullptr || err != json_tokener_success)
    throw PackError(std::string("project.json: ") + json_tokener_error_desc(err));
  PackGame game;
  try {
    if (!json_object_is_type(root, json_type_object)) throw PackError("project.json: not an object");
    CheckKeys(root, "project.json",
              {"name", "config", "project_name", "display_name", "version", "debug", "game_id",
               "last_instance_id", "last_tile_id", "window", "graphics_flags", "debugger_port", "room_order",
               "options", "options_ini", "strings", "code"});
    ReadHeader(root, game.header);
    ReadOptions(root, game.options);
    ReadIni(root, game);
    ReadStrings(root, game);
    ReadCode(root, projectDir, game);
  } catch (...) {
    json_object_put(root);
    throw;
  }
  json_object_put(root);
  return game;
}

PackGame Pack_ReadProject(const std::string& projectDir) {
  const std::filesystem::path dir(projectDir);
  return Pack_ParseProject(ReadText(dir / "project.json"), projectDir);
}
