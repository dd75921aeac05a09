// BGND: the background table. Each background is one PNG file laid on the
// texture pages.
//
// In project.json, "backgrounds" is an array whose entries are objects or
// null (an empty slot):
//   {"name": "bg_sky", "file": "backgrounds/sky.png",
//    "transparent": false, "smooth": false, "preload": true}
// Every key is optional: no name, no image (a background of size 0 x 0),
// transparent false, smooth false, preload true.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PackImage;
class PackTextures;
struct json_object;

struct PackBackground {
  bool present = true;   // false: an empty slot (offset 0)
  std::string name;
  bool hasImage = false;
  uint32_t item = 0;     // texture item of the image
  bool transparent = false;
  bool smooth = false;
  bool preload = true;
};

// Reads the value of "backgrounds" (a JSON array) and adds every image to
// textures. Throws PackError naming the fault.
std::vector<PackBackground> PackBackground_Read(json_object* backgrounds, const std::string& projectDir,
                                                PackTextures& textures);

// Writes the chunk: u32 count, count u32 record offsets (0 for an empty
// slot), then the five-word records {name, transparent, smooth, preload,
// page-item offset or 0}. Must come before TPAG. Writes nothing for none.
void PackChunk_BGNDBackgrounds(PackImage& image, const std::vector<PackBackground>& backgrounds,
                               const PackTextures& textures);
