// Image decoding: PNG (libpng), JPEG (libjpeg) and GIF (giflib) files held
// whole in memory become 32-bit pixels, 4 bytes each in the memory order red,
// green, blue, alpha (a little-endian word has red in its low byte). Also the
// 2 x 2 averaging used to halve images, and the table of pictures built into
// the program (Graphics_ImageBuiltin.cpp) and PNG encoding of RGBA pixels.
//
// Every size read from a file is checked before it is used: an image whose
// header asks for more than kImageMaxSide pixels on a side is refused, so no
// size computed from a header can overflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTexture;

// The largest side a decoder accepts. Textures are cut to 4096 by the texture
// layer; decoded pictures for bitmaps may be larger.
constexpr int32_t kImageMaxSide = 16384;

// --- PNG -------------------------------------------------------------------------------
// One decoder state exists between a decode and the matching free (render
// thread only). While it exists, a decode returns its pixels again whatever
// data it is given.
struct PNGDecoderState;

// The pixels (rowbytes x height bytes, owned by the decoder state) and the
// size; null with -1 x -1 when the data is not a PNG or libpng fails.
uint8_t* JPEG_Main_Decode_PNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
// Hands the pixels of the last decode to the caller (a memory-manager block
// of rowbytes x height bytes and 16 more, freed by the caller); the state
// keeps none. Null when no decode is held.
uint8_t* JPEG_Main_Take_PNG_Pixels();
// Frees the decoder state and its pixels.
void JPEG_Main_Free_PNG();
// 1 with the size from the header alone, or 0 with -1 x -1.
int JPEG_Main_Get_PNG_Size(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
// PNG bytes (libpng's simplified writer, held in memory) of width x height
// pixels, 4 bytes each R, G, B, A, rows packed. Empty on failure, with
// libpng's message in *message when one is given; prints nothing.
std::vector<uint8_t> Image_EncodePNG(uint32_t width, uint32_t height, const uint8_t* rgba, std::string* message = nullptr);

// --- Kinds by leading bytes -------------------------------------------------------------
// FF D8 FF; "GIF8"; 89 "PNG". Run-time image loads pick their decoder by them.
inline bool Image_BeginsAsJPEG(const uint8_t* d, uint32_t n) { return d != nullptr && n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
inline bool Image_BeginsAsGIF(const uint8_t* d, uint32_t n) {
  return d != nullptr && n >= 4 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8';
}
inline bool Image_BeginsAsPNG(const uint8_t* d, uint32_t n) {
  return d != nullptr && n >= 4 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G';
}

// --- JPEG and GIF ----------------------------------------------------------------------
// New memory-manager blocks of width x height x 4 bytes that the caller frees,
// or null. A JPEG that ends early is finished as if its end marker followed;
// a GIF is read at the size of its first frame.
uint8_t* JPEG_Main_Decode_JPEG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
uint8_t* JPEG_Main_Decode_GIF(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Resamples a 32-bit image by averaging 2 x 2 neighbourhoods (the neighbours
// of the last row and column are the row and column themselves). The output
// may be the input buffer.
void HalfTextureRGB(int32_t outWidth, int32_t outHeight, uint32_t* out, int32_t inWidth, int32_t inHeight, const uint32_t* in);

// --- Built-in images ----------------------------------------------------------------
// Table layout: u32 count, then count pairs {u32 size, u32 offset from the
// start of the table}. Entry 0: a 64 x 64 "RAW " picture; 1 to 14: the
// particle shapes (shape + 1), 64 x 64 "RAW "; 15: the 256 x 128 "RAW " font
// page; 16: a 64 x 64 PNG.
constexpr uint32_t kEmbeddedImageCount = 17;
constexpr int kEmbeddedFontImage = 15;

// The program's table; lives for the run. Its count and offsets are there at
// once; each picture is drawn into it when first asked for (through
// EmbeddedImages_Entry, or as a texture of the kept table), and the size of an
// entry not drawn yet reads 0.
const uint8_t* EmbeddedImages_BuiltinTable();
// Entry n of the program's table, drawn first when it is not yet, and its
// size; null (size 0) for n outside the table.
const uint8_t* EmbeddedImages_Entry(int n, uint32_t* size);
// Keeps the table's address (runner start-up).
void EmbeddedImages_SetTable(const uint8_t* table);
// A texture of entry n of the kept table; null for n outside the table (or
// no table).
CTexture* EmbeddedImages_CreateTexture(int n);

// The glyphs of the font page (entry 15): for characters 32 to 136, four
// bytes each: x, y, width, height in pixels of the page.
constexpr int kEmbeddedFontFirst = 32;
constexpr int kEmbeddedFontLast = 136;
const uint8_t* EmbeddedImages_FontGlyphs();
