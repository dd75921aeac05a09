// BGND: backgrounds read from project.json's "backgrounds" and written in the
// runner's record layout.
#include "Pack_Background.h"

#include <json-c/json.h>

#include <cstring>
#include <filesystem>

#include "Pack_Game.h"
#include "Pack_Texture.h"

namespace {

// Turns the project's background array into records in two passes. Reading checks each entry
// strictly, hands its PNG to the shared texture set and keeps the returned item number; writing
// later turns that number into a reference through the same set, so both passes need the same
// PackTextures. Array position is a background's index throughout, which is why empty slots are
// kept and not dropped.
PackBackground ReadBackground(json_object* entry, size_t index, const std::string& projectDir, PackTextures& textures) {
  const std::string where = "backgrounds[" + std::to_string(index) + "]";
  PackBackground background;
  // json-c hands a JSON null over as a null pointer, so this test must precede the type check,
  // which would refuse it.
  if (entry == nullptr) {
    background.present = false;
    return background;
  }
  if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry is an object or null");
  json_object_object_foreach(entry, key, value) {
    const bool isString = json_object_is_type(value, json_type_string);
    const bool isBool = json_object_is_type(value, json_type_boolean);
    if (std::strcmp(key, "name") == 0) {
      if (!isString) throw PackError(where + ": \"name\" must be a string");
      background.name = json_object_get_string(value);
    } else if (std::strcmp(key, "file") == 0) {
      if (!isString) throw PackError(where + ": \"file\" must be a string");
      const std::filesystem::path path = std::filesystem::path(projectDir) / json_object_get_string(value);
      background.item = Pack_ReadAt(value, [&] { return textures.AddPNGFile(path.string()); });
      background.hasImage = true;
    } else if (std::strcmp(key, "transparent") == 0 || std::strcmp(key, "smooth") == 0 ||
               std::strcmp(key, "preload") == 0) {
      if (!isBool) throw PackError(where + ": \"" + key + "\" must be a boolean");
      const bool flag = json_object_get_boolean(value);
      // The comparisons above admit just three keys, and their first letters differ: "smooth" goes
      // to the second branch, "preload" to the last.
      if (key[0] == 't')
        background.transparent = flag;
      else if (key[0] == 's')
        background.smooth = flag;
      else
        background.preload = flag;
    } else {
      throw PackError(where + ": unknown key \"" + key + "\"");
    }
  }
  return background;
}

}  // namespace

std::vector<PackBackground> PackBackground_Read(json_object* backgrounds, const std::string& projectDir,
                                                PackTextures& textures) {
  if (backgrounds == nullptr || !json_object_is_type(backgrounds, json_type_array))
    throw PackError("backgrounds: must be an array");
  std::vector<PackBackground> result;
  for (size_t i = 0; i < json_object_array_length(backgrounds); ++i)
    result.push_back(ReadBackground(json_object_array_get_idx(backgrounds, i), i, projectDir, textures));
  return result;
}

void PackChunk_BGNDBackgrounds(PackImage& image, const std::vector<PackBackground>& backgrounds,
                               const PackTextures& textures) {
  // A list of nulls alone is not empty: it still gets a chunk with its count.
  if (backgrounds.empty()) return;
  const uint32_t chunk = image.BeginChunk("BGND");
  const uint32_t table = image.OffsetTable(backgrounds.size());
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    const PackBackground& b = backgrounds[i];
    // For [A, null, B] the count is 3 and slots 0 and 2 are patched, so B keeps index 2.
    if (!b.present) continue;
    // Must run before the name is written, since the offset has to point at the record's first
    // word.
    image.PatchOffset(table, i);
    image.StringRefOrNone(b.name);
    image.U32(b.transparent ? 1 : 0);
    image.U32(b.smooth ? 1 : 0);
    image.U32(b.preload ? 1 : 0);
    // item is 0 by default, so hasImage, not item, tells whether there is an image.
    if (b.hasImage)
      textures.ItemRef(image, b.item);
    else
      image.U32(0);
  }
  image.EndChunk(chunk);
}
