// EXTN: u32 package count and the package record offsets (0 for an empty
// slot), then the records, each followed by what it points to:
//   package {first text, name, third text, file count, file offsets}
//   file {name, finalization name, initialization name, kind, function count,
//         function offsets}
//   function {name, id, call type, result type, external name, argument
//             count, argument types}
// Written after OPTN, before anything that holds code, so that the loader
// knows extension names before it resolves calls.
#include <json-c/json.h>

#include <set>

#include "Pack_Game.h"
#include "Pack_Json.h"

namespace {

// Throws at the first key of obj that is not in known, so a misspelt key stops the pack instead of
// being dropped silently. obj must already be checked to be an object, because json-c's foreach
// macro reads its table without testing the type.
void Keys(json_object* obj, const std::string& where, const std::set<std::string>& known) {
  json_object_object_foreach(obj, key, value) {
    (void)value;
    if (known.count(key) == 0) throw PackError(where + ": unknown key \"" + key + "\"");
  }
}

// A missing member gives the empty string, so callers cannot tell a text left out from one written
// as "".
std::string Text(json_object* obj, const char* key, const std::string& where) {
  json_object* v = PackJson_Member(obj, key, json_type_string, where);
  return v != nullptr ? json_object_get_string(v) : std::string();
}

// Maps the two type words to the numbers the record stores, text to 1 and real to 2. A missing
// member gives otherwise; a misspelt word throws.
uint32_t Kind(json_object* obj, const char* key, uint32_t otherwise, const std::string& where) {
  json_object* v = PackJson_Member(obj, key, json_type_string, where);
  if (v == nullptr) return otherwise;
  const std::string kind = json_object_get_string(v);
  if (kind == "real") return 2;
  if (kind == "text") return 1;
  throw PackError(where + ": \"" + key + "\" is \"real\" or \"text\"");
}

// json-c hands a JSON null over as a null pointer, which fails the type test, so files and
// functions cannot have empty slots as packages can.
json_object* Object(json_object* array, size_t i, const std::string& where) {
  json_object* entry = json_object_array_get_idx(array, i);
  if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry must be an object");
  return entry;
}

// nextId is the id for a function that gives none. It is passed by reference through ReadFile, so
// the numbering runs on across files and packages.
PackExtensionFunction ReadFunction(json_object* obj, int32_t& nextId) {
  const std::string where = "extensions: functions";
  Keys(obj, where, {"name", "external", "id", "call_type", "result", "args"});
  PackExtensionFunction f;
  f.name = Text(obj, "name", where);
  f.external = Text(obj, "external", where);
  if (f.name.empty()) throw PackError(where + ": a function needs \"name\"");
  // From here on neither text is empty, which lets PackChunk_EXTN write both with StringRef
  // instead of StringRefOrNone.
  if (f.external.empty()) f.external = f.name;
  json_object* v = nullptr;
  // An "id" of null counts as left out.
  f.id = json_object_object_get_ex(obj, "id", &v) && v != nullptr
             ? static_cast<int32_t>(PackJson_Int(v, "id", 0, 1000000, where))
             : nextId;
  // The count goes on from the function just read, not from the greatest id so far: 5, none, 2,
  // none become 5, 6, 2, 3.
  nextId = f.id + 1;
  if (json_object_object_get_ex(obj, "call_type", &v) && v != nullptr) {
    f.callType = static_cast<uint32_t>(PackJson_Int(v, "call_type", 0, UINT32_MAX, where));
  }
  f.resultType = Kind(obj, "result", 2, where);
  if (json_object* args = PackJson_Member(obj, "args", json_type_array, where)) {
    for (size_t i = 0; i < json_object_array_length(args); i++) {
      json_object* arg = json_object_array_get_idx(args, i);
      // An argument that is not a string becomes "" here and so fails the same test as a wrong
      // word.
      const char* kind = json_object_is_type(arg, json_type_string) ? json_object_get_string(arg) : "";
      if (std::string(kind) != "real" && std::string(kind) != "text")
        throw PackError(where + ": an argument is \"real\" or \"text\"");
      // The same numbers as Kind gives; the test above has left only the two words.
      f.argTypes.push_back(std::string(kind) == "text" ? 1 : 2);
    }
  }
  return f;
}

PackExtensionFile ReadFile(json_object* obj, int32_t& nextId) {
  const std::string where = "extensions: files";
  Keys(obj, where, {"name", "kind", "init", "final", "functions"});
  PackExtensionFile file;
  file.name = Text(obj, "name", where);
  json_object* v = nullptr;
  if (json_object_object_get_ex(obj, "kind", &v) && v != nullptr) {
    file.kind = static_cast<uint32_t>(PackJson_Int(v, "kind", 0, UINT32_MAX, where));
  }
  file.init = Text(obj, "init", where);
  file.final = Text(obj, "final", where);
  if (json_object* functions = PackJson_Member(obj, "functions", json_type_array, where)) {
    for (size_t i = 0; i < json_object_array_length(functions); i++) {
      file.functions.push_back(ReadFunction(Object(functions, i, where), nextId));
    }
  }
  return file;
}

}  // namespace

// Without an "extensions" member game.extensions stays as it was.
void Pack_ReadExtensions(json_object* root, PackGame& game) {
  json_object* list = PackJson_Member(root, "extensions", json_type_array, "project.json");
  if (list == nullptr) return;
  // Declared outside the loop so that ids continue between packages: after a package with ids 0 to
  // 2, the next starts at 3.
  int32_t nextId = 0;
  for (size_t i = 0; i < json_object_array_length(list); i++) {
    PackExtension package;
    json_object* entry = json_object_array_get_idx(list, i);
    // A null entry still takes its place in the list, so the packages after it keep their index.
    if (entry == nullptr) {
      package.present = false;
      game.extensions.push_back(package);
      continue;
    }
    if (!json_object_is_type(entry, json_type_object)) throw PackError("extensions: an entry must be an object");
    Keys(entry, "extensions", {"name", "first_text", "third_text", "files"});
    package.name = Text(entry, "name", "extensions");
    package.firstText = Text(entry, "first_text", "extensions");
    package.thirdText = Text(entry, "third_text", "extensions");
    if (json_object* files = PackJson_Member(entry, "files", json_type_array, "extensions")) {
      for (size_t k = 0; k < json_object_array_length(files); k++) {
        package.files.push_back(ReadFile(Object(files, k, "extensions: files"), nextId));
      }
    }
    game.extensions.push_back(std::move(package));
  }
}

// Writes depth first: a package's fields, its file table, then each file followed at once by its
// function table and function records.
void PackChunk_EXTN(PackImage& image, const PackGame& game) {
  // A list holding only empty slots is not empty and still gets its chunk, with every offset 0.
  if (game.extensions.empty()) return;
  const uint32_t chunk = image.BeginChunk("EXTN");
  const uint32_t packages = image.OffsetTable(game.extensions.size());
  for (size_t p = 0; p < game.extensions.size(); p++) {
    const PackExtension& package = game.extensions[p];
    if (!package.present) continue;
    // PatchOffset points the table entry at the current position, so it must come directly before
    // the record's first field. The same holds for files and functions below.
    image.PatchOffset(packages, p);
    image.StringRefOrNone(package.firstText);
    image.StringRefOrNone(package.name);
    image.StringRefOrNone(package.thirdText);
    const uint32_t files = image.OffsetTable(package.files.size());
    for (size_t f = 0; f < package.files.size(); f++) {
      const PackExtensionFile& file = package.files[f];
      image.PatchOffset(files, f);
      image.StringRefOrNone(file.name);
      // Finalization comes before initialization in the record. Both are plain texts, so swapping
      // the two lines would raise no error here.
      image.StringRefOrNone(file.final);
      image.StringRefOrNone(file.init);
      image.U32(file.kind);
      const uint32_t functions = image.OffsetTable(file.functions.size());
      for (size_t k = 0; k < file.functions.size(); k++) {
        const PackExtensionFunction& function = file.functions[k];
        image.PatchOffset(functions, k);
        image.StringRef(function.name);
        image.I32(function.id);
        image.U32(function.callType);
        image.U32(function.resultType);
        image.StringRef(function.external);
        // The count must match the number of types that follow, since the argument types have no
        // offset table.
        image.U32(static_cast<uint32_t>(function.argTypes.size()));
        for (const uint32_t type : function.argTypes) image.U32(type);
      }
    }
  }
  image.EndChunk(chunk);
}
