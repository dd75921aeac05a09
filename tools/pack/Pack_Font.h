// FONT: fonts rendered from font files (TrueType or OpenType, through
// FreeType) at pack time. Every character from first to last that the face
// has becomes a glyph record, and the glyph images are laid on one picture
// (white with the glyphs' coverage as alpha) on the texture pages.
//
// In project.json, "fonts" is an array whose entries are objects or null (an
// empty slot):
//   {"name": "fnt_score", "file": "fonts/face.ttf", "size": 16,
//    "bold": false, "italic": false, "first": 32, "last": 127, "antialias": 3}
// "file" is required (relative to the project, or an absolute path); "size"
// is in pixels (FreeType at 72 dpi, default 12). Each glyph is a cell one line
// high, its image hanging from the cell's top at the face's ascender; the line
// is the face's at that size, or taller where a glyph reaches below it (an
// underscore, a descender). Advance and left offset are the glyph's, in whole
// pixels. The chunk ends with the 256-entry character table (entry i holds the
// code i).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PackImage;
class PackTextures;
struct json_object;

struct PackFontGlyph {
  uint16_t character = 0;
  int16_t x = 0, y = 0, width = 0, height = 0, advance = 0, offset = 0;
};

struct PackFont {
  bool present = true;
  std::string name;
  std::string faceName;  // the face's family name
  int32_t size = 12;
  bool bold = false;
  bool italic = false;
  int32_t first = 32;
  int32_t last = 127;
  int32_t antialias = 3;
  bool hasImage = false;
  uint32_t item = 0;  // texture item of the glyph picture
  std::vector<PackFontGlyph> glyphs;
};

// Reads the value of "fonts" (a JSON array), renders every font and adds its
// picture to textures. Throws PackError naming the fault.
std::vector<PackFont> PackFont_Read(json_object* fonts, const std::string& projectDir, PackTextures& textures);
// Renders one font from the bytes of its file into font.glyphs and a picture
// added to textures. Throws PackError.
void PackFont_Render(PackFont& font, const std::vector<uint8_t>& file, PackTextures& textures);

// Writes the chunk: u32 count, count record offsets (0 for an empty slot),
// the records with their glyph tables and glyph records, then the character
// table. Must come before TPAG. Writes nothing without fonts.
void PackChunk_FONTFonts(PackImage& image, const std::vector<PackFont>& fonts, const PackTextures& textures);
