// PNG, JPEG and GIF files in memory to R, G, B, A pixels. libpng and libjpeg
// report failures by jumping back to the set-up point of the decode; their
// own message printers are replaced so nothing reaches standard error.
#include "Files/Graphics/Graphics_Image.h"

#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"

namespace {
constexpr const char* kJPEGTag = "..\\..\\..\\Files\\Graphics_API\\JPEG_Main.cpp";

// Width x height x 4 of a decoded picture fits a memory-manager block.
bool Image_SizeAcceptable(uint64_t width, uint64_t height) {
  return width >= 1 && height >= 1 && width <= static_cast<uint64_t>(kImageMaxSide) &&
         height <= static_cast<uint64_t>(kImageMaxSide);
}
}  // namespace

// --- PNG -------------------------------------------------------------------------------

struct PNGDecoderState {
  uint8_t error;
  const uint8_t* data;
  uint32_t size;
  int32_t width;
  int32_t height;
  png_structp png;
  png_infop info;
  png_infop endInfo;
  uint8_t* pixels;   // rowbytes x height bytes
  png_bytep* rows;   // height pointers into pixels
  uint32_t position; // next byte the read callback hands out
};

namespace {
PNGDecoderState* s_pPNGState = nullptr;

void JPEG_Main_PNG_Read(png_structp png, png_bytep out, png_size_t count) {
  PNGDecoderState* state = static_cast<PNGDecoderState*>(png_get_io_ptr(png));
  if (count > state->size - state->position) png_error(png, "read past the end of the data");
  std::memcpy(out, state->data + state->position, count);
  state->position += static_cast<uint32_t>(count);
}

// libpng's own handlers print to standard error; these stay silent and leave
// through the jump to the decode's set-up point.
[[noreturn]] void JPEG_Main_PNG_Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void JPEG_Main_PNG_Warning(png_structp, png_const_charp) {}

void PNG_DestroyStructs(PNGDecoderState* state) {
  if (state->png != nullptr) png_destroy_read_struct(&state->png, &state->info, &state->endInfo);
  state->png = nullptr;
  state->info = nullptr;
  state->endInfo = nullptr;
}

// The first steps of every decode: signature, structures, the
// header and the transforms that give 8-bit R, G, B, A rows.
bool PNG_Prepare(PNGDecoderState* state) {
  if (state->size < 8 || png_sig_cmp(state->data, 0, 8) != 0) {
    DebugConsole->Output("Not a PNG");
    return false;
  }
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, JPEG_Main_PNG_Error, JPEG_Main_PNG_Warning);
  if (state->png == nullptr) return false;
  state->info = png_create_info_struct(state->png);
  state->endInfo = png_create_info_struct(state->png);
  if (state->info == nullptr || state->endInfo == nullptr) {
    PNG_DestroyStructs(state);
    return false;
  }
  return true;
}

// Runs inside the set-up point of the caller.
void PNG_ReadHeader(PNGDecoderState* state) {
  png_structp png = state->png;
  png_infop info = state->info;
  state->position = 8;
  png_set_read_fn(png, state, JPEG_Main_PNG_Read);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_read_info(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colourType = png_get_color_type(png, info);
  const bool colourKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool paletteAlpha = colourType == PNG_COLOR_TYPE_PALETTE && colourKey;
  // A grey or RGB image with a tRNS colour key: pixels of the key colour
  // (compared at the file's own depth, before any stripping) get alpha 0,
  // all others alpha 0xFF.
  const bool keyAlpha = colourKey && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB);
  if (keyAlpha) png_set_tRNS_to_alpha(png);
  // 16-bit channels become 8-bit so every image gives 4 bytes per pixel.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Every channel is 8-bit after the transforms, so the added alpha is 0xFF
  // whatever the file's bit depth.
  if (((colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_GRAY) && !keyAlpha) ||
      (colourType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  state->width = static_cast<int32_t>(w);
  state->height = static_cast<int32_t>(h);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!Image_SizeAcceptable(w, h) || png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
    png_error(png, "unexpected image layout");
}

// The decode through the header only, or through the pixels too; the set-up
// point for libpng's jumps covers every libpng call after PNG_Prepare.
int PNG_Decode(PNGDecoderState* state, bool readPixels) {
  if (!PNG_Prepare(state)) return 0;
  if (setjmp(png_jmpbuf(state->png))) {
    PNG_DestroyStructs(state);
    state->error = 1;
    DebugConsole->Output("ReadPNG :: a PNG error occured");
    return 0;
  }
  PNG_ReadHeader(state);
  if (!readPixels) return 1;
  const uint32_t rowBytes = static_cast<uint32_t>(png_get_rowbytes(state->png, state->info));
  const uint32_t height = static_cast<uint32_t>(state->height);
  // Every row is written by the decode (a failure leaves through the jump),
  // so the block is not zeroed; four pixels of slack let the texture store
  // take the block as its own copy.
  if (state->pixels == nullptr)
    state->pixels = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * height + 16, __FILE__, __LINE__, MemoryFill::Uninitialised));
  state->rows = static_cast<png_bytep*>(MemoryManager::Alloc(height * sizeof(png_bytep), __FILE__, __LINE__, MemoryFill::Uninitialised));
  for (uint32_t r = 0; r < height; ++r) state->rows[r] = state->pixels + static_cast<size_t>(r) * rowBytes;
  png_read_image(state->png, state->rows);
  return 1;
}

PNGDecoderState* PNG_NewState(const uint8_t* data, uint32_t size) {
  PNGDecoderState* state = static_cast<PNGDecoderState*>(MemoryManager::Alloc(sizeof(PNGDecoderState), __FILE__, __LINE__, MemoryFill::Zero));
  state->data = data;
  state->size = data != nullptr ? size : 0;
  return state;
}
}  // namespace

uint8_t* JPEG_Main_Decode_PNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  if (s_pPNGState == nullptr) {
    s_pPNGState = PNG_NewState(data, size);
    if (!PNG_Decode(s_pPNGState, true)) {
      JPEG_Main_Free_PNG();
      *width = -1;
      *height = -1;
      return nullptr;
    }
  }
  *width = s_pPNGState->width;
  *height = s_pPNGState->height;
  return s_pPNGState->pixels;
}

uint8_t* JPEG_Main_Take_PNG_Pixels() {
  if (s_pPNGState == nullptr) return nullptr;
  uint8_t* pixels = s_pPNGState->pixels;
  s_pPNGState->pixels = nullptr;
  return pixels;
}

void JPEG_Main_Free_PNG() {
  if (s_pPNGState == nullptr) return;
  PNG_DestroyStructs(s_pPNGState);
  MemoryManager::Free(s_pPNGState->pixels);
  MemoryManager::Free(s_pPNGState->rows);
  MemoryManager::Free(s_pPNGState);
  s_pPNGState = nullptr;
}

int JPEG_Main_Get_PNG_Size(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  PNGDecoderState* state = PNG_NewState(data, size);
  const int ok = PNG_Decode(state, false);
  *width = ok ? state->width : -1;
  *height = ok ? state->height : -1;
  PNG_DestroyStructs(state);
  MemoryManager::Free(state);
  return ok;
}

// --- JPEG ------------------------------------------------------------------------------

namespace {
struct JPEGError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void JPEG_Main_JPEG_ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1); }
void JPEG_Main_JPEG_Message(j_common_ptr) {}

struct JPEGSource {
  jpeg_source_mgr manager;
  bool ended;  // the data ran out and the end marker was supplied
};

const JOCTET kJPEGEndMarker[2] = {0xFF, JPEG_EOI};

void JPEG_Main_JPEG_Init(j_decompress_ptr) {}
void JPEG_Main_JPEG_Term(j_decompress_ptr) {}

// Called only when the data is used up: a truncated file is finished with an
// end-of-image marker rather than read past its end.
boolean JPEG_Main_JPEG_Fill(j_decompress_ptr info) {
  JPEGSource* source = reinterpret_cast<JPEGSource*>(info->src);
  source->ended = true;
  source->manager.next_input_byte = kJPEGEndMarker;
  source->manager.bytes_in_buffer = sizeof kJPEGEndMarker;
  return TRUE;
}

void JPEG_Main_JPEG_Skip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
    source->next_input_byte += source->bytes_in_buffer;
    source->bytes_in_buffer = 0;
    JPEG_Main_JPEG_Fill(info);
    return;
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

struct JPEGDecode {
  jpeg_decompress_struct info;
  JPEGError error;
  uint8_t* row;
  uint8_t* pixels;
};

uint8_t* JPEG_Decode(JPEGDecode* d, const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  d->info.err = jpeg_std_error(&d->error.manager);
  d->error.manager.error_exit = JPEG_Main_JPEG_ErrorExit;
  d->error.manager.output_message = JPEG_Main_JPEG_Message;
  if (setjmp(d->error.jump)) {
    jpeg_destroy_decompress(&d->info);
    MemoryManager::Free(d->row);
    MemoryManager::Free(d->pixels);
    return nullptr;
  }
  jpeg_create_decompress(&d->info);
  JPEGSource* source = static_cast<JPEGSource*>(
      (*d->info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&d->info), JPOOL_PERMANENT, sizeof(JPEGSource)));
  source->manager.next_input_byte = data;
  source->manager.bytes_in_buffer = data != nullptr ? size : 0;
  source->manager.init_source = JPEG_Main_JPEG_Init;
  source->manager.fill_input_buffer = JPEG_Main_JPEG_Fill;
  source->manager.skip_input_data = JPEG_Main_JPEG_Skip;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = JPEG_Main_JPEG_Term;
  source->ended = false;
  d->info.src = &source->manager;

  int header = jpeg_read_header(&d->info, FALSE);
  // Tables-only streams are followed by the image; data that ended gives no
  // more headers.
  while (header == JPEG_HEADER_TABLES_ONLY && !source->ended) header = jpeg_read_header(&d->info, FALSE);
  if (header != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&d->info);
    return nullptr;
  }
  jpeg_start_decompress(&d->info);
  const uint32_t w = d->info.output_width, h = d->info.output_height;
  const int components = d->info.output_components;
  if (!Image_SizeAcceptable(w, h) || components < 1 || components > 4) {
    jpeg_destroy_decompress(&d->info);
    return nullptr;
  }
  d->row = static_cast<uint8_t*>(MemoryManager::Alloc(w * static_cast<uint32_t>(components), kJPEGTag, __LINE__, MemoryFill::Zero));
  d->pixels = static_cast<uint8_t*>(MemoryManager::Alloc(w * h * 4, kJPEGTag, __LINE__, MemoryFill::Zero));
  while (d->info.output_scanline < h) {
    const uint32_t y = d->info.output_scanline;
    JSAMPROW rows[1] = {d->row};
    if (jpeg_read_scanlines(&d->info, rows, 1) != 1) break;
    uint8_t* out = d->pixels + static_cast<size_t>(y) * w * 4;
    const uint8_t* in = d->row;
    for (uint32_t x = 0; x < w; ++x, out += 4, in += components) {
      switch (components) {
        case 1: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
        case 3: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255; break;
        case 4: std::memcpy(out, in, 4); break;
        default: break;
      }
    }
  }
  jpeg_finish_decompress(&d->info);
  jpeg_destroy_decompress(&d->info);
  MemoryManager::Free(d->row);
  d->row = nullptr;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return d->pixels;
}
}  // namespace

uint8_t* JPEG_Main_Decode_JPEG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  // The decode's state lives in one block so that nothing the jump passes
  // over needs a destructor.
  JPEGDecode* d = static_cast<JPEGDecode*>(MemoryManager::Alloc(sizeof(JPEGDecode), __FILE__, __LINE__, MemoryFill::Zero));
  uint8_t* pixels = JPEG_Decode(d, data, size, width, height);
  MemoryManager::Free(d);
  return pixels;
}

// --- GIF -------------------------------------------------------------------------------

namespace {
struct GIFSource {
  const uint8_t* data;
  uint32_t size;
  uint32_t position;
};

int JPEG_Main_GIF_Read(GifFileType* gif, GifByteType* out, int count) {
  GIFSource* source = static_cast<GIFSource*>(gif->UserData);
  if (count <= 0) return 0;
  const uint32_t left = source->size - source->position;
  const uint32_t n = static_cast<uint32_t>(count) < left ? static_cast<uint32_t>(count) : left;
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

// The transparent index from the first frame's graphics-control block, or -1.
int GIF_TransparentIndex(const SavedImage& frame) {
  for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
    const ExtensionBlock& block = frame.ExtensionBlocks[i];
    if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1) != 0) return block.Bytes[3];
  }
  return -1;
}
}  // namespace

uint8_t* JPEG_Main_Decode_GIF(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  GIFSource source = {data, data != nullptr ? size : 0, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, JPEG_Main_GIF_Read, &error);
  if (gif == nullptr) return nullptr;
  uint8_t* pixels = nullptr;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
    const SavedImage& frame = gif->SavedImages[0];
    // The frame's own size: its raster holds exactly width x height indices.
    const int w = frame.ImageDesc.Width, h = frame.ImageDesc.Height;
    const ColorMapObject* map = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (Image_SizeAcceptable(static_cast<uint64_t>(w), static_cast<uint64_t>(h)) && map != nullptr && frame.RasterBits != nullptr) {
      const int transparent = GIF_TransparentIndex(frame);
      pixels = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(w * h) * 4, kJPEGTag, __LINE__, MemoryFill::Zero));
      uint8_t* out = pixels;
      for (int i = 0; i < w * h; ++i, out += 4) {
        const int index = frame.RasterBits[i];
        if (index < map->ColorCount) {
          out[0] = map->Colors[index].Red;
          out[1] = map->Colors[index].Green;
          out[2] = map->Colors[index].Blue;
        }
        out[3] = index == transparent ? 0 : 255;
      }
      *width = w;
      *height = h;
    }
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

// --- Halving ----------------------------------------------------------------------------

void HalfTextureRGB(int32_t outWidth, int32_t outHeight, uint32_t* out, int32_t inWidth, int32_t inHeight, const uint32_t* in) {
  if (outWidth <= 0 || outHeight <= 0 || inWidth <= 0 || inHeight <= 0 || out == nullptr || in == nullptr) return;
  const int64_t stepX = (static_cast<int64_t>(inWidth) << 16) / outWidth;
  const int64_t stepY = (static_cast<int64_t>(inHeight) << 16) / outHeight;
  for (int32_t i = 0; i < outHeight; ++i) {
    int64_t y = (i * stepY) >> 16;
    if (y > inHeight - 1) y = inHeight - 1;
    const int64_t y1 = y + 1 < inHeight ? y + 1 : y;
    for (int32_t j = 0; j < outWidth; ++j) {
      int64_t x = (j * stepX) >> 16;
      if (x > inWidth - 1) x = inWidth - 1;
      const int64_t x1 = x + 1 < inWidth ? x + 1 : x;
      const uint32_t p[4] = {in[y * inWidth + x], in[y * inWidth + x1], in[y1 * inWidth + x], in[y1 * inWidth + x1]};
      uint32_t result = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (uint32_t v : p) sum += (v >> shift) & 0xFF;
        result |= (sum / 4) << shift;
      }
      out[static_cast<int64_t>(i) * outWidth + j] = result;
    }
  }
}
