#include "Files/Support/DS/DS_Json.h"
#include "Files/Base/RealToInt.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

// Appends a real in the "%lf" form (six decimals) whatever its size.
void Json_AppendDouble(std::string* out, double d) {
  char text[512];  // "%lf" of the largest double takes 316 characters
  const int length = std::snprintf(text, sizeof text, "%lf", d);
  if (length > 0 && size_t(length) < sizeof text) out->append(text, size_t(length));
}

// A text as a quoted JSON string with json-c's escapes.
void Json_AppendString(std::string* out, const char* text) {
  json_object* string = json_object_new_string(text != nullptr ? text : "");
  out->append(json_object_to_json_string_ext(string, JSON_C_TO_STRING_SPACED));
  json_object_put(string);
}

// The key of a map entry as JSON text: a string as it is, a real truncated to
// its decimal integer, anything else in its text form.
std::string Json_KeyText(const RValue* key) {
  if (RValue_Kind(key) == VALUE_STRING) return key->pString != nullptr ? key->pString : "";
  if (RValue_Kind(key) == VALUE_REAL) return std::to_string(Real_IndexToInt32(key->val));
  int32_t capacity = 64;
  char* start = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Zero));
  char* cursor = start;
  RValue_ToText(&cursor, &start, &capacity, key);
  std::string text = start;
  MemoryManager::Free(start);
  return text;
}

// The JSON text of a ds_map and all it holds, written as json-c writes its
// spaced form: an object "{" then " \"key\": value" per member, separated by
// commas, then " }"; an array "[" then " value" per element, likewise, then
// " ]". The structures being written are frames of a list on the heap, not
// calls on the machine stack, so any depth that memory allows is written. A
// list, map or array that comes again inside itself is written as null.
class JsonWriter {
 public:
  std::string Write(const CDS_Map* map) {
    Enter(map);
    OpenMap(map);
    Run();
    return std::move(m_Text);
  }

 private:
  struct Member {
    std::string key;  // quoted
    const RValue* value;
  };
  // One structure being written: a map's members (gathered when it opens),
  // or a list's items or an array's rows, read in place.
  struct Frame {
    const void* structure;  // null for an array value without an array
    bool object;
    std::vector<Member> members;  // a map's
    const RValue* items;          // a list's items, or the current row's
    int32_t count;                // items in the list or the current row
    int32_t row;                  // an array's current row, -1 for a list
    int32_t next;                 // the next member or item
    bool written;                 // whether an element came before
  };

  // A map's members in json-c's order: a key text that comes twice (the real
  // keys 2 and 2.7) keeps its last value, at its last place.
  void OpenMap(const CDS_Map* map) {
    std::vector<std::pair<std::string, const RValue*>> entries;
    const Hash<DS_MapEntry>* hash = map->m_pHash;
    for (int32_t b = 0; b <= hash->m_Mask; ++b) {
      for (const HashNode<DS_MapEntry>* node = hash->m_pBuckets[b].m_pFirst; node != nullptr; node = node->m_pNext)
        entries.emplace_back(Json_KeyText(&node->m_pValue->key), &node->m_pValue->value);
    }
    std::unordered_map<std::string, size_t> last;
    for (size_t i = 0; i < entries.size(); ++i) last[entries[i].first] = i;
    Frame frame{map, true, {}, nullptr, 0, -1, 0, false};
    for (size_t i = 0; i < entries.size(); ++i) {
      if (last[entries[i].first] != i) continue;
      std::string quoted;
      Json_AppendString(&quoted, entries[i].first.c_str());
      frame.members.push_back(Member{std::move(quoted), entries[i].second});
    }
    frame.count = int32_t(frame.members.size());
    m_Text += "{";
    m_Frames.push_back(std::move(frame));
  }

  void OpenList(const CDS_List* list) {
    m_Text += "[";
    m_Frames.push_back(Frame{list, false, {}, list->m_pItems, list->m_Count, -1, 0, false});
  }

  // Every row's elements, row after row, in one array.
  void OpenArray(const RValueArray* values) {
    m_Text += "[";
    m_Frames.push_back(Frame{values, false, {}, nullptr, 0, 0, 0, false});
  }

  // Whether a structure may be opened: not one already being written.
  bool Enter(const void* structure) { return m_Open.insert(structure).second; }

  void Value(const RValue* value) {
    if (RValue_Kind(value) == VALUE_REAL && (value->kind & DS_MARK_MAP) != 0) {
      const CDS_Map* map = g_DS.maps.Get(Real_IndexToInt32(value->val));
      if (map != nullptr && Enter(map)) return OpenMap(map);
      m_Text += "null";
      return;
    }
    if (RValue_Kind(value) == VALUE_REAL && (value->kind & DS_MARK_LIST) != 0) {
      const CDS_List* list = g_DS.lists.Get(Real_IndexToInt32(value->val));
      if (list != nullptr && Enter(list)) return OpenList(list);
      m_Text += "null";
      return;
    }
    if (value->kind == VALUE_REAL) {
      Json_AppendDouble(&m_Text, value->val);
      return;
    }
    switch (RValue_Kind(value)) {
      case VALUE_STRING:
        Json_AppendString(&m_Text, value->pString);
        return;
      case VALUE_ARRAY:
        if (value->pArray == nullptr) return OpenArray(nullptr);
        if (Enter(value->pArray)) return OpenArray(value->pArray);
        m_Text += "null";
        return;
      case VALUE_UNDEFINED:
        m_Text += "{ }";
        return;
      default:
        m_Text += "null";
        return;
    }
  }

  // The next value of the innermost structure, or null when it is done.
  static const RValue* Next(Frame* frame) {
    if (frame->object) return frame->next < frame->count ? frame->members[size_t(frame->next)].value : nullptr;
    if (frame->row >= 0) {
      // An array: on to the next row with elements.
      const RValueArray* const array = static_cast<const RValueArray*>(frame->structure);
      while (frame->next >= frame->count) {
        if (array == nullptr || frame->row >= array->rowCount) return nullptr;
        frame->items = array->pRows[frame->row].pItems;
        frame->count = array->pRows[frame->row].length;
        frame->next = 0;
        ++frame->row;
      }
    }
    return frame->next < frame->count ? &frame->items[frame->next] : nullptr;
  }

  void Run() {
    while (!m_Frames.empty()) {
      Frame& frame = m_Frames.back();
      const RValue* const value = Next(&frame);
      if (value == nullptr) {
        m_Text += frame.object ? " }" : " ]";
        if (frame.structure != nullptr) m_Open.erase(frame.structure);
        m_Frames.pop_back();
        continue;
      }
      if (frame.written) m_Text += ",";
      m_Text += " ";
      if (frame.object) {
        m_Text += frame.members[size_t(frame.next)].key;
        m_Text += ": ";
      }
      frame.written = true;
      ++frame.next;
      Value(value);  // may add a frame: `frame` is not used after it
    }
  }

  std::string m_Text;
  std::deque<Frame> m_Frames;  // grows without moving the frames
  std::unordered_set<const void*> m_Open;
};

// Releases a parsed JSON tree. json-c releases a container's members from
// within its own release, one call deeper per level; here each container is
// held once more first and then released from a list, parents before
// children, so every release frees one level only.
void Json_Release(json_object* root) {
  if (root == nullptr) return;
  std::vector<json_object*> containers;
  std::vector<json_object*> pending{root};
  while (!pending.empty()) {
    json_object* const json = pending.back();
    pending.pop_back();
    if (json_object_is_type(json, json_type_object)) {
      json_object_object_foreach(json, name, member) {
        (void)name;
        if (member != nullptr && (json_object_is_type(member, json_type_object) ||
                                  json_object_is_type(member, json_type_array)))
          pending.push_back(member);
      }
    } else if (json_object_is_type(json, json_type_array)) {
      const size_t length = json_object_array_length(json);
      for (size_t i = 0; i < length; i++) {
        json_object* const element = json_object_array_get_idx(json, i);
        if (element != nullptr && (json_object_is_type(element, json_type_object) ||
                                   json_object_is_type(element, json_type_array)))
          pending.push_back(element);
      }
    }
    if (json != root) containers.push_back(json_object_get(json));
  }
  json_object_put(root);
  for (json_object* json : containers) json_object_put(json);
}

// The game value of a JSON value that is no object or array; false for null
// (not added to a map; a list holds the real 0).
bool Json_ScalarToValue(json_object* json, RValue* out) {
  RValue_SetReal(out, 0);
  switch (json_object_get_type(json)) {
    case json_type_boolean:
      out->val = json_object_get_boolean(json) ? 1 : 0;
      return true;
    case json_type_double:
    case json_type_int:
      out->val = json_object_get_double(json);
      return true;
    case json_type_string:
      RValue_SetString(out, json_object_get_string(json));
      return true;
    default:
      return false;
  }
}

// Makes ds_maps of JSON objects and ds_lists of JSON arrays, with all they
// hold, from a list of frames on the heap rather than by recursion. A nested
// structure takes its pool index before the one that holds it; its value in
// the holder is that index marked DS_MARK_MAP or DS_MARK_LIST. A structure
// that finds no pool index is destroyed with what it holds; its index is
// then -1.
class JsonReader {
 public:
  // Fills an existing map with the members of a JSON object.
  void Fill(json_object* object, CDS_Map* map) {
    OpenObject(object, map);
    Run();
  }
  // The pool index of a new map or list made from a JSON object or array.
  int32_t ToNew(json_object* json) {
    Open(json);
    return Run();
  }

 private:
  struct Frame {
    json_object* json;
    CDS_Map* map;    // for an object
    CDS_List* list;  // for an array
    lh_entry* entry;  // an object's next member
    size_t index;     // an array's next element
    std::string name;  // the member name the structure being made goes to
    bool stored;       // made here: stored in its pool when done
  };

  void OpenObject(json_object* object, CDS_Map* map) {
    m_Frames.push_back(Frame{object, map, nullptr, lh_table_head(json_object_get_object(object)), 0, {}, false});
  }
  void Open(json_object* json) {
    if (json_object_is_type(json, json_type_object)) {
      OpenObject(json, new CDS_Map());
    } else {
      m_Frames.push_back(Frame{json, nullptr, new CDS_List(), nullptr, 0, {}, false});
    }
    m_Frames.back().stored = true;
  }

  static bool IsStructure(json_object* json) {
    return json != nullptr &&
           (json_object_is_type(json, json_type_object) || json_object_is_type(json, json_type_array));
  }

  // Adds a value to the structure of a frame: under the member name for a
  // map (an existing key keeps its value), at the end for a list.
  static void Add(Frame* frame, const char* name, RValue* value) {
    if (frame->map != nullptr) {
      RValue key;
      RValue_SetString(&key, name);
      frame->map->Add(&key, value);
      RValue_Free(&key);
    } else {
      frame->list->Add(value);
    }
    RValue_Free(value);
  }

  // Stores the innermost structure, done, in its pool and hands its marked
  // index to the frame below; the root's index is the result.
  int32_t Close() {
    Frame done = std::move(m_Frames.back());
    m_Frames.pop_back();
    if (!done.stored) return -1;
    int32_t index = -1;
    if (done.map != nullptr) {
      index = g_DS.maps.Store(done.map);
      if (index < 0) delete done.map;
    } else {
      index = g_DS.lists.Store(done.list);
      if (index < 0) delete done.list;
    }
    if (!m_Frames.empty()) {
      RValue value;
      RValue_SetReal(&value, index);
      value.kind |= done.map != nullptr ? DS_MARK_MAP : DS_MARK_LIST;
      Add(&m_Frames.back(), done.name.c_str(), &value);
    }
    return index;
  }

  int32_t Run() {
    int32_t result = -1;
    while (!m_Frames.empty()) {
      Frame& frame = m_Frames.back();
      const char* name = nullptr;
      json_object* member = nullptr;
      if (frame.map != nullptr) {
        if (frame.entry == nullptr) {
          result = Close();
          continue;
        }
        name = static_cast<const char*>(lh_entry_k(frame.entry));
        member = static_cast<json_object*>(lh_entry_v(frame.entry));
        frame.entry = lh_entry_next(frame.entry);
      } else {
        if (frame.index >= json_object_array_length(frame.json)) {
          result = Close();
          continue;
        }
        member = json_object_array_get_idx(frame.json, frame.index++);
      }
      if (IsStructure(member)) {
        std::string held = name != nullptr ? name : "";
        Open(member);  // `frame` is not used after it
        m_Frames.back().name = std::move(held);
        continue;
      }
      RValue value;
      const bool kept = Json_ScalarToValue(member, &value);
      if (kept || frame.list != nullptr) Add(&frame, name, &value);
    }
    return result;
  }

  std::deque<Frame> m_Frames;  // grows without moving the frames
};

// The deepest nesting of brackets in a text, strings (in double or single
// quotes, as json-c reads them) left out.
int Json_NestingOf(const char* text) {
  int depth = 0;
  int deepest = 0;
  char quote = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (quote != 0) {
      if (*p == '\\' && p[1] != '\0') {
        ++p;
      } else if (*p == quote) {
        quote = 0;
      }
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '{' || *p == '[') {
      if (++depth > deepest) deepest = depth;
    } else if ((*p == '}' || *p == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The brackets that open in a text, a bound of its nesting however json-c
// reads its quotes and comments.
int Json_OpeningsOf(const char* text) {
  size_t count = 0;
  for (const char* p = text; *p != '\0'; ++p) count += (*p == '{' || *p == '[') ? 1 : 0;
  return count < size_t(INT32_MAX - 1) ? int(count) : INT32_MAX - 1;
}

// json-c's parse of a whole text with room for the given nesting.
json_object* Json_Parse(const char* text, int depth, json_tokener_error* error) {
  json_tokener* tokener = json_tokener_new_ex(depth < JSON_TOKENER_DEFAULT_DEPTH ? JSON_TOKENER_DEFAULT_DEPTH : depth);
  if (tokener == nullptr) {
    *error = json_tokener_error_size;  // no room for the parse
    return nullptr;
  }
  json_object* parsed = json_tokener_parse_ex(tokener, text, -1);
  *error = json_tokener_get_error(tokener);
  if (*error != json_tokener_success) {
    Json_Release(parsed);
    parsed = nullptr;
  }
  json_tokener_free(tokener);
  return parsed;
}

// The parsed object of a text, or null when it is not a JSON object. The
// parse has room for the text's nesting, however deep.
json_object* Json_ParseObject(const std::string& text) {
  json_tokener_error error = json_tokener_success;
  json_object* parsed = Json_Parse(text.c_str(), Json_NestingOf(text.c_str()) + 1, &error);
  if (parsed == nullptr && error == json_tokener_error_depth)
    parsed = Json_Parse(text.c_str(), Json_OpeningsOf(text.c_str()) + 1, &error);
  if (parsed != nullptr && !json_object_is_type(parsed, json_type_object)) {
    Json_Release(parsed);
    return nullptr;
  }
  return parsed;
}

}  // namespace

void DS_Map_ToJSON(int32_t index, char** out) {
  const CDS_Map* map = g_DS.maps.Get(index);
  if (map == nullptr || out == nullptr) return;
  const std::string text = JsonWriter().Write(map);
  MemoryManager::Free(*out);
  *out = MemoryManager_StrDup(text.c_str(), __FILE__, __LINE__);
}

int32_t DS_Map_FromJSON(const char* text, int32_t index) {
  if (text == nullptr) return -1;
  json_object* object = Json_ParseObject(text);
  if (object == nullptr) return -1;
  int32_t result = -1;
  if (index < 0) {
    result = JsonReader().ToNew(object);
  } else if (CDS_Map* map = g_DS.maps.Get(index)) {
    JsonReader().Fill(object, map);
  }
  Json_Release(object);
  return result;
}

int32_t DS_Json_Decode(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  size_t first = 0;
  while (first < length && std::isspace(static_cast<unsigned char>(text[first]))) first++;
  size_t last = length;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) last--;
  const char open = first < last ? text[first] : '\0';
  const char close = first < last ? text[last - 1] : '\0';

  const std::string asString = std::string("{ \"default\" : \"") + text + "\" }";
  std::string wrapped;
  if (open == '{' && close == '}') {
    wrapped = text;
  } else if (open == '[' && close == ']') {
    wrapped = std::string("{ \"default\" : ") + text + " }";
  } else {
    wrapped = asString;
  }
  json_object* object = Json_ParseObject(wrapped);
  if (object == nullptr) object = Json_ParseObject(asString);
  if (object == nullptr) return -1;
  const int32_t index = JsonReader().ToNew(object);
  Json_Release(object);
  return index;
}
