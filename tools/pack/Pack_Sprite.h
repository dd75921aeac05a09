// SPRT: the sprite table. Each sprite's frames are PNG files laid on the
// texture pages; its bounding box and collision masks are computed from the
// frames' alpha here, as the authoring tool does.
//
// In project.json, "sprites" is an array whose entries are objects or null
// (an empty slot):
//   {"name": "spr_ball", "frames": ["sprites/ball0.png", "sprites/ball1.png"],
//    "origin": [16, 16], "bbox_mode": 0, "bbox": [0, 0, 31, 31],
//    "precise": true, "separate_masks": true, "tolerance": 0,
//    "transparent": true, "smooth": false, "preload": true}
// "frames" is required (one or more PNG files of one size, relative to the
// project folder); every other key is optional: origin [0, 0]; bbox_mode 0
// (automatic: the pixels whose alpha is not 0, over all frames), 1 (the whole
// frame) or 2 (manual: "bbox" [left, top, right, bottom], required then);
// precise false (true writes collision masks: a pixel is solid when its alpha
// is above "tolerance"; one mask per frame, or with "separate_masks" false one
// mask holding the solid pixels of every frame); transparent true; smooth
// false; preload true.
//
// A skeleton sprite names its three files in place of "frames":
//   {"name": "spr_hero", "skeleton": {"json": "hero.json", "atlas": "hero.atlas",
//    "image": "page.png"}, "origin": [0, 0]}
// The JSON skeleton, its atlas text and the PNG image that every atlas page
// takes are written into the record (kind 2), the two texts scrambled as
// Skeleton_Scramble does. The sprite's size is the JSON's "skeleton" width
// and height (rounded, 1 without them); its box is the whole of that size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PackImage;
class PackTextures;
struct json_object;

struct PackSprite {
  bool present = true;               // false: an empty slot (offset 0)
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> frames;      // texture items, one per frame
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  int32_t bboxMode = 0;
  int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
  bool transparent = true;
  bool smooth = false;
  bool preload = true;
  bool precise = false;
  bool separateMasks = true;
  int32_t tolerance = 0;
  std::vector<std::vector<uint8_t>> masks;  // width x height bytes each, 1 solid
  // A skeleton sprite (no frames): the file contents as they are read, and
  // the size of the page image.
  bool skeleton = false;
  std::vector<uint8_t> skeletonJson, skeletonAtlas, skeletonImage;
  int32_t pageWidth = 0, pageHeight = 0;
};

// Reads the value of "sprites" (a JSON array), adds every frame to textures
// and computes boxes and masks. Throws PackError naming the fault.
std::vector<PackSprite> PackSprite_Read(json_object* sprites, const std::string& projectDir, PackTextures& textures);

// Fills in the box and the masks from the frames' pixels (PackSprite_Read
// calls it; exposed for sprites built in code).
void PackSprite_Compute(PackSprite& sprite, const PackTextures& textures);

// Writes the chunk: u32 count, count u32 record offsets (0 for an empty
// slot), then each record: name, width, height, box left, right, bottom, top,
// transparent, smooth, preload, box mode, precise, x and y origin, frame
// count, one page-item offset per frame, mask count and the masks (height
// rows of ceil(width / 8) bytes, leftmost pixel in bit 7); a skeleton
// sprite's record has frame count -1, kind 2 in word 16, the three lengths
// and the page size in words 18 to 22, and the scrambled JSON, the scrambled
// atlas and the image from word 23. Must come before
// TPAG in the file. Writes nothing for no sprites.
void PackChunk_SPRTSprites(PackImage& image, const std::vector<PackSprite>& sprites, const PackTextures& textures);
