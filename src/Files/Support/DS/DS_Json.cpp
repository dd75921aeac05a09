#include "Files/Support/DS/DS_Json.h"
#include "Files/Base/RealToInt.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

// The structures being written, from the outermost in: one that comes again
// is written as null.
struct JsonPath {
  std::vector<const void*> open;
  bool Enter(const void* structure) {
    if (open.size() >= size_t(kJsonMaxDepth)) return false;
    for (const void* p : open) {
      if (p == structure) return false;
    }
    open.push_back(structure);
    return true;
  }
  void Leave() { open.pop_back(); }
};

json_object* Json_FromValue(const RValue* value, JsonPath* path);

// A real in the "%lf" form (six decimals) whatever its size.
json_object* Json_NewDouble(double d) {
  const int length = std::snprintf(nullptr, 0, "%lf", d);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%lf", d);
  return json_object_new_double_s(d, text.c_str());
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

json_object* Json_FromMap(const CDS_Map* map, JsonPath* path) {
  if (!path->Enter(map)) return nullptr;
  json_object* object = json_object_new_object();
  const Hash<DS_MapEntry>* hash = map->m_pHash;
  for (int32_t b = 0; b <= hash->m_Mask; ++b) {
    for (const HashNode<DS_MapEntry>* node = hash->m_pBuckets[b].m_pFirst; node != nullptr; node = node->m_pNext) {
      const DS_MapEntry* entry = node->m_pValue;
      const std::string key = Json_KeyText(&entry->key);
      // A key written twice moves to the end with its last value.
      json_object_object_del(object, key.c_str());
      json_object_object_add(object, key.c_str(), Json_FromValue(&entry->value, path));
    }
  }
  path->Leave();
  return object;
}

json_object* Json_FromList(const CDS_List* list, JsonPath* path) {
  if (!path->Enter(list)) return nullptr;
  json_object* array = json_object_new_array();
  for (int32_t i = 0; i < list->m_Count; i++) json_object_array_add(array, Json_FromValue(&list->m_pItems[i], path));
  path->Leave();
  return array;
}

// Every row's elements, row after row, in one array.
json_object* Json_FromArray(const RValueArray* values, JsonPath* path) {
  if (values == nullptr) return json_object_new_array();
  if (!path->Enter(values)) return nullptr;
  json_object* array = json_object_new_array();
  for (int32_t r = 0; r < values->rowCount; r++) {
    const RValueArrayRow& row = values->pRows[r];
    for (int32_t i = 0; i < row.length; i++) json_object_array_add(array, Json_FromValue(&row.pItems[i], path));
  }
  path->Leave();
  return array;
}

json_object* Json_FromValue(const RValue* value, JsonPath* path) {
  if (RValue_Kind(value) == VALUE_REAL && (value->kind & DS_MARK_MAP) != 0) {
    const CDS_Map* map = g_DS.maps.Get(Real_IndexToInt32(value->val));
    return map != nullptr ? Json_FromMap(map, path) : nullptr;
  }
  if (RValue_Kind(value) == VALUE_REAL && (value->kind & DS_MARK_LIST) != 0) {
    const CDS_List* list = g_DS.lists.Get(Real_IndexToInt32(value->val));
    return list != nullptr ? Json_FromList(list, path) : nullptr;
  }
  if (value->kind == VALUE_REAL) return Json_NewDouble(value->val);
  switch (RValue_Kind(value)) {
    case VALUE_STRING:
      return json_object_new_string(value->pString != nullptr ? value->pString : "");
    case VALUE_ARRAY:
      return Json_FromArray(value->pArray, path);
    case VALUE_UNDEFINED:
      return json_object_new_object();
    default:
      return nullptr;
  }
}

int32_t Json_ToNewMap(json_object* object);
int32_t Json_ToNewList(json_object* array);

// The game value of a JSON value; false for null (not added to a map).
bool Json_ToValue(json_object* json, RValue* out) {
  RValue_SetReal(out, 0);
  switch (json_object_get_type(json)) {
    case json_type_object:
      out->val = Json_ToNewMap(json);
      out->kind = VALUE_REAL | DS_MARK_MAP;
      return true;
    case json_type_array:
      out->val = Json_ToNewList(json);
      out->kind = VALUE_REAL | DS_MARK_LIST;
      return true;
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

void Json_FillMap(json_object* object, CDS_Map* map) {
  json_object_object_foreach(object, name, member) {
    RValue value;
    if (!Json_ToValue(member, &value)) continue;
    RValue key;
    RValue_SetString(&key, name);
    map->Add(&key, &value);
    RValue_Free(&key);
    RValue_Free(&value);
  }
}

// A structure made here that finds no pool index is destroyed with what it
// holds; its index is then -1.
int32_t Json_ToNewMap(json_object* object) {
  CDS_Map* map = new CDS_Map();
  Json_FillMap(object, map);
  const int32_t index = g_DS.maps.Store(map);
  if (index < 0) delete map;
  return index;
}

int32_t Json_ToNewList(json_object* array) {
  CDS_List* list = new CDS_List();
  const size_t length = json_object_array_length(array);
  for (size_t i = 0; i < length; i++) {
    RValue value;
    Json_ToValue(json_object_array_get_idx(array, i), &value);
    list->Add(&value);
    RValue_Free(&value);
  }
  const int32_t index = g_DS.lists.Store(list);
  if (index < 0) delete list;
  return index;
}

// The parsed object of a text, or null when it is not a JSON object.
json_object* Json_ParseObject(const std::string& text) {
  json_object* parsed = json_tokener_parse(text.c_str());
  if (parsed != nullptr && !json_object_is_type(parsed, json_type_object)) {
    json_object_put(parsed);
    return nullptr;
  }
  return parsed;
}

}  // namespace

void DS_Map_ToJSON(int32_t index, char** out) {
  const CDS_Map* map = g_DS.maps.Get(index);
  if (map == nullptr || out == nullptr) return;
  JsonPath path;
  json_object* object = Json_FromMap(map, &path);
  const char* text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
  MemoryManager::Free(*out);
  *out = MemoryManager_StrDup(text != nullptr ? text : "", __FILE__, __LINE__);
  json_object_put(object);
}

int32_t DS_Map_FromJSON(const char* text, int32_t index) {
  if (text == nullptr) return -1;
  json_object* object = Json_ParseObject(text);
  if (object == nullptr) return -1;
  int32_t result = -1;
  if (index < 0) {
    result = Json_ToNewMap(object);
  } else if (CDS_Map* map = g_DS.maps.Get(index)) {
    Json_FillMap(object, map);
  }
  json_object_put(object);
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
  const int32_t index = Json_ToNewMap(object);
  json_object_put(object);
  return index;
}
