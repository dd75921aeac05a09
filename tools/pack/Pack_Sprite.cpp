// SPRT: sprites read from project.json's "sprites", their boxes and masks
// computed from the frames' alpha, written in the runner's record layout.
#include "Pack_Sprite.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Files/Graphics/Graphics_Image.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Pack_Game.h"
#include "Pack_Json.h"
#include "Pack_Texture.h"

namespace {

// Reads sprites from project.json, derives their collision boxes and masks, and writes them as the
// SPRT chunk. Frame pictures go into the shared PackTextures, and a sprite keeps only their item
// numbers, so the same PackTextures must serve reading, computing and writing. For a frame sprite
// the reader first settles the common size, then PackSprite_Compute scans the alpha, and the chunk
// writer packs the masks into bits. A skeleton sprite carries its three files' bytes instead,
// skips the computation and has a different record tail.
std::string Where(size_t index) { return "sprites[" + std::to_string(index) + "]"; }

bool ReadBool(json_object* v, const char* key, const std::string& where) {
  if (!json_object_is_type(v, json_type_boolean)) throw PackError(where + ": \"" + key + "\" must be a boolean");
  return json_object_get_boolean(v);
}

// The exact length check lets callers index the result without testing its size.
std::vector<int32_t> ReadInts(json_object* v, size_t count, const char* key, const std::string& where) {
  if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != count)
    throw PackError(where + ": \"" + key + "\" must be an array of " + std::to_string(count) + " integers");
  std::vector<int32_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(PackJson_Int32(json_object_array_get_idx(v, i), key, where));
  return out;
}

// The three files of a skeleton sprite, and its size from the JSON.
void ReadSkeleton(json_object* value, PackSprite& sprite, const std::string& projectDir, const std::string& where) {
  if (!json_object_is_type(value, json_type_object))
    throw PackError(where + ": \"skeleton\" must be an object with \"json\", \"atlas\" and \"image\"");
  std::string files[3];
  const char* const keys[3] = {"json", "atlas", "image"};
  // A file name is stored at the position its key has in keys, so the order of the keys in the
  // project does not matter.
  json_object_object_foreach(value, key, file) {
    int k = 0;
    while (k < 3 && std::strcmp(key, keys[k]) != 0) k++;
    if (k == 3) throw PackError(where + ": unknown key \"skeleton." + key + "\"");
    if (!json_object_is_type(file, json_type_string)) throw PackError(where + ": \"skeleton." + key + "\" must be a file name");
    files[k] = json_object_get_string(file);
  }
  // An empty file name counts as missing.
  for (int k = 0; k < 3; k++)
    if (files[k].empty()) throw PackError(where + ": \"skeleton\" needs \"" + keys[k] + "\"");
  const auto read = [&](const std::string& name) { return Pack_ReadFile((std::filesystem::path(projectDir) / name).string()); };
  sprite.skeleton = true;
  sprite.skeletonJson = read(files[0]);
  sprite.skeletonAtlas = read(files[1]);
  sprite.skeletonImage = read(files[2]);
  // The runner reads the page with the same decode.
  if (sprite.skeletonImage.size() > UINT32_MAX ||
      JPEG_Main_Get_PNG_Size(sprite.skeletonImage.data(), static_cast<uint32_t>(sprite.skeletonImage.size()),
                             &sprite.pageWidth, &sprite.pageHeight) == 0)
    throw PackError(where + ": " + files[2] + " is not a readable PNG");
  // The file bytes have no terminating NUL, which the parser needs, so they are copied into a
  // string first.
  const std::string text(sprite.skeletonJson.begin(), sprite.skeletonJson.end());
  json_object* root = json_tokener_parse(text.c_str());
  if (root == nullptr) throw PackError(where + ": " + files[0] + " is not JSON text");
  // The size stays 1 x 1 when the JSON gives none. Given sizes are rounded and kept at 1 or more:
  // 63.5 becomes 64 and 0.3 becomes 1, so the box edges taken from size - 1 never go below 0.
  sprite.width = sprite.height = 1;
  json_object* header = nullptr;
  json_object* size = nullptr;
  if (json_object_object_get_ex(root, "skeleton", &header)) {
    if (json_object_object_get_ex(header, "width", &size)) sprite.width = std::max(1, int32_t(std::lround(json_object_get_double(size))));
    if (json_object_object_get_ex(header, "height", &size)) sprite.height = std::max(1, int32_t(std::lround(json_object_get_double(size))));
  }
  // header and size are borrowed from root, so releasing root frees them as well; it must come
  // after their last use.
  json_object_put(root);
}

PackSprite ReadSprite(json_object* entry, size_t index, const std::string& projectDir, PackTextures& textures) {
  const std::string where = Where(index);
  PackSprite sprite;
  if (entry == nullptr) {
    sprite.present = false;
    return sprite;
  }
  if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry is an object or null");
  // Keys may come in any order, so rules that involve two keys wait until the loop has seen them
  // all; these flags carry what was given.
  bool hasFrames = false, hasBox = false;
  json_object_object_foreach(entry, key, value) {
    if (std::strcmp(key, "name") == 0) {
      if (!json_object_is_type(value, json_type_string)) throw PackError(where + ": \"name\" must be a string");
      sprite.name = json_object_get_string(value);
    } else if (std::strcmp(key, "frames") == 0) {
      if (!json_object_is_type(value, json_type_array) || json_object_array_length(value) == 0)
        throw PackError(where + ": \"frames\" must be a non-empty array of PNG files");
      for (size_t i = 0; i < json_object_array_length(value); ++i) {
        json_object* file = json_object_array_get_idx(value, i);
        if (!json_object_is_type(file, json_type_string)) throw PackError(where + ": every frame is a file name");
        const std::filesystem::path path = std::filesystem::path(projectDir) / json_object_get_string(file);
        // Adds the PNG to the shared textures and keeps the item number it returns. Frame order in
        // the list is frame order in the sprite.
        sprite.frames.push_back(Pack_ReadAt(file, [&] { return textures.AddPNGFile(path.string(), true); }));
      }
      hasFrames = true;
    } else if (std::strcmp(key, "skeleton") == 0) {
      ReadSkeleton(value, sprite, projectDir, where);
    } else if (std::strcmp(key, "origin") == 0) {
      const std::vector<int32_t> o = ReadInts(value, 2, key, where);
      sprite.xOrigin = o[0];
      sprite.yOrigin = o[1];
    } else if (std::strcmp(key, "bbox_mode") == 0) {
      sprite.bboxMode = PackJson_Int32(value, key, where);
      if (sprite.bboxMode < 0 || sprite.bboxMode > 2) throw PackError(where + ": \"bbox_mode\" is 0, 1 or 2");
    } else if (std::strcmp(key, "bbox") == 0) {
      const std::vector<int32_t> b = ReadInts(value, 4, key, where);
      // The project gives left, top, right, bottom; the record written later has a different
      // order. These values last only with bbox_mode 2, as the other modes overwrite them.
      sprite.bboxLeft = b[0];
      sprite.bboxTop = b[1];
      sprite.bboxRight = b[2];
      sprite.bboxBottom = b[3];
      hasBox = true;
    } else if (std::strcmp(key, "precise") == 0) {
      sprite.precise = ReadBool(value, key, where);
    } else if (std::strcmp(key, "separate_masks") == 0) {
      sprite.separateMasks = ReadBool(value, key, where);
    } else if (std::strcmp(key, "tolerance") == 0) {
      sprite.tolerance = PackJson_Int32(value, key, where);
      if (sprite.tolerance < 0 || sprite.tolerance > 255) throw PackError(where + ": \"tolerance\" is 0 to 255");
    } else if (std::strcmp(key, "transparent") == 0) {
      sprite.transparent = ReadBool(value, key, where);
    } else if (std::strcmp(key, "smooth") == 0) {
      sprite.smooth = ReadBool(value, key, where);
    } else if (std::strcmp(key, "preload") == 0) {
      sprite.preload = ReadBool(value, key, where);
    } else {
      throw PackError(where + ": unknown key \"" + key + "\"");
    }
  }
  // There are no frame pixels to scan, so the box is the whole skeleton size and no masks are
  // made. This replaces any "bbox", "bbox_mode" or "precise" the entry gave, and returning here
  // keeps the sprite away from the frame checks below.
  if (sprite.skeleton) {
    if (hasFrames) throw PackError(where + ": a skeleton sprite has no \"frames\"");
    sprite.bboxMode = 1;
    sprite.precise = false;
    sprite.bboxLeft = sprite.bboxTop = 0;
    sprite.bboxRight = sprite.width - 1;
    sprite.bboxBottom = sprite.height - 1;
    return sprite;
  }
  if (!hasFrames) throw PackError(where + ": \"frames\" (or \"skeleton\") is required");
  if (sprite.bboxMode == 2 && !hasBox) throw PackError(where + ": \"bbox\" is required with bbox_mode 2");
  // PackSprite_Compute walks every frame with the sprite's one width and height, so a frame of
  // another size would be indexed wrongly.
  const PackTexturePicture& first = textures.Picture(sprite.frames[0]);
  for (uint32_t item : sprite.frames) {
    const PackTexturePicture& p = textures.Picture(item);
    if (p.width != first.width || p.height != first.height)
      throw PackError(where + ": every frame has the size of the first (" + p.name + ")");
  }
  sprite.width = static_cast<int32_t>(first.width);
  sprite.height = static_cast<int32_t>(first.height);
  // Needs width, height, frames and the box settings, so it runs last.
  PackSprite_Compute(sprite, textures);
  return sprite;
}

// Pixels are four bytes with alpha last. In a picture 10 wide, pixel (3, 2) has its alpha at (2 *
// 10 + 3) * 4 + 3 = 95. The casts make the product size_t, so large pictures do not overflow
// 32-bit arithmetic.
uint8_t Alpha(const PackTexturePicture& p, int32_t x, int32_t y) {
  return p.rgba[(static_cast<size_t>(y) * p.width + static_cast<size_t>(x)) * 4 + 3];
}

}  // namespace

// Fills in the box for modes 0 and 1 and rebuilds the masks; mode 2 keeps the box it was given.
// The sprite's size must be set and every frame must have it. Box edges are inclusive, so the
// whole picture ends at w - 1 and h - 1.
void PackSprite_Compute(PackSprite& sprite, const PackTextures& textures) {
  const int32_t w = sprite.width, h = sprite.height;
  if (sprite.bboxMode == 1 || (sprite.bboxMode == 0 && !sprite.transparent)) {
    sprite.bboxLeft = sprite.bboxTop = 0;
    sprite.bboxRight = w - 1;
    sprite.bboxBottom = h - 1;
  } else if (sprite.bboxMode == 0) {
    // The pixels that show, over every frame; a wholly clear sprite keeps
    // left > right as the runner computes it.
    sprite.bboxLeft = w - 1;
    sprite.bboxTop = h - 1;
    sprite.bboxRight = sprite.bboxBottom = 0;
    for (uint32_t item : sprite.frames) {
      const PackTexturePicture& p = textures.Picture(item);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          // Any alpha above 0 widens the box, whatever the tolerance, while the masks below need
          // alpha above the tolerance. With tolerance 10, a pixel of alpha 10 counts for the box
          // but not for the mask.
          if (Alpha(p, x, y) == 0) continue;
          // Starting from the opposite edges lets min and max close in on the visible pixels: if
          // only (2, 3) and (5, 4) show, the result is left 2, top 3, right 5, bottom 4.
          sprite.bboxLeft = std::min(sprite.bboxLeft, x);
          sprite.bboxTop = std::min(sprite.bboxTop, y);
          sprite.bboxRight = std::max(sprite.bboxRight, x);
          sprite.bboxBottom = std::max(sprite.bboxBottom, y);
        }
    }
  }
  // Clearing first lets a second call rebuild the masks instead of adding to them. A sprite that
  // is not precise ends with none.
  sprite.masks.clear();
  if (!sprite.precise) return;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (uint32_t item : sprite.frames) {
    const PackTexturePicture& p = textures.Picture(item);
    // One byte per pixel, 0 or 1, row by row; the chunk writer packs it into bits.
    std::vector<uint8_t> mask(pixels, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) mask[static_cast<size_t>(y) * w + x] = Alpha(p, x, y) > sprite.tolerance;
    // With separate masks every frame adds its own. Otherwise the first frame's mask becomes
    // masks[0] and later frames are OR-ed into it, so a pixel solid in any frame is solid in all.
    // Three frames give three masks or one.
    if (sprite.separateMasks || sprite.masks.empty()) {
      sprite.masks.push_back(std::move(mask));
    } else {
      for (size_t i = 0; i < pixels; ++i) sprite.masks[0][i] |= mask[i];
    }
  }
}

// A sprite's index is its position in the array, so null entries stay in the result as empty
// slots. A missing list is an error here; an empty array is not.
std::vector<PackSprite> PackSprite_Read(json_object* sprites, const std::string& projectDir, PackTextures& textures) {
  if (sprites == nullptr || !json_object_is_type(sprites, json_type_array)) throw PackError("sprites: must be an array");
  std::vector<PackSprite> result;
  for (size_t i = 0; i < json_object_array_length(sprites); ++i)
    result.push_back(ReadSprite(json_object_array_get_idx(sprites, i), i, projectDir, textures));
  return result;
}

void PackChunk_SPRTSprites(PackImage& image, const std::vector<PackSprite>& sprites, const PackTextures& textures) {
  if (sprites.empty()) return;
  const uint32_t chunk = image.BeginChunk("SPRT");
  const uint32_t table = image.OffsetTable(sprites.size());
  for (size_t i = 0; i < sprites.size(); ++i) {
    const PackSprite& s = sprites[i];
    // No record is written and the slot's table word is left unpatched.
    if (!s.present) continue;
    image.PatchOffset(table, i);
    image.StringRefOrNone(s.name);
    // The box goes out as left, right, bottom, top, not in the project's order: left 2, top 3,
    // right 5, bottom 4 is written as 2, 5, 4, 3.
    for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) image.I32(v);
    for (bool flag : {s.transparent, s.smooth, s.preload}) image.U32(flag ? 1 : 0);
    image.I32(s.bboxMode);
    image.U32(s.precise ? 1 : 0);
    image.I32(s.xOrigin);
    image.I32(s.yOrigin);
    if (s.skeleton) {
      // Scrambling changes the bytes in place, so it works on copies and leaves the const sprite
      // as it was. The lengths do not change.
      std::vector<uint8_t> json = s.skeletonJson, atlas = s.skeletonAtlas;
      Skeleton_Scramble(json.data(), static_cast<uint32_t>(json.size()));
      Skeleton_Scramble(atlas.data(), static_cast<uint32_t>(atlas.size()));
      // The first word stands where a frame sprite's record has its frame count. The three byte
      // lengths come ahead of the data because the JSON, atlas and image follow one another
      // without padding.
      for (const uint32_t word : {0xFFFFFFFFu, 0u, 2u, 0u, uint32_t(json.size()), uint32_t(atlas.size()),
                                  uint32_t(s.skeletonImage.size()), uint32_t(s.pageWidth), uint32_t(s.pageHeight)})
        image.U32(word);
      image.Raw(json.data(), json.size());
      image.Raw(atlas.data(), atlas.size());
      image.Raw(s.skeletonImage.data(), s.skeletonImage.size());
      image.Align(4);
      continue;
    }
    image.U32(static_cast<uint32_t>(s.frames.size()));
    // Frames are written as references to texture items; the pixels themselves are not part of
    // this chunk.
    for (uint32_t item : s.frames) textures.ItemRef(image, item);
    image.U32(static_cast<uint32_t>(s.masks.size()));
    // Rounds up to whole bytes, since each mask row starts on a new byte: a width of 8 takes 1
    // byte, 9 takes 2.
    const size_t rowBytes = (static_cast<size_t>(s.width) + 7) / 8;
    for (const std::vector<uint8_t>& mask : s.masks) {
      for (int32_t y = 0; y < s.height; ++y) {
        std::vector<uint8_t> row(rowBytes, 0);
        // The leftmost pixel is the highest bit of its byte. Pixel x = 10 goes to byte 10 >> 3 = 1
        // with the bit 0x80 >> 2 = 0x20. Unused bits at the end of a row stay 0.
        for (int32_t x = 0; x < s.width; ++x)
          if (mask[static_cast<size_t>(y) * s.width + x]) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        image.Raw(row.data(), row.size());
      }
    }
    // Mask bytes need not add up to a multiple of 4: a 9 x 3 mask takes 2 * 3 = 6. Padding here
    // starts the next record on a 4-byte boundary.
    image.Align(4);
  }
  image.EndChunk(chunk);
}
