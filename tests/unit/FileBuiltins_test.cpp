// The file family's formats and edge cases that a game test cannot pin down
// exactly: json-c's text of every kind of value, structures that hold
// themselves, the keyed signature of secure maps, INI numbers of any size,
// bytes that are not text, seeks past what a file can hold and the file
// search's attribute filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_FileBinary.h"
#include "Files/Function/Function_FileText.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/FileFind.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Json.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include <json-c/json.h>
#include "Files/Support/DS/DS_MapSecure.h"
#include "Files/Support/Support_Hash.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "Values_fixture.h"

using values_fixture::Real;
using values_fixture::Str;

namespace {

class FileBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folders.Make("/tmp/tess_filebuiltins_XXXXXX");
    console_capture::CaptureConsole();
    // The error state is global, so a fatal error raised by an earlier test would otherwise still
    // be set here.
    g_ErrorState.fatalError = 0;
    FileText_InitTable();
    FileBin_InitTable();
  }
  void TearDown() override {
    FileText_CloseAll();
    // The tests leave their lists and maps in the global tables. Detach hands the structure over
    // to the caller, so a slot that a test has already emptied leaves nothing to delete here.
    for (int32_t i = 0; i < g_DS.lists.count; ++i) delete g_DS.lists.Detach(i);
    for (int32_t i = 0; i < g_DS.maps.count; ++i) delete g_DS.maps.Detach(i);
    g_ErrorState.fatalError = 0;
    console_capture::ReleaseConsole();
    m_Folders.Remove();
  }

  // Calls a routine with the arguments (borrowed) and returns its result,
  // which the caller frees.
  static RValue Call(TRoutine routine, std::vector<RValue> args) {
    RValue result{};
    // A routine that writes no result therefore appears to return a real 0.
    RValue_SetReal(&result, 0);
    // An empty argument list is passed as null, since data() of an empty vector has no specified
    // value.
    routine(result, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
    return result;
  }
  // Takes over the value: the text is copied out before the value is freed, so callers can pass a
  // call's result straight in. The substitute text makes a result of the wrong kind show up in the
  // comparison.
  static std::string Text(RValue value) {
    std::string text = RValue_Kind(&value) == VALUE_STRING && value.pString ? value.pString : "<not a string>";
    RValue_Free(&value);
    return text;
  }

  // The table owns the new map and the test works with its index; TearDown deletes what is left.
  static int32_t NewMap() { return g_DS.maps.Store(new CDS_Map()); }
  static int32_t NewList() { return g_DS.lists.Store(new CDS_List()); }
  static std::string Json(int32_t map) {
    // Starts as null so that a refused map, which sets no text, can be told from a map that gives
    // an empty one.
    char* text = nullptr;
    DS_Map_ToJSON(map, &text);
    std::string out = text != nullptr ? text : "<none>";
    MemoryManager::Free(text);
    return out;
  }
  // A reference to a structure is a real that holds its index, with a mark bit added to the kind.
  // Real(3) with DS_MARK_MAP means map 3, and without the mark it is just the number 3.
  static RValue Marked(int32_t index, uint32_t mark) {
    RValue v = Real(index);
    v.kind |= mark;
    return v;
  }

  HostFolders m_Folders;
};

TEST_F(FileBuiltins, JsonTextOfEveryKindOfValue) {
  struct Case {
    RValue key;
    RValue value;
    const char* text;
  };
  RValue undefined{};
  RValue_SetUndefined(&undefined);
  RValue int32{};
  // The kind is set by hand to get a value that the JSON writer has no form for; it is expected as
  // null.
  int32.v32 = 5;
  int32.kind = VALUE_INT32;
  // Real keys are cut toward zero, so 2.7 becomes "2" and -3.9 becomes "-3". Real values get six
  // decimals, an undefined value becomes an empty object, and a mark with an index that has no
  // map, here 99, becomes null.
  const Case cases[] = {
      {Str("a"), Real(1), "{ \"a\": 1.000000 }"},
      {Real(2.7), Str("two"), "{ \"2\": \"two\" }"},
      {Real(-3.9), Real(-0.5), "{ \"-3\": -0.500000 }"},
      {Str("q\"/"), Str("line\nbreak"), "{ \"q\\\"\\/\": \"line\\nbreak\" }"},
      {Str("u"), undefined, "{ \"u\": { } }"},
      {Str("i"), int32, "{ \"i\": null }"},
      {Str("big"), Real(1e20), "{ \"big\": 100000000000000000000.000000 }"},
      {Str("gone"), Marked(99, DS_MARK_MAP), "{ \"gone\": null }"},
  };
  for (const Case& c : cases) {
    const int32_t map = NewMap();
    DS_Map_Get(map)->Add(&c.key, &c.value);
    EXPECT_EQ(Json(map), c.text);
    delete g_DS.maps.Detach(map);
  }
  // The table is const, so the texts are freed through copies of the values that share the same
  // pointers. This comes after the maps are gone.
  for (const Case& c : cases) {
    RValue key = c.key, value = c.value;
    RValue_Free(&key);
    if (RValue_Kind(&value) == VALUE_STRING) RValue_Free(&value);
  }
  EXPECT_EQ(Json(-1), "<none>");
}

TEST_F(FileBuiltins, JsonWritesARepeatedStructureAsNullInsteadOfRecursing) {
  const int32_t outer = NewMap();
  const int32_t inner = NewMap();
  const int32_t list = NewList();
  RValue a = Str("a"), b = Str("b"), l = Str("l");
  const RValue toInner = Marked(inner, DS_MARK_MAP), toOuter = Marked(outer, DS_MARK_MAP);
  const RValue toList = Marked(list, DS_MARK_LIST);
  DS_Map_Get(outer)->Add(&b, &toInner);
  DS_Map_Get(inner)->Add(&a, &toOuter);
  DS_Map_Get(inner)->Add(&l, &toList);
  // The list holds itself and the map that holds it. Writing outer opens outer, inner and list in
  // turn, so "a" meets the open outer, and both members of the list meet structures that are still
  // open: three nulls in all.
  g_DS.lists.Get(list)->Add(&toList);
  g_DS.lists.Get(list)->Add(&toInner);
  const std::string text = Json(outer);
  EXPECT_NE(text.find("\"a\": null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"l\": [ null, null ]"), std::string::npos) << text;
  RValue_Free(&a);
  RValue_Free(&b);
  RValue_Free(&l);
}

// json-c's own tree and writer, by the rules of the JSON converters, for
// structures shallow enough to recurse over: the writer that walks without
// recursion must give the same bytes.
json_object* ReferenceJson(const RValue* value, std::vector<const void*>* open);
// open is the path of structures from the root to the current one, not a set of all that were
// seen. A structure on the path gives null, while one that is merely used twice side by side is
// written twice.
json_object* ReferenceJsonOf(const void* structure, std::vector<const void*>* open, bool map) {
  for (const void* p : *open)
    if (p == structure) return nullptr;
  open->push_back(structure);
  json_object* json = map ? json_object_new_object() : json_object_new_array();
  if (map) {
    const Hash<DS_MapEntry>* hash = static_cast<const CDS_Map*>(structure)->m_pHash;
    // m_Mask is the highest bucket index, so the bound is inclusive. Members come out in bucket
    // order, and the writer under test has to walk the same way for the bytes to agree.
    for (int32_t b = 0; b <= hash->m_Mask; ++b) {
      for (const HashNode<DS_MapEntry>* node = hash->m_pBuckets[b].m_pFirst; node != nullptr; node = node->m_pNext) {
        const RValue* key = &node->m_pValue->key;
        const std::string text = RValue_Kind(key) == VALUE_STRING ? std::string(key->pString)
                                                                  : std::to_string(int32_t(key->val));
        // Different keys can share a text, such as 2 and 2.7. json-c would replace the value and
        // keep the old member's position; deleting first moves the member to the end.
        json_object_object_del(json, text.c_str());
        // The object takes ownership of the new value, and a null pointer is stored and later
        // written as null.
        json_object_object_add(json, text.c_str(), ReferenceJson(&node->m_pValue->value, open));
      }
    }
  } else {
    const CDS_List* list = static_cast<const CDS_List*>(structure);
    for (int32_t i = 0; i < list->m_Count; ++i) json_object_array_add(json, ReferenceJson(&list->m_pItems[i], open));
  }
  // Leaves the path again, so that a sibling can refer to the same structure.
  open->pop_back();
  return json;
}
json_object* ReferenceJson(const RValue* value, std::vector<const void*>* open) {
  // The marks are tested before the kind because a marked value is a real underneath and would
  // otherwise be written as its index.
  if ((value->kind & DS_MARK_MAP) != 0) {
    const CDS_Map* map = g_DS.maps.Get(int32_t(value->val));
    return map != nullptr ? ReferenceJsonOf(map, open, true) : nullptr;
  }
  if ((value->kind & DS_MARK_LIST) != 0) {
    const CDS_List* list = g_DS.lists.Get(int32_t(value->val));
    return list != nullptr ? ReferenceJsonOf(list, open, false) : nullptr;
  }
  switch (RValue_Kind(value)) {
    case VALUE_REAL: {
      // The longest %lf text is a sign, 309 digits, the point and six decimals, 317 characters, so
      // the buffer holds any double.
      char text[512];
      std::snprintf(text, sizeof text, "%lf", value->val);
      // json-c keeps the given text for output, which preserves the six decimals in place of its
      // own number format.
      return json_object_new_double_s(value->val, text);
    }
    case VALUE_STRING: return json_object_new_string(value->pString);
    case VALUE_UNDEFINED: return json_object_new_object();
    // The rows are joined into one flat JSON array, so the row boundaries are lost. Arrays are not
    // entered on the open path.
    case VALUE_ARRAY: {
      json_object* array = json_object_new_array();
      for (int32_t r = 0; value->pArray != nullptr && r < value->pArray->rowCount; ++r)
        for (int32_t c = 0; c < value->pArray->pRows[r].length; ++c)
          json_object_array_add(array, ReferenceJson(&value->pArray->pRows[r].pItems[c], open));
      return array;
    }
    default: return nullptr;
  }
}

TEST_F(FileBuiltins, JsonTextOfNestedStructuresIsJsonCs) {
  // Maps and lists nested three deep with every kind of member, a key text
  // that two real keys share, an array of two rows, a list that holds its
  // holder and one nested 40 deep (past json-c's default parse depth of 32).
  RValue values[] = {Real(1.5), Str("q\"/\u00e9\n"), Real(-1e20), Str(""), RValue{}};
  RValue_SetUndefined(&values[4]);
  const int32_t root = NewMap();
  int32_t list = NewList();
  for (int k = 0; k < 3; ++k) {
    const int32_t map = NewMap();
    for (int i = 0; i < 5; ++i) {
      // The factor k makes keys collide on purpose: five times "k0" for k = 0, then "k0" to "k4",
      // then "k0", "k2" up to "k8".
      RValue key = Str(("k" + std::to_string(i * k)).c_str());
      DS_Map_Get(map)->Add(&key, &values[i]);
      RValue_Free(&key);
    }
    // Two separate keys in the map that both become the text "2".
    RValue realKey = Real(2), sameText = Real(2.7), number = Real(k);
    DS_Map_Get(map)->Add(&realKey, &number);
    DS_Map_Get(map)->Add(&sameText, &values[1]);
    // Refers to the list of the previous round. It has to be taken before list is replaced below,
    // which builds a chain of list, map, list, map down to the first, empty list.
    const RValue toList = Marked(list, DS_MARK_LIST);
    RValue key = Str("list");
    DS_Map_Get(map)->Add(&key, &toList);
    RValue_Free(&key);
    list = NewList();
    const RValue toMap = Marked(map, DS_MARK_MAP);
    g_DS.lists.Get(list)->Add(&toMap);
    g_DS.lists.Get(list)->Add(&values[k]);
  }
  RValue array = Real(0);
  RValue one = Real(1), two = Str("2");
  RValueArray_SetElement(&array, &one, 0);
  // The high index puts this element into a second row, so the array covers the joining of rows.
  RValueArray_SetElement(&array, &two, 32001);
  g_DS.lists.Get(list)->Add(&array);
  const RValue toRoot = Marked(root, DS_MARK_MAP);
  // Closes a cycle: root holds this list under "top", and the list holds root, which must come out
  // as null.
  g_DS.lists.Get(list)->Add(&toRoot);
  int32_t deep = NewList();
  // Each round wraps the previous list, giving [1.5, [1.5, ...]] with 40 levels around an empty
  // list.
  for (int k = 0; k < 40; ++k) {
    const int32_t outer = NewList();
    const RValue toDeep = Marked(deep, DS_MARK_LIST);
    g_DS.lists.Get(outer)->Add(&values[0]);
    g_DS.lists.Get(outer)->Add(&toDeep);
    deep = outer;
  }
  RValue key = Str("top"), deepKey = Str("deep");
  const RValue toList = Marked(list, DS_MARK_LIST), toDeep = Marked(deep, DS_MARK_LIST);
  DS_Map_Get(root)->Add(&key, &toList);
  DS_Map_Get(root)->Add(&deepKey, &toDeep);

  std::vector<const void*> open;
  json_object* reference = ReferenceJsonOf(DS_Map_Get(root), &open, true);
  // The returned text belongs to the json-c object, so it is copied into a string before the
  // object is released.
  const std::string expected = json_object_to_json_string_ext(reference, JSON_C_TO_STRING_SPACED);
  json_object_put(reference);
  const std::string text = Json(root);
  EXPECT_EQ(text, expected);

  // What it writes reads back as the same text.
  const int32_t decoded = DS_Json_Decode(text.c_str());
  ASSERT_GE(decoded, 0);
  // Text that is no JSON can also decode to a map, with the raw text under "default". Finding the
  // nested brackets shows that real lists came back.
  EXPECT_NE(Json(decoded).find("\"deep\": [ 1.500000, [ 1.500000, [ 1.500000,"), std::string::npos);
  RValue_Free(&key);
  RValue_Free(&deepKey);
  RValue_Free(&array);
  RValue_Free(&two);
  for (RValue& v : values) RValue_Free(&v);
}

TEST_F(FileBuiltins, JsonDecodeWrapsWhatIsNoObject) {
  struct Case {
    const char* text;
    const char* defaultText;  // null: the result is -1
  };
  // Text without quotes that is no object is kept as a string under "default", even "123", which
  // does not become a number. Broken text with a quote in it gives -1. The array shows that white
  // space around it is ignored; "<list>" is a marker of this table.
  const Case cases[] = {
      {"123", "123"},
      {"", ""},
      {"{ no quotes here }", "{ no quotes here }"},
      {"not \" json", nullptr},
      {"\n\t[ \"x\" ] \r\n", "<list>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t map = DS_Json_Decode(c.text);
    if (c.defaultText == nullptr) {
      EXPECT_EQ(map, -1);
      continue;
    }
    ASSERT_GE(map, 0);
    RValue key = Str("default");
    const DS_MapEntry* entry = DS_Map_Get(map)->Find(&key);
    RValue_Free(&key);
    ASSERT_NE(entry, nullptr);
    if (std::strcmp(c.defaultText, "<list>") == 0) {
      // Compares the whole kind, so the value must be a real with the list mark and nothing else.
      EXPECT_EQ(entry->value.kind, VALUE_REAL | DS_MARK_LIST);
    } else {
      ASSERT_EQ(entry->value.kind, uint32_t(VALUE_STRING));
      EXPECT_STREQ(entry->value.pString, c.defaultText);
    }
  }
}

TEST_F(FileBuiltins, HmacSha1MatchesTheStandardVectors) {
  uint8_t digest[20];
  const std::string key(20, '\x0b');
  // The two keys cover both paths of HMAC with SHA-1: 20 bytes fit the 64-byte block and are
  // padded, while 80 bytes exceed it and are hashed first.
  HMAC_SHA1(key.data(), key.size(), "Hi There", 8, digest);
  char hex[41];
  // Each step writes two digits and a terminator that the next step overwrites: 40 digits and one
  // final zero fill the 41 characters.
  for (int i = 0; i < 20; i++) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  EXPECT_STREQ(hex, "b617318655057264e28bc0b6fb378c8ef146be00");
  const std::string longKey(80, '\xaa');
  HMAC_SHA1(longKey.data(), longKey.size(), "Test Using Larger Than Block-Size Key - Hash Key First", 54, digest);
  for (int i = 0; i < 20; i++) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  EXPECT_STREQ(hex, "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST_F(FileBuiltins, SecureMapLoadsOnlyUnderTheDeviceThatSavedIt) {
  const int32_t map = NewMap();
  RValue key = Str("score"), value = Real(42);
  DS_Map_Get(map)->Add(&key, &value);
  RValue_Free(&key);
  // The last argument identifies the device. It enters the signature, so loading must repeat it
  // exactly.
  ASSERT_EQ(DS_Map_SecureSave(map, "s/secure.dat", "machine\nuser"), 1);
  const std::string file = ReadHostFile(m_Folders.temp + "/local/s/secure.dat");
  ASSERT_GT(file.size(), kSecureSignatureSize);
  // The file starts with the signature as lowercase hex digits, and the body follows.
  EXPECT_EQ(file.substr(0, kSecureSignatureSize).find_first_not_of("0123456789abcdef"), std::string::npos);

  const int32_t loaded = DS_Map_SecureLoad("s/secure.dat", "machine\nuser");
  ASSERT_GE(loaded, 0);
  EXPECT_EQ(Json(loaded), "{ \"score\": 42.000000 }");
  EXPECT_EQ(DS_Map_SecureLoad("s/secure.dat", "machine\nother user"), -1);
  EXPECT_EQ(DS_Map_SecureLoad("s/missing.dat", "machine\nuser"), -1);
  // A signature that is right for another body.
  std::string swapped = file;
  // Picks a letter that differs from the present last byte, so the body is sure to change while
  // the signature stays.
  swapped.back() = swapped.back() == 'A' ? 'B' : 'A';
  EXPECT_EQ(DS_Map_SecureLoadBytes(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size(), "machine\nuser"), -1);
  EXPECT_EQ(DS_Map_SecureSave(map, "../outside.dat", "machine\nuser"), 0);
}

TEST_F(FileBuiltins, IniNumbersOfAnySizeFitTheirText) {
  RValue name = Str("n.ini"), section = Str("s"), k = Str("k"), missing = Str("m");
  Call(F_IniOpen, {name});
  Call(F_IniWriteReal, {section, k, Real(1e308)});
  const std::string text = Text(Call(F_IniReadString, {section, k, Str("")}));
  // 1e308 has 309 digits, followed by the point and six decimals, 316 characters in all.
  EXPECT_EQ(text.size(), 309u + 7u);
  EXPECT_EQ(text.substr(text.size() - 7), ".000000");
  // The key is missing, so the default is returned. A real default becomes whole-number text and
  // is clamped to the 32-bit range.
  EXPECT_EQ(Text(Call(F_IniReadString, {section, missing, Real(1e300)})), "2147483647");
  EXPECT_EQ(Text(Call(F_IniReadString, {section, missing, Real(-1e300)})), "-2147483648");
  RValue_Free(&name);
  RValue_Free(&section);
  RValue_Free(&k);
  RValue_Free(&missing);
}

TEST_F(FileBuiltins, TextReadsEveryByteValue) {
  // The literal is split after \xff because the b would otherwise be read as another hex digit.
  RValue text = Str("a\xff" "b\r\nc");
  RValue handle = Call(F_FileTextOpenFromString, {text});
  EXPECT_EQ(handle.val, 1);
  // Reading a string stops in front of the line break. Reading the rest of the line then returns
  // the break itself, which moves on to the next line.
  EXPECT_EQ(Text(Call(F_FileTextReadString, {handle})), "a\xff" "b");
  EXPECT_EQ(Text(Call(F_FileTextReadln, {handle})), "\r\n");
  EXPECT_EQ(Text(Call(F_FileTextReadString, {handle})), "c");
  RValue_Free(&text);
}

TEST_F(FileBuiltins, BinarySeeksPastWhatAFileCanHoldAreRefused) {
  RValue name = Str("b.dat");
  RValue handle = Call(F_FileBinOpen, {name, Real(1)});
  ASSERT_EQ(handle.val, 1);
  Call(F_FileBinSeek, {handle, Real(10)});
  // 8589934592 is beyond what a file may hold here, so the seek is ignored and the position stays
  // 10. A fraction is cut: 2.5 seeks to 2.
  Call(F_FileBinSeek, {handle, Real(4294967296.0 * 2)});
  EXPECT_EQ(Call(F_FileBinPosition, {handle}).val, 10);
  Call(F_FileBinSeek, {handle, Real(2.5)});
  EXPECT_EQ(Call(F_FileBinPosition, {handle}).val, 2);
  Call(F_FileBinWriteByte, {handle, Real(7)});
  Call(F_FileBinClose, {handle});
  // The byte written at position 2 makes the file three bytes long, with zeros in front. The
  // earlier seek to 10 did not extend it.
  EXPECT_EQ(ReadHostFile(m_Folders.temp + "/local/b.dat"), std::string("\0\0\x07", 3));
  RValue_Free(&name);
}

TEST_F(FileBuiltins, FileSearchFiltersByAttributes) {
  WriteHostFile(m_Folders.temp + "/local/a.txt", "a");
  WriteHostFile(m_Folders.temp + "/local/.hidden", "h");
  WriteHostFile(m_Folders.temp + "/local/dir/x", "x");
  WriteHostFile(m_Folders.temp + "/inst/a.txt", "package copy");
  WriteHostFile(m_Folders.temp + "/inst/b[1].txt", "b");
  struct Case {
    const char* pattern;
    double filter;
    const char* names;
  };
  // a.txt exists in both roots and is listed once, with the local names. Filter 16 adds folders
  // and 2 leaves just the hidden file. The brackets in "b[1].txt" are plain characters, not a set.
  const Case cases[] = {
      // The local folder's names first, each folder's in name order.
      {"*", 0, ".hidden a.txt b[1].txt"},
      {"*", 16, ".hidden a.txt dir b[1].txt"},
      {"*", 2, ".hidden"},
      {"*", 32, ".hidden a.txt b[1].txt"},
      {"b[1].txt", 0, "b[1].txt"},
      {"?.txt", -1, "a.txt"},
      {"nothing*", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.filter));
    char save[kLoadSavePathSize], bundle[kLoadSavePathSize];
    LoadSave_SavePath(c.pattern, save);
    LoadSave_BundlePath(c.pattern, bundle);
    FileFindList list{};
    FileFind_ListMatches(&list, save, bundle, c.filter);
    std::string names;
    // The names belong to the list, so they are joined into a string before the list is cleared.
    for (int32_t i = 0; i < list.count; i++) names += (i ? " " : "") + std::string(list.names[i]);
    FileFind_Clear(&list);
    EXPECT_EQ(names, c.names);
  }
  // Patterns that name a root list nothing of the folders above it.
  for (const char* pattern : {"", ".", "dir/.."}) {
    RValue text = Str(pattern);
    EXPECT_EQ(Text(Call(F_FileFindFirst, {text, Real(16)})), "") << pattern;
    RValue_Free(&text);
  }
  Call(F_FileFindClose, {});
  char path[kLoadSavePathSize];
  LoadSave_SavePath("a.txt", path);
  // A plain file reports 32, a folder 16 and a missing path 0.
  EXPECT_EQ(FileFind_GetAttributes(path), 32u);
  LoadSave_SavePath("dir", path);
  EXPECT_EQ(FileFind_GetAttributes(path), 16u);
  LoadSave_SavePath("missing", path);
  EXPECT_EQ(FileFind_GetAttributes(path), 0u);
}

}  // namespace

TEST(FileFamily, RegistersItsBuiltinsInTheFamilyOrder) {
  // Counts from the present end of the table, since other families may have registered before.
  const int32_t before = g_Builtins.count;
  Function_File_Register();
  const BuiltinFunction* const first = &g_Builtins.pFunctions[before];
  // 83 names, of which the four HTTP builtins register with the HTTP family.
  ASSERT_EQ(g_Builtins.count - before, 79);
  // Spot checks at fixed positions: a builtin added or removed in the middle shifts all later ones
  // and fails here. Position 78 is the last of the 79.
  EXPECT_STREQ(first[0].name, "file_bin_open");
  EXPECT_STREQ(first[8].name, "file_text_open_from_string");
  EXPECT_STREQ(first[32].name, "file_exists");
  EXPECT_STREQ(first[49].name, "execute_program");
  EXPECT_EQ(first[49].argCount, 3);
  EXPECT_STREQ(first[65].name, "ini_open_from_string");
  EXPECT_STREQ(first[75].name, "ini_section_delete");
  EXPECT_STREQ(first[76].name, "json_encode");
  EXPECT_STREQ(first[78].name, "zip_unzip");
  EXPECT_EQ(first[78].argCount, 2);
  Code_Function_Free();
}
