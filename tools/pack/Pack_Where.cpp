// Where a fault of project.json lies: json-c keeps no positions, so the path
// from the root to the value at fault is found in the parsed tree and then
// followed through the text, value by value.
#include <cstdio>
#include <regex>
#include <set>

#include "Pack_Compile.h"
#include "Pack_Game.h"
#include "Pack_Json.h"

namespace {

// One step from a value to one inside it: a member by key or an element.
struct Step {
  std::string key;  // empty: an element
  size_t index = 0;
};

bool FindPath(json_object* from, const json_object* target, std::vector<Step>& path) {
  if (from == target) return true;
  if (json_object_is_type(from, json_type_object)) {
    json_object_object_foreach(from, key, value) {
      if (value == nullptr) continue;
      path.push_back({key, 0});
      if (FindPath(value, target, path)) return true;
      path.pop_back();
    }
  } else if (json_object_is_type(from, json_type_array)) {
    for (size_t i = 0; i < json_object_array_length(from); i++) {
      json_object* value = json_object_array_get_idx(from, i);
      if (value == nullptr) continue;
      path.push_back({std::string(), i});
      if (FindPath(value, target, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

// Reads JSON text far enough to find where each value starts.
struct Scanner {
  const std::string& text;
  size_t at = 0;

  bool More() const { return at < text.size(); }
  void Space() {
    while (More() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) at++;
  }
  // A string at its opening quote; escapes are kept as the escaped character.
  std::string String() {
    std::string out;
    at++;
    while (More() && text[at] != '"') {
      if (text[at] == '\\' && at + 1 < text.size()) at++;
      out += text[at++];
    }
    at++;
    return out;
  }
  void Skip() {
    Space();
    if (!More()) return;
    if (text[at] == '"') {
      String();
      return;
    }
    int depth = 0;
    while (More()) {
      const char c = text[at];
      if (c == '"') {
        String();
        continue;
      }
      if (c == '{' || c == '[') depth++;
      if (c == '}' || c == ']') {
        if (depth == 0) return;
        depth--;
      }
      if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\t' || c == '\r')) return;
      at++;
      if (depth == 0 && (c == '}' || c == ']')) return;
    }
  }
  // Moves to the value the step names inside the value at hand; with keyOnly
  // stops at the member's key instead. False when the text does not hold it.
  bool Follow(const Step& step, bool keyOnly) {
    Space();
    if (!More()) return false;
    if (step.key.empty()) {
      if (text[at] != '[') return false;
      at++;
      for (size_t k = 0; k < step.index; k++) {
        Skip();
        Space();
        if (!More() || text[at] != ',') return false;
        at++;
      }
      Space();
      return More();
    }
    if (text[at] != '{') return false;
    at++;
    while (true) {
      Space();
      if (!More() || text[at] != '"') return false;
      const size_t keyAt = at;
      const std::string key = String();
      Space();
      if (!More() || text[at] != ':') return false;
      at++;
      Space();
      if (key == step.key) {
        if (keyOnly) at = keyAt;
        return true;
      }
      Skip();
      Space();
      if (!More() || text[at] != ',') return false;
      at++;
    }
  }
};

// Whether a bare value of the text is plain JSON: true, false, null or a
// number as JSON writes it (the parser also takes NaN, Infinity and "1.").
bool IsPlainScalar(const std::string& token) {
  static const std::regex kNumber("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
  return token == "true" || token == "false" || token == "null" || std::regex_match(token, kNumber);
}

// The offset of the first byte of text that does not belong to well-formed
// UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF), or npos.
size_t FirstNonUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      i++;
      continue;
    }
    size_t more = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    for (size_t k = 1; k <= more; k++) {
      if (i + k >= text.size()) return i;
      const uint8_t b = static_cast<uint8_t>(text[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return i;
    }
    i += more + 1;
  }
  return std::string::npos;
}

// The value of the four hex digits at text[from], or -1.
int32_t HexQuad(const std::string& text, size_t from) {
  if (from + 4 > text.size()) return -1;
  int32_t value = 0;
  for (size_t k = from; k < from + 4; k++) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The string of text from its opening quote at start: false at a raw control
// character inside it (plain JSON writes those as escapes), at a \u0000 (the
// game's texts end at their first NUL, so the rest would be lost) or at a
// \u escape of half a surrogate pair (UTF-8 text has no form for it, and the
// parser would put U+FFFD in its place), with *at its offset and *what the
// fault in words.
bool StringIsPlain(Scanner& scan, size_t* at, std::string* what) {
  const size_t start = scan.at;
  scan.String();
  for (size_t i = start + 1; i < scan.at && i < scan.text.size(); i++) {
    const uint8_t c = static_cast<uint8_t>(scan.text[i]);
    if (c == '\\' && i + 1 < scan.text.size()) {
      if (scan.text[i + 1] == 'u') {
        const int32_t unit = HexQuad(scan.text, i + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool paired = high && i + 8 <= scan.text.size() && scan.text.compare(i + 6, 2, "\\u") == 0;
        const int32_t next = paired ? HexQuad(scan.text, i + 8) : -1;
        if (unit == 0) {
          *at = i;
          *what = "\\u0000 inside a string; a text of the game ends at a NUL character";
          return false;
        }
        if ((high && !(next >= 0xDC00 && next <= 0xDFFF)) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
          *at = i;
          *what = "\\u" + scan.text.substr(i + 2, 4) +
                  " is half a surrogate pair; write a character above U+FFFF as its pair "
                  "(\\ud83d\\ude00) or as UTF-8";
          return false;
        }
        if (high) i += 6;  // the pair's second half is read with it
      }
      i++;  // the escaped character is no raw one
      continue;
    }
    if (c >= 0x20) continue;
    static const char kHex[] = "0123456789ABCDEF";
    const std::string code = std::string("U+00") + kHex[c >> 4] + kHex[c & 15];
    std::string escape = "\\u00" + code.substr(4);
    if (c == '\t') escape = "\\t";
    if (c == '\n') escape = "\\n";
    if (c == '\r') escape = "\\r";
    *at = i;
    *what = "control character " + code + " inside a string; write it as " + escape;
    return false;
  }
  return true;
}

// Reads JSON text that the parser took, for what it let through that plain
// JSON refuses: a key in single quotes, a bare value that is not JSON, or a
// key that its object names twice. False at the first, with *at its offset
// and *what the fault in words.
bool FindNotPlain(Scanner& scan, size_t* at, std::string* what) {
  scan.Space();
  if (!scan.More()) return true;
  const char open = scan.text[scan.at];
  if (open == '"') return StringIsPlain(scan, at, what);
  if (open != '{' && open != '[') {
    const size_t valueAt = scan.at;
    scan.Skip();
    const std::string token = scan.text.substr(valueAt, scan.at - valueAt);
    if (IsPlainScalar(token)) return true;
    *at = valueAt;
    *what = token + " is no JSON value";
    return false;
  }
  scan.at++;
  std::set<std::string> keys;
  while (true) {
    scan.Space();
    if (!scan.More()) return true;
    if (scan.text[scan.at] == '}' || scan.text[scan.at] == ']') {
      scan.at++;
      return true;
    }
    if (scan.text[scan.at] == ',') {
      scan.at++;
      continue;
    }
    if (open == '{') {
      const size_t keyAt = scan.at;
      if (scan.text[scan.at] != '"') {
        *at = keyAt;
        *what = "a key is written in double quotes";
        return false;
      }
      if (!StringIsPlain(scan, at, what)) return false;
      scan.at = keyAt;
      const std::string name = scan.String();
      if (!keys.insert(name).second) {
        *at = keyAt;
        *what = "duplicate key \"" + name + "\"";
        return false;
      }
      scan.Space();
      if (scan.More() && scan.text[scan.at] == ':') scan.at++;
    }
    const size_t before = scan.at;
    if (!FindNotPlain(scan, at, what)) return false;
    if (scan.at == before) scan.at++;  // never stands still on text it cannot read
  }
}

// The resource kinds by their section of project.json.
const std::pair<const char*, const char*> kSections[] = {
    {"objects", "object"}, {"rooms", "room"},     {"sprites", "sprite"},   {"sounds", "sound"},
    {"backgrounds", "background"}, {"paths", "path"}, {"fonts", "font"},   {"shaders", "shader"},
    {"scripts", "script"}, {"timelines", "timeline"}, {"extensions", "extension"}};

// A reader's message that names its resource by index ("sprites[2]: ...")
// or a sound by name ("sound beep: ...") but no value: the entry it means.
const json_object* EntryNamed(json_object* root, const std::string& message) {
  static const std::regex kIndexed("^([a-z]+)\\[([0-9]+)\\]");
  static const std::regex kSound("^sound ([^ :]+):");
  std::smatch m;
  json_object* list = nullptr;
  if (std::regex_search(message, m, kIndexed)) {
    if (!json_object_object_get_ex(root, m[1].str().c_str(), &list) || !json_object_is_type(list, json_type_array))
      return nullptr;
    const size_t index = std::stoul(m[2].str());
    return index < json_object_array_length(list) ? json_object_array_get_idx(list, index) : nullptr;
  }
  if (std::regex_search(message, m, kSound) && json_object_object_get_ex(root, "sounds", &list) &&
      json_object_is_type(list, json_type_array)) {
    for (size_t i = 0; i < json_object_array_length(list); i++) {
      json_object* entry = json_object_array_get_idx(list, i);
      json_object* name = nullptr;
      if (entry != nullptr && json_object_object_get_ex(entry, "name", &name) &&
          json_object_is_type(name, json_type_string) && m[1].str() == json_object_get_string(name))
        return entry;
    }
  }
  return nullptr;
}

}  // namespace

const char* PackJson_KindOf(const std::string& section) {
  for (const auto& [name, kind] : kSections)
    if (section == name) return kind;
  return nullptr;
}

std::string PackJson_DidYouMean(const std::string& name, const std::vector<std::string>& candidates) {
  const std::string likely = PackCompile_Likely(name, candidates);
  return likely.empty() ? std::string() : "; did you mean " + likely + "?";
}

std::string PackJson_NotPlain(const std::string& text) {
  if (const size_t bad = FirstNonUtf8(text); bad != std::string::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<uint8_t>(text[bad])));
    return "project.json:" + PackJson_LineColumn(text, bad) + ": byte " + byte +
           " is not UTF-8 (project.json is UTF-8 text)";
  }
  Scanner scan{text};
  size_t at = 0;
  std::string what;
  if (FindNotPlain(scan, &at, &what)) return std::string();
  return "project.json:" + PackJson_LineColumn(text, at) + ": " + what;
}

std::string PackJson_LineColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); i++) {
    if (text[i] == '\n') {
      line++;
      column = 1;
    } else {
      column++;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

std::string PackJson_Locate(const std::string& text, json_object* root, const PackError& error) {
  std::string message = error.what();
  const json_object* at = error.at != nullptr ? error.at : EntryNamed(root, message);
  std::vector<Step> path;
  if (at == nullptr || !FindPath(root, at, path)) return message;
  if (!error.key.empty() && error.at != nullptr) path.push_back({error.key, 0});
  Scanner scan{text};
  for (size_t k = 0; k < path.size(); k++) {
    if (!scan.Follow(path[k], k + 1 == path.size() && !error.key.empty() && error.at != nullptr)) return message;
  }
  // The file's name is said once, in front.
  if (message.compare(0, 14, "project.json: ") == 0) message = message.substr(14);
  std::string holder;
  if (path.size() >= 2 && path[1].key.empty()) {
    if (const char* kind = PackJson_KindOf(path[0].key)) {
      json_object* list = nullptr;
      json_object* name = nullptr;
      json_object_object_get_ex(root, path[0].key.c_str(), &list);
      json_object* entry = json_object_array_get_idx(list, path[1].index);
      if (json_object_object_get_ex(entry, "name", &name) && json_object_is_type(name, json_type_string) &&
          json_object_get_string_len(name) > 0)
        holder = std::string(kind) + " " + json_object_get_string(name);
      else
        holder = std::string(kind) + " " + std::to_string(path[1].index);
    }
  }
  if (!holder.empty()) {
    // The section word the reader put first says less than the holder.
    static const std::regex kSection("^[a-z_]+(\\[[0-9]+\\])?: ");
    message = std::regex_replace(message, kSection, "", std::regex_constants::format_first_only);
    if (message.compare(0, holder.size() + 1, holder + ":") == 0) message = message.substr(holder.size() + 2);
    message = holder + ": " + message;
  }
  return "project.json:" + PackJson_LineColumn(text, scan.at) + ": " + message;
}
