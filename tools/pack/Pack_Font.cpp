// FONT: fonts read from project.json's "fonts", rendered through FreeType and
// written in the runner's record layout.
#include "Pack_Font.h"

#include <json-c/json.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Pack_Game.h"
#include "Pack_Json.h"
#include "Pack_Texture.h"

namespace {

// The greatest width of a glyph picture; a font with few glyphs gets a narrower one.
constexpr uint32_t kPictureWidth = 1024;
// Pixels left free between neighbouring cells, both across and down.
constexpr uint32_t kSpacing = 2;

// Turns FreeType's 26.6 fixed point (64 units to a pixel) into whole pixels, rounding up: 64 gives
// 1, 65 gives 2.
int32_t Ceil26(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }
// Clamps instead of wrapping, so 40000 becomes 32767 and not a negative number.
int16_t ToInt16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// The face, closed with its library.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because closing the library also frees its faces. The null tests cover a
  // PackFont_Render that throws before both are open.
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Keeps a copy of each glyph's image, because FreeType reuses its one glyph slot at the next load
// and the cell height is known only after the last glyph.
struct RenderedGlyph {
  PackFontGlyph record;
  int32_t top = 0;  // first image row inside the cell
  uint32_t rows = 0, columns = 0;
  std::vector<uint8_t> alpha;  // rows x columns
};

// Keys left out keep the defaults of PackFont.
PackFont ReadFont(json_object* entry, size_t index, const std::string& projectDir, PackTextures& textures) {
  const std::string where = "fonts[" + std::to_string(index) + "]";
  PackFont font;
  if (entry == nullptr) {
    font.present = false;
    return font;
  }
  if (!json_object_is_type(entry, json_type_object)) throw PackError(where + ": an entry is an object or null");
  std::string file;
  json_object_object_foreach(entry, key, value) {
    // The first letter of the key is enough to choose the field, since only two keys reach each of
    // these branches.
    if (std::strcmp(key, "name") == 0 || std::strcmp(key, "file") == 0) {
      if (!json_object_is_type(value, json_type_string)) throw PackError(where + ": \"" + key + "\" must be a string");
      (key[0] == 'n' ? font.name : file) = json_object_get_string(value);
    } else if (std::strcmp(key, "bold") == 0 || std::strcmp(key, "italic") == 0) {
      if (!json_object_is_type(value, json_type_boolean)) throw PackError(where + ": \"" + key + "\" must be a boolean");
      (key[0] == 'b' ? font.bold : font.italic) = json_object_get_boolean(value);
    } else if (std::strcmp(key, "size") == 0) {
      font.size = static_cast<int32_t>(PackJson_Int(value, key, 1, 1000, where));
    } else if (std::strcmp(key, "first") == 0) {
      font.first = static_cast<int32_t>(PackJson_Int(value, key, 0, 0xFFFF, where));
    } else if (std::strcmp(key, "last") == 0) {
      font.last = static_cast<int32_t>(PackJson_Int(value, key, 0, 0xFFFF, where));
    } else if (std::strcmp(key, "antialias") == 0) {
      // The limit is 254 because the chunk stores this value plus one in a single byte.
      font.antialias = static_cast<int32_t>(PackJson_Int(value, key, 0, 254, where));
    } else {
      throw PackError(where + ": unknown key \"" + key + "\"");
    }
  }
  if (file.empty()) throw PackError(where + ": \"file\" names the font file");
  // Tested after the loop, as keys come in any order and defaults count too: "first" 200 alone
  // fails against the default "last" of 127.
  if (font.last < font.first) throw PackError(where + ": \"last\" comes before \"first\"");
  // When file is an absolute path, the / operator drops projectDir.
  const std::filesystem::path path = std::filesystem::path(projectDir) / file;
  // PackFont_Render does not know the font's place in the list, so its errors get that prefix
  // here.
  try {
    PackFont_Render(font, Pack_ReadFile(path), textures);
  } catch (const PackError& e) {
    throw PackError(where + ": " + e.what());
  }
  return font;
}

}  // namespace

void PackFont_Render(PackFont& font, const std::vector<uint8_t>& file, PackTextures& textures) {
  FreeTypeFace ft;
  if (FT_Init_FreeType(&ft.library) != 0) throw PackError("FreeType does not start");
  // FreeType reads from these bytes without copying them, so file must outlive ft; as the caller's
  // argument it does.
  if (FT_New_Memory_Face(ft.library, file.data(), static_cast<FT_Long>(file.size()), 0, &ft.face) != 0)
    throw PackError("not a font file FreeType reads");
  // The size is in 1/64 points, and a resolution of 0 means 72 dpi, where a point is a pixel: 16
  // becomes 1024.
  if (FT_Set_Char_Size(ft.face, 0, font.size * 64, 0, 0) != 0) throw PackError("the face has no such size");
  if (FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) != 0) throw PackError("the face has no Unicode map");
  font.faceName = ft.face->family_name != nullptr ? ft.face->family_name : "";
  // These metrics belong to the size set above, so they must be read after it.
  const FT_Size_Metrics& metrics = ft.face->size->metrics;
  const int32_t lineHeight = Ceil26(metrics.height);
  const int32_t ascender = Ceil26(metrics.ascender);

  std::vector<RenderedGlyph> rendered;
  // c is wider than 16 bits so that it can pass a last of 0xFFFF and end the loop.
  for (int32_t c = font.first; c <= font.last; ++c) {
    const FT_UInt index = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(c));
    // Glyph 0 is the face's "missing" glyph; such a character gets no record.
    if (index == 0) continue;
    if (FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT) != 0 || FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL) != 0)
      throw PackError("cannot render character " + std::to_string(c));
    const FT_GlyphSlot slot = ft.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The copy below takes one byte per pixel, hence grey only. A glyph without rows, such as a
    // space, passes and still gets a record for its advance.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0) throw PackError("the face renders no grey bitmaps");
    RenderedGlyph& g = rendered.emplace_back();
    g.record.character = static_cast<uint16_t>(c);
    g.record.width = ToInt16(static_cast<int32_t>(bitmap.width));
    g.record.advance = ToInt16(Ceil26(slot->metrics.horiAdvance));
    g.record.offset = ToInt16(slot->bitmap_left);
    // bitmap_top counts up from the baseline, top counts down from the cell's top: ascender 15 and
    // bitmap_top 12 give 3. It is negative for a glyph that rises above the ascender.
    g.top = ascender - slot->bitmap_top;
    g.rows = bitmap.rows;
    g.columns = bitmap.width;
    g.alpha.resize(static_cast<size_t>(g.rows) * g.columns);
    // Copied row by row because the bitmap's pitch can be larger than its width.
    for (uint32_t r = 0; r < g.rows; ++r)
      std::memcpy(g.alpha.data() + static_cast<size_t>(r) * g.columns, bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, g.columns);
  }
  // With no glyphs the font keeps hasImage false, and the chunk gets a 0 in place of the picture
  // and an empty glyph table.
  if (rendered.empty()) return;

  // Every cell is one line high: the face's line, reaching further down where
  // a glyph has rows below it (an underscore, a descender). The font's line
  // height is its greatest cell, so it is this line.
  int32_t cellHeight = std::max(lineHeight, 1);
  // With a line of 19, a glyph at top 16 with 5 rows raises the cell to 21 for all glyphs.
  for (const RenderedGlyph& g : rendered) cellHeight = std::max<int32_t>(cellHeight, g.top + static_cast<int32_t>(g.rows));
  // The cells in rows across one picture.
  uint32_t x = 0, y = 0, width = 1;
  for (RenderedGlyph& g : rendered) {
    g.record.height = ToInt16(cellHeight);
    const uint32_t w = static_cast<uint32_t>(std::max<int16_t>(g.record.width, 0));
    // At x 1000 a glyph 30 wide would end at 1030, so it starts a new row. The x > 0 test keeps a
    // too wide glyph from wrapping again and again; it reaches the throw below.
    if (x > 0 && x + w > kPictureWidth) {
      x = 0;
      y += static_cast<uint32_t>(cellHeight) + kSpacing;
    }
    if (w > kPictureWidth) throw PackError("a glyph is wider than the font picture");
    g.record.x = static_cast<int16_t>(x);
    g.record.y = static_cast<int16_t>(y);
    // width starts at 1, so a font of blank glyphs still gets a picture with an area.
    width = std::max(width, x + w);
    x += w + kSpacing;
  }
  const uint32_t height = y + static_cast<uint32_t>(cellHeight);
  // Tested before the pixel buffer is allocated.
  if (height > PackTextures::kMaxSide) throw PackError("the font's glyphs do not fit one picture");
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  // The whole picture is white with alpha 0, so filtering at a glyph's edge changes only alpha and
  // never darkens the colour.
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
  for (const RenderedGlyph& g : rendered) {
    for (uint32_t r = 0; r < g.rows; ++r) {
      const int32_t row = g.top + static_cast<int32_t>(r);
      // Cuts off rows above the cell, where top is negative. The lower test matters only if
      // ToInt16 clamped the height, as the cell reaches below every glyph.
      if (row < 0 || row >= g.record.height) continue;
      for (uint32_t col = 0; col < g.columns; ++col)
        rgba[((static_cast<size_t>(g.record.y) + row) * width + g.record.x + col) * 4 + 3] = g.alpha[static_cast<size_t>(r) * g.columns + col];
    }
    // Records keep the order of the render loop, so they ascend by character.
    font.glyphs.push_back(g.record);
  }
  font.item = textures.AddPixels(width, height, std::move(rgba), font.name.empty() ? "a font" : font.name);
  font.hasImage = true;
}

// A null entry gives a font that is not present, so result keeps the indices of the JSON array.
std::vector<PackFont> PackFont_Read(json_object* fonts, const std::string& projectDir, PackTextures& textures) {
  if (fonts == nullptr || !json_object_is_type(fonts, json_type_array)) throw PackError("fonts: must be an array");
  std::vector<PackFont> result;
  for (size_t i = 0; i < json_object_array_length(fonts); ++i)
    result.push_back(ReadFont(json_object_array_get_idx(fonts, i), i, projectDir, textures));
  return result;
}

void PackChunk_FONTFonts(PackImage& image, const std::vector<PackFont>& fonts, const PackTextures& textures) {
  if (fonts.empty()) return;
  const uint32_t chunk = image.BeginChunk("FONT");
  const uint32_t table = image.OffsetTable(fonts.size());
  for (size_t i = 0; i < fonts.size(); ++i) {
    const PackFont& f = fonts[i];
    if (!f.present) continue;
    image.PatchOffset(table, i);
    image.StringRefOrNone(f.name);
    image.StringRefOrNone(f.faceName);
    image.I32(f.size);
    image.U32(f.bold ? 1 : 0);
    image.U32(f.italic ? 1 : 0);
    // Two values in one word: first in the low 16 bits, antialias plus one in the top byte. 32 and
    // 3 give 0x04000020.
    image.U32(static_cast<uint32_t>(f.first & 0xFFFF) | (static_cast<uint32_t>(f.antialias + 1) << 24));
    image.I32(f.last);
    if (f.hasImage)
      textures.ItemRef(image, f.item);
    else
      image.U32(0);
    image.F32(1.0f);
    image.F32(1.0f);
    const uint32_t glyphTable = image.OffsetTable(f.glyphs.size());
    for (size_t g = 0; g < f.glyphs.size(); ++g) {
      image.PatchOffset(glyphTable, g);
      const PackFontGlyph& r = f.glyphs[g];
      image.U16(r.character);
      // The cast keeps the bits of negative values, so an offset of -1 is stored as 0xFFFF. With
      // the character, a record is 16 bytes.
      for (const int16_t v : {r.x, r.y, r.width, r.height, r.advance, r.offset, int16_t(0)}) image.U16(static_cast<uint16_t>(v));
    }
  }
  // Written once after the last font, not once for each font.
  for (uint32_t c = 0; c < 256; ++c) image.U16(static_cast<uint16_t>(c));
  image.EndChunk(chunk);
}
