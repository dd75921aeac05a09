// The surface builtins and the screen capture builtins: surfaces are created,
// targeted, drawn, copied, read back and saved as PNG files; the screen is
// read a pixel at a time or saved as a PNG file. The surfaces, the read-back
// and the PNG writer are the graphics engine's.
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The colour for draw builtins whose script form takes none. It fills only the low 24 bits, as
// alpha is passed separately.
constexpr uint32_t kWhite = 0xFFFFFFu;
// surface_resize accepts sides up to this size.
constexpr double kResizeLimit = 8192.0;

// The parameter list shared by the handlers below. The unused marks are needed because some
// handlers never touch Result, such as F_SurfaceFree, and others never touch the arguments, such
// as F_SurfaceResetTarget.
#define SURFACE_ARGS [[maybe_unused]] RValue& Result, CInstance*, CInstance*, [[maybe_unused]] int argc, [[maybe_unused]] RValue* arg

// The surface of argument i (rounded), or -1 after "Trying to use
// non-existing surface.".
int32_t SurfaceArg(int argc, const RValue* arg, int i) {
  const int32_t id = Code_GetArgQuantityRoundedOrZero(argc, arg, i);
  // Callers take a negative result as a refusal and return without a message of their own, since
  // the error has been raised here. This relies on the ids of existing surfaces being zero or
  // more.
  if (GR_Surface_Exists(id) == 0) {
    Code_RuntimeError("Trying to use non-existing surface.", false);
    return -1;
  }
  return id;
}

// The text of argument i when it is a non-empty string, else null.
const char* FileNameArg(int argc, const RValue* arg, int i) {
  // The index is compared with argc before arg[i] is looked at, so a missing argument is never
  // read. A missing name, a number and an empty text all end as null, which leaves callers a
  // single test.
  if (i >= argc || RValue_Kind(&arg[i]) != VALUE_STRING) return nullptr;
  const char* name = Code_GetArgString(arg, i);
  return (name != nullptr && name[0] != '\0') ? name : nullptr;
}

// Room_GetSize yields both sides at once, so the height is fetched and dropped. With no current
// room the width stays 0.
float RoomWidth() {
  int32_t w = 0, h = 0;
  if (g_RunState.pRoom != nullptr) Room_GetSize(g_RunState.pRoom, &w, &h);
  return static_cast<float>(w);
}

float RoomHeight() {
  int32_t w = 0, h = 0;
  if (g_RunState.pRoom != nullptr) Room_GetSize(g_RunState.pRoom, &w, &h);
  return static_cast<float>(h);
}

// The first byte ends up lowest and the fourth, the alpha, highest: the bytes 10 20 30 FF (hex)
// give 0xFF302010. The cast on p[3] matters, because the byte would otherwise be shifted as a
// signed int, and values from 0x80 up would reach its sign bit.
uint32_t PixelOf(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// --- Lifecycle and targets -----------------------------------------------------------------------

void F_SurfaceCreate(SURFACE_ARGS) {
  // The comparisons are negated rather than written as <= 0, so that a NaN is refused as well. A
  // refused call leaves Result as it was.
  if (!(Code_GetArgRealOrZero(argc, arg, 0) > 0.0) || !(Code_GetArgRealOrZero(argc, arg, 1) > 0.0)) {
    Code_RuntimeError("Invalid surface dimensions", false);
    return;
  }
  Code_ReturnReal(Result, GR_Surface_Create(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                                            Code_GetArgQuantityRoundedOrZero(argc, arg, 1), -1));
}

void F_SurfaceCreateExt(SURFACE_ARGS) {
  // The answer is in place before the error is raised, so Result is defined whatever the error
  // call does.
  Code_ReturnReal(Result, -1.0);
  Code_RuntimeError("surface_create_ext() not supported", false);
}

void F_SurfaceResize(SURFACE_ARGS) {
  // The loop and the lines after it index arg[0] to arg[2] directly, so the exact count has to be
  // established first.
  if (argc != 3) {
    Code_RuntimeError("Invalid argument count", false);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // The sides are read straight from val below, without conversion, so all three arguments must
    // already be reals. A text such as "64" is refused, not converted.
    if (RValue_Kind(&arg[i]) != VALUE_REAL) {
      Code_RuntimeError("Invalid arguments", false);
      return;
    }
  }
  const double w = arg[1].val, h = arg[2].val;
  // The range is tested on the reals, before they become integers, so NaN and huge values never
  // reach the conversion. A side of exactly 8192 passes and 8192.5 does not.
  if (!(w > 0.0) || !(h > 0.0) || w > kResizeLimit || h > kResizeLimit) {
    Code_RuntimeError("Invalid surface dimensions", false);
    return;
  }
  // The id is truncated here, while the other surface builtins round it: 2.7 means surface 2 in
  // this call but surface 3 in surface_exists.
  const int32_t id = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  const int32_t width = Real_QuantityToInt32(w), height = Real_QuantityToInt32(h);
  // The application surface is handled before the existence test and by a call of its own. Only a
  // request is made for it, and 1 is answered at once, whatever becomes of the request.
  if (id == g_AppSurface.id) {
    GR_AppSurface_Request_Resize(width, height);
    Code_ReturnReal(Result, 1.0);
    return;
  }
  if (GR_Surface_Exists(id) == 0) {
    Code_RuntimeError("Surface does not exist", false);
    return;
  }
  // For other surfaces the script gets the engine's own result of the resize.
  Code_ReturnReal(Result, GR_Surface_Resize(id, width, height));
}

// No SurfaceArg here or in the queries and target switches that follow: the rounded id goes
// straight to the engine, and these handlers raise no error for an id that does not exist. Freeing
// also leaves Result untouched.
void F_SurfaceFree(SURFACE_ARGS) { GR_Surface_Free(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), false); }
void F_SurfaceExists(SURFACE_ARGS) {
  // The cast makes the flag unsigned before it becomes a real, so the answer cannot be negative.
  // The target builtins do the same.
  Code_ReturnReal(Result, static_cast<uint32_t>(GR_Surface_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))));
}
void F_SurfaceGetWidth(SURFACE_ARGS) {
  Code_ReturnReal(Result, GR_Surface_Get_Width(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}
void F_SurfaceGetHeight(SURFACE_ARGS) {
  Code_ReturnReal(Result, GR_Surface_Get_Height(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_SurfaceGetTexture(SURFACE_ARGS) {
  // The texture is answered as a pointer value; the other builtins here that answer anything give
  // a real.
  Code_ReturnPointer(Result, GR_Surface_Get_Texture(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_SurfaceSetTarget(SURFACE_ARGS) {
  Code_ReturnReal(Result, static_cast<uint32_t>(GR_Surface_Set_Target(Code_GetArgQuantityRoundedOrZero(argc, arg, 0))));
}
void F_SurfaceSetTargetExt(SURFACE_ARGS) {
  Code_ReturnReal(Result,
                  static_cast<uint32_t>(GR_Surface_Set_Target_Ext(Code_GetArgQuantityRoundedOrZero(argc, arg, 0),
                                                                  Code_GetArgQuantityRoundedOrZero(argc, arg, 1))));
}
void F_SurfaceResetTarget(SURFACE_ARGS) { Code_ReturnReal(Result, static_cast<uint32_t>(GR_Surface_Reset_Target())); }

// --- Drawing ---------------------------------------------------------------------------------

void F_DrawSurface(SURFACE_ARGS) {
  // The pattern of all the draw builtins: check the surface first, then draw only with an id that
  // is not negative. SurfaceArg has raised the error by then, so a bad id just skips the drawing.
  // None of them writes Result.
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id >= 0) GR_Surface_Draw(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2));
}
void F_DrawSurfaceExt(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // The colour, argument 6, is read as a bit pattern, unlike the positions and scales, which are
  // read as single floats.
  GR_Surface_Draw_Ext(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                      Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                      Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgBitsRoundedOrZero(argc, arg, 6),
                      Code_GetArgSingleOrZero(argc, arg, 7));
}
void F_DrawSurfaceStretched(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // White and the current draw alpha fill the two places that the ext form takes from arguments 5
  // and 6. Both forms end in the same engine call, so a change to that call reaches both.
  GR_Surface_Draw_Stretched(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                            Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4), kWhite,
                            GR_Get_Alpha());
}
void F_DrawSurfaceStretchedExt(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // The alpha given by the script replaces the current draw alpha here; the two are not multiplied
  // in this handler.
  GR_Surface_Draw_Stretched(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                            Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                            Code_GetArgBitsRoundedOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6));
}
void F_DrawSurfacePart(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // The two 1.0f fill the places of arguments 7 and 8 of the ext form, so the part is drawn
  // unscaled.
  GR_Surface_Draw_Part(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                       Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                       Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6), 1.0f, 1.0f, kWhite,
                       GR_Get_Alpha());
}
void F_DrawSurfacePartExt(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  GR_Surface_Draw_Part(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                       Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                       Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                       Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8),
                       Code_GetArgBitsRoundedOrZero(argc, arg, 9), Code_GetArgSingleOrZero(argc, arg, 10));
}
void F_DrawSurfaceGeneral(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // Arguments 10 to 13 are four separate colours and the alpha comes last as argument 14, hence
  // the count of 15 in the table.
  GR_Surface_Draw_General(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                          Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                          Code_GetArgSingleOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                          Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8),
                          Code_GetArgSingleOrZero(argc, arg, 9), Code_GetArgBitsRoundedOrZero(argc, arg, 10),
                          Code_GetArgBitsRoundedOrZero(argc, arg, 11), Code_GetArgBitsRoundedOrZero(argc, arg, 12),
                          Code_GetArgBitsRoundedOrZero(argc, arg, 13), Code_GetArgSingleOrZero(argc, arg, 14));
}
void F_DrawSurfaceTiled(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // The room's size tells the engine how large an area to tile. Without a current room both sides
  // are 0.
  GR_Surface_Draw_Tiled(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2), 1.0f, 1.0f,
                        kWhite, GR_Get_Alpha(), RoomWidth(), RoomHeight());
}
void F_DrawSurfaceTiledExt(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // Scale, colour and alpha come from the script here, but the area is still the room's and cannot
  // be chosen.
  GR_Surface_Draw_Tiled(id, Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2),
                        Code_GetArgSingleOrZero(argc, arg, 3), Code_GetArgSingleOrZero(argc, arg, 4),
                        Code_GetArgBitsRoundedOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6), RoomWidth(),
                        RoomHeight());
}

// --- Copying, reading and saving -------------------------------------------------------------

void F_SurfaceCopy(SURFACE_ARGS) {
  // The script's order is destination, x, y, source, so the source id is argument 3. A bad
  // destination returns before the source is looked at, which means one call raises at most one of
  // the two errors.
  const int32_t dest = SurfaceArg(argc, arg, 0);
  if (dest < 0) return;
  const int32_t src = SurfaceArg(argc, arg, 3);
  if (src < 0) return;
  // The region is the whole source, from its corner (0, 0) with its own width and height. A 64 by
  // 32 source copied to (10, 20) is therefore aimed at the area up to (74, 52) of the destination.
  GR_Surface_Copy_Region(dest, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                         Code_GetArgQuantityRoundedOrZero(argc, arg, 2), src, 0, 0, GR_Surface_Get_Width(src),
                         GR_Surface_Get_Height(src));
}

void F_SurfaceCopyPart(SURFACE_ARGS) {
  const int32_t dest = SurfaceArg(argc, arg, 0);
  if (dest < 0) return;
  const int32_t src = SurfaceArg(argc, arg, 3);
  if (src < 0) return;
  // Arguments 4 to 7 replace the whole-source region of F_SurfaceCopy. They are handed over as
  // given, with no clipping in this handler.
  GR_Surface_Copy_Region(
      dest, Code_GetArgQuantityRoundedOrZero(argc, arg, 1), Code_GetArgQuantityRoundedOrZero(argc, arg, 2), src,
      Code_GetArgQuantityRoundedOrZero(argc, arg, 4), Code_GetArgQuantityRoundedOrZero(argc, arg, 5),
      Code_GetArgQuantityRoundedOrZero(argc, arg, 6), Code_GetArgQuantityRoundedOrZero(argc, arg, 7));
}

// The pixel at (x, y) of a surface with its alpha, or 0.
uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y) {
  uint8_t* block = GR_Surface_Read_Pixels(id, x, y, 1, 1);
  // A failed read gives 0, which a script cannot tell from a transparent black pixel.
  if (block == nullptr) return 0;
  const uint32_t pixel = PixelOf(block);
  // The read-back block belongs to the caller, so the pixel is copied out first and the block is
  // then freed.
  MemoryManager::Free(block);
  return pixel;
}

void F_SurfaceGetPixel(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  const uint32_t pixel = SurfacePixel(id, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2));
  // The mask drops the alpha byte: 0xFF302010 becomes 0x302010, which the script sees as 3153936.
  Code_ReturnReal(Result, pixel & 0xFFFFFFu);
}

void F_SurfaceGetPixelExt(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  // The pixel stays unsigned on its way to the real, so opaque white is answered as 4294967295 and
  // not as -1.
  Code_ReturnReal(Result, SurfacePixel(id, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2)));
}

// Writes the rectangle of a surface as a PNG file: the block has the size
// asked for, transparent black where it leaves the surface; nothing when the
// rectangle misses the surface or is larger than any read-back.
void SaveSurfaceRect(int32_t id, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint8_t* block = GR_Surface_Read_Pixels(id, x, y, w, h);
  if (block == nullptr) return;
  // The writer learns the block's size only from w and h, so they must be the same values that
  // were passed to the read.
  write_png_file(name, block, w, h);
  MemoryManager::Free(block);
}

void F_SurfaceSave(SURFACE_ARGS) {
  // The surface is checked before the name, so a call with both wrong raises only the surface
  // error.
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  const char* name = FileNameArg(argc, arg, 1);
  if (name == nullptr) {
    Code_RuntimeError("Trying to save surface to empty image file name.", false);
    return;
  }
  // The size is asked from the surface itself, so the rectangle covers it exactly.
  SaveSurfaceRect(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}

void F_SurfaceSavePart(SURFACE_ARGS) {
  const int32_t id = SurfaceArg(argc, arg, 0);
  if (id < 0) return;
  const char* name = FileNameArg(argc, arg, 1);
  if (name == nullptr) {
    Code_RuntimeError("Trying to save surface to empty image file name.", false);
    return;
  }
  // The rectangle is not checked here; SaveSurfaceRect copes with one that partly or wholly misses
  // the surface.
  SaveSurfaceRect(id, name, Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3),
                  Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4), Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 5));
}

// --- The screen ----------------------------------------------------------------------------------

void F_DrawGetPixel(SURFACE_ARGS) {
  // The coordinates stay fractional and go to the engine together with the current view. The mask
  // is applied to the pixel before it becomes a real, which removes the alpha byte as in
  // surface_getpixel.
  Code_ReturnReal(Result, GR_Screen_Get_Pixel(g_Game.currentView, Code_GetArgSingleOrZero(argc, arg, 0),
                                              Code_GetArgSingleOrZero(argc, arg, 1)) &
                              0xFFFFFFu);
}

void F_DrawGetPixelExt(SURFACE_ARGS) {
  // The same read without the mask, so the top byte is kept.
  Code_ReturnReal(Result, GR_Screen_Get_Pixel(g_Game.currentView, Code_GetArgSingleOrZero(argc, arg, 0),
                                              Code_GetArgSingleOrZero(argc, arg, 1)));
}


void F_ScreenSave(SURFACE_ARGS) {
  const char* name = FileNameArg(argc, arg, 0);
  if (name == nullptr) {
    Code_RuntimeError("Trying to save screen to empty image file name.", false);
    return;
  }
  // The saved area is the size of the application surface, not that of the window or the room.
  GR_Screen_Save_Rect(name, 0, 0, GR_AppSurface_Get_Width(), GR_AppSurface_Get_Height());
}

void F_ScreenSavePart(SURFACE_ARGS) {
  const char* name = FileNameArg(argc, arg, 0);
  if (name == nullptr) {
    Code_RuntimeError("Trying to save screen to empty image file name.", false);
    return;
  }
  // This goes through a different engine call from screen_save: the rectangle is passed along with
  // the current view, so the two builtins need not address the picture in the same way.
  GR_Screen_Save_Game_Rect(name, g_Game.currentView, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                           Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                           Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
                           Code_GetArgQuantityRoundedOrZero(argc, arg, 4));
}

#undef SURFACE_ARGS

// The counts include the file name: screen_save_part takes it and four numbers, which makes 5.
constexpr BuiltinRecord kScreen[] = {
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

// Each count is one more than the highest argument index its handler reads, so both must change
// together; draw_surface_part_ext, for example, reads up to index 10 and declares 11. The
// exception is surface_create_ext, which reads none of its 3 and is listed so that a call reaches
// its own error message.
constexpr BuiltinRecord kSurfaces[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
};

}  // namespace

// The screen and surface tables are registered separately, so the caller can place each group
// where it belongs in the builtin order.
void Function_Screen_Register() { Code_Function_AddTable(kScreen); }
void Function_Surface_Register() { Code_Function_AddTable(kSurfaces); }
