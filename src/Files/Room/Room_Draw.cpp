#include "Files/Room/Room_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/CommandLine.h"
#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Skeleton.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

// A port coordinate at the scale of the surface drawn on, toward zero (held
// at the ends of the integer range, 0 for a scale that is no number).
int32_t PortScaled(int32_t v, float scale) { return Real_QuantityToInt32(double(float(v) * scale)); }

constexpr float kParticleNoneLimit = -1e8f;
constexpr int32_t kProfileEngine = 6;
constexpr int32_t kProfileRoomDraw = 12;
constexpr int32_t kProfileRoomView = 13;

bool ParticleDepthIsNone(float depth) { return depth <= kParticleNoneLimit; }

// The window is the host's drawing surface: the display.
int32_t WindowWidth() { return GR_Window_Get_Width(); }
int32_t WindowHeight() { return GR_Window_Get_Height(); }

// The size the room is drawn at: the application surface's while it is in
// use, else the window's.
int32_t AppSurfaceWidth() { return GR_AppSurface_Get_Width(); }
int32_t AppSurfaceHeight() { return GR_AppSurface_Get_Height(); }

// Keeps the application surface for this frame: made when it is missing,
// resized when game code asked, freed while it is disabled.
void KeepApplicationSurface() {
  GR_AppSurfaceState& app = g_AppSurface;
  if (!app.enabled) {
    GR_AppSurface_Set_Create_Size(WindowWidth(), WindowHeight());
    if (GR_Surface_Exists(app.id)) GR_Surface_Free(app.id, true);
    app.id = kAppSurfaceNone;
    app.inUse = false;
    return;
  }
  if (!app.inUse && app.rememberedWidth > 0 && app.rememberedHeight > 0) {
    GR_AppSurface_Set_Create_Size(app.rememberedWidth, app.rememberedHeight);
  }
  if (app.id < 0 || !GR_Surface_Exists(app.id)) {
    app.id = GR_Surface_Create(app.createWidth, app.createHeight, -1);
    if (app.id >= 0) {
      app.width = app.createWidth;
      app.height = app.createHeight;
    }
  }
  if (app.resizeRequested) {
    app.resizeRequested = false;
    if (GR_Surface_Resize(app.id, app.requestWidth, app.requestHeight) != 0) {
      GR_AppSurface_Set_Create_Size(app.requestWidth, app.requestHeight);
    }
  }
  app.inUse = GR_Surface_Exists(app.id) != 0;
  if (!app.inUse) GR_AppSurface_Set_Create_Size(WindowWidth(), WindowHeight());
}

// The render states a copy of the application surface turns off: culling,
// depth test, lighting, fog, blending, alpha test and stencil.
constexpr int kCopyStates[] = {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE,
                               RS_ALPHATESTENABLE, RS_STENCILENABLE};

constexpr size_t kCopyStateCount = sizeof kCopyStates / sizeof kCopyStates[0];

void SetCopyStates(int32_t saved[kCopyStateCount]) {
  for (size_t i = 0; i < kCopyStateCount; ++i) {
    saved[i] = GR_RenderState_Get(kCopyStates[i]);
    GR_RenderState_Set(kCopyStates[i], 0);
  }
}

void RestoreCopyStates(const int32_t saved[kCopyStateCount]) {
  for (size_t i = 0; i < kCopyStateCount; ++i) GR_RenderState_Set(kCopyStates[i], saved[i]);
}

uint32_t OpaqueColour(uint32_t colour) { return (colour & 0xFFFFFFu) | 0xFF000000u; }

void ClearToWindowColour() { GR_D3D_Clear(OpaqueColour(GR_Window_Get_Colour()), 1, 1.0f); }

void SetDrawingDepth(float depth) { GR_3D_SetDepth(depth < 11000.0f ? depth : 11000.0f); }

bool InstanceIsDrawn(const CInstance* inst) { return !inst->m_marked && !inst->m_deactivated && inst->m_visible; }

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Whether the instance draws with scales 1, angle 0, a white blend and alpha
// 1: tested on the bit patterns at once (1.0f has one pattern, 0.0f two that
// differ in the sign bit only; NaN matches neither).
bool DrawsPlain(const CInstance* inst) {
  constexpr uint32_t kOne = 0x3F800000u;
  return ((FloatBits(inst->m_imageXScale) ^ kOne) | (FloatBits(inst->m_imageYScale) ^ kOne) |
          (FloatBits(inst->m_imageAngle) << 1) | (~inst->m_imageBlend & 0xFFFFFFu) |
          (FloatBits(inst->m_imageAlpha) ^ kOne)) == 0;
}

// The instance pass's draw events: looked for once per object in a pass, and
// not at all while no object has one.
struct DrawEvents : EventPassIfAny {
  DrawEvents() : EventPassIfAny(eEventDraw, kDrawNormal), stamp(Instance_TakePassStamp()) {}
  // Instances that the pass's draw events create are drawn from the next pass on.
  const uint64_t stamp;
};

// The default draw of an instance that is scaled, turned, blended or not
// opaque; out of line, so that the plain draw keeps none of these values.
__attribute__((noinline)) void DrawInstanceExt(const CInstance* inst, CSprite* sprite) {
  sprite->DrawExt(Real_QuantityToInt32(inst->m_imageIndex), inst->m_x, inst->m_y, inst->m_imageXScale, inst->m_imageYScale,
                  inst->m_imageAngle, inst->m_imageBlend, inst->m_imageAlpha);
}

// The default draw of an instance with its sprite.
inline void DrawInstanceSprite(const CInstance* inst, CSprite* sprite) {
  if (DrawsPlain(inst)) {
    const int32_t frame = Sprite_FloorFrame(inst->m_imageIndex);
    sprite->Draw(frame, inst->m_x, inst->m_y);
  } else {
    DrawInstanceExt(inst, sprite);
  }
}

// The default draw of an instance whose sprite is a skeleton: the sprite
// poses the instance's own skeleton state meanwhile.
__attribute__((noinline)) void DrawInstanceSkeleton(CInstance* inst, CSprite* sprite) {
  Instance_SetDrawing(inst, sprite);
  DrawInstanceSprite(inst, sprite);
  Instance_SetDrawing(nullptr, nullptr);
}

// The draw event of the instance's object, else its sprite. Only a skeleton
// sprite reads the instance being drawn (Instance_SetDrawing); any other is
// drawn by a call in tail position.
__attribute__((always_inline)) inline void DrawInstance(CInstance* inst, const DrawEvents& events) {
  if (!InstanceIsDrawn(inst) || inst->m_creationStamp > events.stamp) return;
  SetDrawingDepth(inst->m_depth);
  if (events.Perform(inst)) return;
  CSprite* const sprite = Sprite_Data(inst->m_spriteIndex);
  if (sprite == nullptr) return;
  if (sprite->m_kind == kSpriteKindSkeleton) {
    DrawInstanceSkeleton(inst, sprite);
  } else {
    DrawInstanceSprite(inst, sprite);
  }
}

// Draws the systems at depth pd and returns the next depth below it.
float DrawParticleDepth(float pd) {
  SetDrawingDepth(pd);
  ParticleSystem_DrawDepth(pd);
  return ParticleSystem_DepthBelow(pd);
}

void DrawTile(const CTile& tile) {
  if (!tile.visible) return;
  const CBackground* const background = Background_Data(tile.background);
  if (background == nullptr) return;
  float left = tile.x, right = tile.x + float(tile.width) * tile.xscale;
  float top = tile.y, bottom = tile.y + float(tile.height) * tile.yscale;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const GR_IntRect& room = g_View.rect;
  if (left > float(room.right) || top > float(room.bottom) || right < float(room.left) || bottom < float(room.top))
    return;
  SetDrawingDepth(tile.depth);
  background->DrawPart(uint32_t(tile.blend), float(tile.left), float(tile.top), float(tile.width), float(tile.height),
                       tile.x, tile.y, tile.xscale, tile.yscale, tile.alpha);
}

void DrawBackgroundLayers(const CRoom* room, bool foreground) {
  for (int32_t i = 0; i < kRoomBackgrounds; i++) {
    const CRoomBackground& layer = room->m_pBackgrounds[i];
    if (!layer.visible || layer.foreground != foreground) continue;
    const CBackground* const background = Background_Data(layer.index);
    if (background == nullptr) continue;
    background->DrawTiled(layer.htiled, layer.vtiled, uint32_t(layer.blend), layer.x, layer.y, layer.xscale,
                          layer.yscale, layer.alpha);
  }
}

// Instances, particle systems and tiles interleaved by depth, greatest
// first; at equal depths the instance comes first, then the particle
// systems, then the tile.
void DrawContents(CRoom* room) {
  const DrawEvents events;
  float pd = ParticleSystem_MaxDepth();
  CInstance* inst = room->m_Active.m_pLast;

  if (room->m_tileCount == 0 && inst != nullptr) {
    if (ParticleDepthIsNone(pd)) {
      // The instance pass.
      for (; inst != nullptr; inst = inst->m_pPrev) DrawInstance(inst, events);
      return;
    }
    // The instance and particle merge.
    for (;;) {
      if (ParticleDepthIsNone(pd)) {
        for (; inst != nullptr; inst = inst->m_pPrev) DrawInstance(inst, events);
        return;
      }
      if (inst == nullptr) {
        while (!ParticleDepthIsNone(pd)) pd = DrawParticleDepth(pd);
        return;
      }
      if (!InstanceIsDrawn(inst)) {
        inst = inst->m_pPrev;
      } else if (pd <= inst->m_depth) {
        CInstance* const drawn = inst;
        inst = inst->m_pPrev;
        DrawInstance(drawn, events);
      } else {
        pd = DrawParticleDepth(pd);
      }
    }
  }

  // The three-way merge. Invisible tiles are skipped.
  int32_t t = 0;
  for (;;) {
    while (t < room->m_tileCount && !room->m_pTiles[t].visible) t++;
    const bool tileLeft = t < room->m_tileCount;
    const bool particleLeft = !ParticleDepthIsNone(pd);
    if (!tileLeft && inst == nullptr && !particleLeft) {
      GR_D3D_Flush_Batch();
      return;
    }
    if (particleLeft && (inst == nullptr || pd > inst->m_depth) && (!tileLeft || pd >= room->m_pTiles[t].depth)) {
      pd = DrawParticleDepth(pd);
    } else if (inst == nullptr) {
      DrawTile(room->m_pTiles[t++]);
    } else if (tileLeft && room->m_pTiles[t].depth > inst->m_depth) {
      DrawTile(room->m_pTiles[t++]);
    } else {
      CInstance* const drawn = inst;
      inst = inst->m_pPrev;
      DrawInstance(drawn, events);
    }
  }
}

// One view follows its instance (views enabled, the view visible).
void FollowInstance(const CRoom* room, CView& view) {
  if (view.object < 0) return;
  CInstance* target = nullptr;
  if (view.object < kFirstInstanceId) {
    const CObject* const object = Object_FindById(view.object);
    if (object != nullptr) {
      for (const SLinkedListNode<CInstance>* node = object->m_Instances.m_pFirst; node != nullptr;
           node = node->m_pNext) {
        const CInstance* const candidate = node->m_pValue;
        if (candidate != nullptr && !candidate->m_marked && !candidate->m_deactivated) {
          target = node->m_pValue;
          break;
        }
      }
    }
  } else {
    CInstance* const candidate = Instance_FindById(view.object);
    if (candidate != nullptr && !candidate->m_marked && !candidate->m_deactivated) target = candidate;
  }
  if (target == nullptr) return;
  if (target->m_bboxDirty) target->ComputeBoundingBox();

  const float ix = std::floor(target->m_x), iy = std::floor(target->m_y);
  const float oldX = view.xview, oldY = view.yview;
  float xv = view.xview, yv = view.yview;
  if (2.0f * float(view.hborder) >= view.wview) {
    xv = ix - view.wview / 2.0f;
  } else if (ix - float(view.hborder) < xv) {
    xv = ix - float(view.hborder);
  } else if (ix + float(view.hborder) > xv + view.wview) {
    xv = ix + float(view.hborder) - view.wview;
  }
  if (2.0f * float(view.vborder) >= view.hview) {
    yv = iy - view.hview / 2.0f;
  } else if (iy - float(view.vborder) < yv) {
    yv = iy - float(view.vborder);
  } else if (iy + float(view.vborder) > yv + view.hview) {
    yv = iy + float(view.vborder) - view.hview;
  }
  if (xv < 0.0f) xv = 0.0f;
  if (xv + view.wview > float(room->m_width)) xv = float(room->m_width) - view.wview;
  if (yv < 0.0f) yv = 0.0f;
  if (yv + view.hview > float(room->m_height)) yv = float(room->m_height) - view.hview;
  if (view.hspeed >= 0) {
    const float limit = float(view.hspeed);
    if (xv < oldX - limit) xv = oldX - limit;
    if (xv > oldX + limit) xv = oldX + limit;
  }
  if (view.vspeed >= 0) {
    const float limit = float(view.vspeed);
    if (yv < oldY - limit) yv = oldY - limit;
    if (yv > oldY + limit) yv = oldY + limit;
  }
  view.xview = xv;
  view.yview = yv;
}

// Room_DrawApplicationSurface; with clearUnder the target is first cleared to
// the window colour, unless the surface is copied over all of it.
void DrawApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                            bool resetStates, bool clearUnder) {
  GR_D3D_Flush_Batch();
  if (GR_Surface_Get_Texture(surface) < 0) {
    if (clearUnder) ClearToWindowColour();
    return;
  }
  int32_t saved[kCopyStateCount];
  if (resetStates) SetCopyStates(saved);
  const float sw = float(GR_Surface_Get_Width(surface)), sh = float(GR_Surface_Get_Height(surface));
  if (keepAspect && sw > 0.0f && sh > 0.0f && width > 0.0f && height > 0.0f) {
    const float surfaceAspect = sw / sh;
    if (surfaceAspect != width / height) {
      if (surfaceAspect > width / height) {
        // Bars above and below.
        const float h = width / surfaceAspect;
        y += (height - h) * 0.5f;
        height = h;
      } else {
        const float w = height * surfaceAspect;
        x += (width - w) * 0.5f;
        width = w;
      }
    }
  }
  if (!GR_Surface_Copy_Stretched(surface, x, y, width, height)) {
    if (clearUnder) {
      // The clear as it would have come, under the frame's own states.
      if (resetStates) RestoreCopyStates(saved);
      ClearToWindowColour();
      if (resetStates) SetCopyStates(saved);
    }
    GR_Surface_Draw_Stretched(surface, x, y, width, height, 0xFFFFFF, 1.0f);
    GR_D3D_Flush_Batch();
  }
  if (resetStates) RestoreCopyStates(saved);
}

GR_IntRect WindowRect() {
  GR_View_Set_2D(0.0f, 0.0f, float(WindowWidth()), float(WindowHeight()), 0.0f);
  return g_View.rect;
}

// Whether the room's first drawing clears every pixel of a surface of
// width x height: the room colour over the whole surface, or the views'
// background. With views the ports are scaled by (scaleX, scaleY) onto it; a
// view with a surface of its own (one that exists, or with anySurface any
// surface id) draws elsewhere.
bool RoomClearsAll(const CRoom* room, float scaleX, float scaleY, int32_t width, int32_t height, bool anySurface) {
  if (!room->m_viewsEnabled) return room->m_showColour;
  if (room->m_clearViewBackground) return true;
  if (!room->m_showColour) return false;
  for (int32_t i = 0; i < kRoomViews; i++) {
    const CView& view = room->m_pViews[i];
    if (!view.visible) continue;
    // The first view drawn, into the surface at the viewport Room_Draw gives it.
    if (view.surfaceId != -1 && (anySurface || GR_Surface_Exists(view.surfaceId))) return false;
    return PortScaled(view.xport, scaleX) == 0 && PortScaled(view.yport, scaleY) == 0 &&
           PortScaled(view.wport, scaleX) >= width && PortScaled(view.hport, scaleY) >= height;
  }
  return false;
}

// The scales from the union of the visible views' ports onto a surface of
// width x height; false (the scales untouched) when no visible view has a
// port of some size.
bool PortScales(const CRoom* room, int32_t width, int32_t height, float* scaleX, float* scaleY) {
  float left = 999999.0f, right = -999999.0f, top = 999999.0f, bottom = -999999.0f;
  for (int32_t i = 0; i < kRoomViews; i++) {
    const CView& view = room->m_pViews[i];
    if (!view.visible) continue;
    left = std::fmin(left, float(view.xport));
    right = std::fmax(right, float(int64_t(view.xport) + view.wport));
    top = std::fmin(top, float(view.yport));
    bottom = std::fmax(bottom, float(int64_t(view.yport) + view.hport));
  }
  if (!(right > left && bottom > top)) return false;
  *scaleX = float(width) / (right - left);
  *scaleY = float(height) / (bottom - top);
  return true;
}

// Whether the room, as stored, clears all of a surface of width x height in
// every frame it is drawn, its ports scaled as Room_UpdateViews scales them.
bool StoredRoomClearsAll(const CRoom* room, int32_t width, int32_t height) {
  float scaleX = 1.0f, scaleY = 1.0f;
  if (room->m_viewsEnabled && !PortScales(room, width, height, &scaleX, &scaleY)) return false;
  return RoomClearsAll(room, scaleX, scaleY, width, height, true);
}

// What game code may do with its frames, by the builtins it names: read a
// frame after it is shown (the application surface, whose pixels it could
// read, or a builtin that reads the screen), or blend with the destination's
// alpha (an extended blend mode); and whether every frame clears all of the
// surface the room is drawn into (width x height): every room clears all of
// it as stored, and no code names a builtin that can change a room's
// clearing or views, or load a game that does. Looked at again only when
// code has named a new builtin or the size changes.
struct FrameUses {
  bool readsFrames = true;
  bool blendsWithAlpha = true;
  bool everyFrameClears = false;
};

const FrameUses& GameFrameUses(int32_t width, int32_t height) {
  static uint32_t checkedVersion = 0;
  static int32_t checkedWidth = 0, checkedHeight = 0;
  static bool checked = false;
  static FrameUses uses;
  const uint32_t version = Code_NamesVersion();
  if (checked && version == checkedVersion && width == checkedWidth && height == checkedHeight) return uses;
  static const char* const kReaders[] = {"screen_save", "screen_save_part", "draw_getpixel", "draw_getpixel_ext",
                                         "background_create_from_screen", "sprite_create_from_screen",
                                         "sprite_add_from_screen", "action_snapshot"};
  uses.readsFrames = Variable_BuiltinIsNamed("application_surface");
  for (const char* name : kReaders) uses.readsFrames = uses.readsFrames || Code_Function_IsNamed(name);
  uses.blendsWithAlpha = Code_Function_IsNamed("draw_set_blend_mode_ext");
  static const char* const kClearingVariables[] = {"background_showcolour", "background_showcolor", "view_enabled",
                                                   "view_visible", "view_xport", "view_yport", "view_wport",
                                                   "view_hport", "view_surface_id"};
  static const char* const kClearingFunctions[] = {"room_set_background_colour", "room_set_background_color",
                                                   "room_set_view", "room_set_view_enabled", "room_add",
                                                   "game_load", "game_load_buffer"};
  bool clears = true;
  for (const char* name : kClearingVariables) clears = clears && !Variable_BuiltinIsNamed(name);
  for (const char* name : kClearingFunctions) clears = clears && !Code_Function_IsNamed(name);
  for (int32_t i = 0; clears && i < Room_Count(); i++) {
    const CRoom* const room = Room_Get(i);
    clears = room == nullptr || StoredRoomClearsAll(room, width, height);
  }
  uses.everyFrameClears = clears;
  checked = true;
  checkedVersion = version;
  checkedWidth = width;
  checkedHeight = height;
  return uses;
}

// Whether the room's first drawing clears every pixel of the application
// surface this frame.
bool RoomClearsItsSurface(const CRoom* room, int32_t width, int32_t height) {
  if (g_RenderSettings.mode3D != 0) return false;
  return RoomClearsAll(room, g_RoomDraw.portScaleX, g_RoomDraw.portScaleY, width, height, false);
}

// Whether this frame may draw the room straight onto the screen target (the
// window's back buffer) instead of into the application surface copied onto
// it: the copy would show the surface at its own size over the whole screen
// target, nothing is drawn over it before the GUI layer (what the pre-draw
// event drew under it the caller knows), the room covers it whole, and
// nothing reads the surface or the frame afterwards (no game code names
// them; no debugger, which reads surfaces). Without the application surface
// the room is drawn into the screen target itself, which is then copied onto
// the window: it goes straight where the room covers all of it, and the
// post-draw event draws over the room there as it would in the screen target.
// A frame drawn straight leaves the surface (or the screen target) without
// its picture, so no later frame may show the surface without covering it
// first: every frame of the game clears all of it.
bool RoomDrawsStraight(const CRoom* room) {
  const GR_AppSurfaceState& app = g_AppSurface;
  const int32_t w = AppSurfaceWidth(), h = AppSurfaceHeight();
  if (g_CommandLine.debuggerRequested || g_CommandLine.waitingForDebugger || w != WindowWidth() || h != WindowHeight()) {
    return false;
  }
  const FrameUses& uses = GameFrameUses(w, h);
  if (uses.readsFrames || !uses.everyFrameClears || !RoomClearsItsSurface(room, w, h)) return false;
  if (!app.inUse) return true;
  return app.drawEnabled && GR_Surface_Get_Width(app.id) == w && GR_Surface_Get_Height(app.id) == h &&
         !EventPassLookup(eEventDraw, kDrawPost).AnyObjectHasIt();
}

}  // namespace

int32_t g_CursorImage = 0;


bool Room_PerformDrawEventClear(const GR_IntRect& rect, int32_t kind, int32_t subtype, bool clear) {
  g_View.rect = rect;
  GR_View_Invalidate_Bounds();
  bool performed = false;
  if (g_RunState.pRoom == nullptr) return false;
  const EventPassLookup events(kind, subtype);
  if (!events.AnyObjectHasIt()) return false;
  // Instances created by the pass's own events are not visited by it.
  const uint64_t stamp = Instance_TakePassStamp();
  for (CInstance* inst = g_RunState.pRoom->m_Active.m_pLast; inst != nullptr;) {
    // The event may destroy the instance; its links stay until the pass ends.
    CInstance* const prev = inst->m_pPrev;
    if (InstanceIsDrawn(inst) && inst->m_creationStamp <= stamp) {
      int32_t foundIn = 0;
      if (CEvent* const event = events.Find(inst, &foundIn)) {
        if (clear && !performed) ClearToWindowColour();
        performed = true;
        PerformEvent_Found(inst, inst, event, foundIn, kind, subtype);
      }
    }
    inst = prev;
  }
  return performed;
}

void Room_PerformDrawEvent(const GR_IntRect& rect, int32_t kind, int32_t subtype) {
  Room_PerformDrawEventClear(rect, kind, subtype, false);
}

void Room_UpdateViews() {
  CRoom* const room = g_RunState.pRoom;
  if (room == nullptr || !room->m_viewsEnabled) {
    for (int32_t i = 0; i < kRoomViews; i++) GR_View_Region_Clear(i);
    // The whole room is drawn over the application surface: its scales are
    // the room's (read back through them, as the ports' with views).
    if (room != nullptr && room->m_width > 0 && room->m_height > 0) {
      g_RoomDraw.portScaleX = float(AppSurfaceWidth()) / float(room->m_width);
      g_RoomDraw.portScaleY = float(AppSurfaceHeight()) / float(room->m_height);
    }
    return;
  }
  for (int32_t i = 0; i < kRoomViews; i++) {
    if (room->m_pViews[i].visible) FollowInstance(room, room->m_pViews[i]);
  }
  for (int32_t i = 0; i < kRoomViews; i++) {
    const CView& view = room->m_pViews[i];
    GR_View_Region_Clear(i);
    if (!view.visible) continue;
    GR_View_Region_Set(view.xport, view.yport, view.wport, view.hport, view.xview, view.yview, view.wview, view.hview,
                       view.angle, i, view.surfaceId);
  }
  // No visible view (or ports of no size) leaves the scales as they are.
  PortScales(room, AppSurfaceWidth(), AppSurfaceHeight(), &g_RoomDraw.portScaleX, &g_RoomDraw.portScaleY);
}

void Room_DrawView(const GR_IntRect& rect) {
  const ProfiledSection section(kProfileEngine, kProfileRoomView);
  CRoom* const room = g_RunState.pRoom;
  g_View.rect = rect;
  GR_View_Invalidate_Bounds();
  if (g_RenderSettings.mode3D != 0 || room->m_showColour) {
    const uint32_t flags = 2u | 4u | (room->m_showColour ? 1u : 0u);
    GR_D3D_Clear(OpaqueColour(uint32_t(room->m_colour)), flags, 1.0f);
  }
  Room_PerformDrawEvent(rect, eEventDraw, kDrawBegin);

  GR_3D_SetDepth(12000.0f);
  DrawBackgroundLayers(room, false);
  DrawContents(room);
  GR_3D_SetDepth(-12000.0f);
  DrawBackgroundLayers(room, true);
  GR_3D_SetDepth(-13000.0f);
  Room_PerformDrawEvent(rect, eEventDraw, kDrawEnd);
}

void Room_Draw() {
  CRoom* const room = g_RunState.pRoom;
  if (room == nullptr) return;
  const ProfiledSection section(kProfileEngine, kProfileRoomDraw);
  KeepApplicationSurface();
  const bool appSurface = g_AppSurface.inUse;

  GR_D3D_Set_Viewport(0, 0, WindowWidth(), WindowHeight());
  // The port scales stay as the last view update found them: the pointer maps
  // through them in every event, drawing or not (the window-sized pre-draw and
  // post-draw passes do not use them).
  const GR_IntRect window = WindowRect();

  const bool clear = room->m_clearDisplay && appSurface;
  const bool preDrawn = Room_PerformDrawEventClear(window, eEventDraw, kDrawPre, clear);

  Room_UpdateViews();
  room->SortTiles();
  // Straight into the window, the room is drawn where the surface's copy
  // would have put it, and the window colour under it is never seen.
  bool straight = GR_D3D_Screen_To_Window(!preDrawn && GR_D3D_Window_Takes_Frames() && RoomDrawsStraight(room),
                                          GameFrameUses(AppSurfaceWidth(), AppSurfaceHeight()).blendsWithAlpha);
  const bool deferredClear = clear && !preDrawn && !straight;
  uint32_t appEntry = appSurface && !straight ? GR_Surface_Set_Room_Target(g_AppSurface.id) : 0;
  // Only a frame that would have gone through the application surface can
  // be taken into it.
  g_AppSurface.straightFrame = straight && appSurface;
  g_AppSurface.frameEntry = 0;

  if (!room->m_viewsEnabled) {
    g_Game.currentView = 0;
    GR_D3D_Flush_Batch();
    GR_D3D_Set_Viewport(0, 0, AppSurfaceWidth(), AppSurfaceHeight());
    GR_View_Set_2D(0.0f, 0.0f, float(room->m_width), float(room->m_height), 0.0f);
    Room_DrawView(g_View.rect);
  } else {
    if (room->m_clearViewBackground) ClearToWindowColour();
    for (int32_t i = 0; i < kRoomViews; i++) {
      g_Game.currentView = i;
      const CView& view = room->m_pViews[i];
      if (!view.visible) continue;
      uint32_t viewEntry = 0;
      if (view.surfaceId != -1 && GR_Surface_Exists(view.surfaceId)) {
        GR_D3D_Flush_Batch();
        viewEntry = GR_Surface_Set_Room_Target(view.surfaceId);
        GR_D3D_Set_Viewport(0, 0, GR_Surface_Get_Width(view.surfaceId), GR_Surface_Get_Height(view.surfaceId));
      } else {
        GR_D3D_Set_Viewport(PortScaled(view.xport, g_RoomDraw.portScaleX), PortScaled(view.yport, g_RoomDraw.portScaleY),
                            PortScaled(view.wport, g_RoomDraw.portScaleX), PortScaled(view.hport, g_RoomDraw.portScaleY));
      }
      GR_View_Set_2D(view.xview, view.yview, view.wview, view.hview, view.angle);
      Room_DrawView(g_View.rect);
      GR_Surface_Reset_Room_Target(viewEntry);
    }
    GR_D3D_Flush_Batch();
  }
  // Code that reached the application surface by number took the frame into
  // it: the frame ends as one drawn through the surface.
  g_AppSurface.straightFrame = false;
  if (g_AppSurface.frameEntry != 0) {
    appEntry = g_AppSurface.frameEntry;
    g_AppSurface.frameEntry = 0;
    straight = false;
  }
  // Only the room's own target goes: one game code left set stays the
  // target, for this frame's rest and the next ones, until code resets it.
  GR_Surface_Reset_Room_Target(appEntry);

  if (GR_Surface_Stack_Depth() > 0) {
    Code_RuntimeError("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
    return;
  }
  const uint8_t saved3D = g_RenderSettings.mode3D;
  GR_3D_Set(0);
  GR_D3D_Set_Viewport(0, 0, WindowWidth(), WindowHeight());
  const GR_IntRect post = WindowRect();
  // Without a post-draw event nothing is drawn between the window colour and
  // the application surface, so the clear can wait to see whether the
  // surface covers the whole window.
  const bool drawSurface = g_AppSurface.drawEnabled && appSurface && !straight;
  const bool clearUnder = deferredClear && drawSurface && !EventPassLookup(eEventDraw, kDrawPost).AnyObjectHasIt();
  if (deferredClear && !clearUnder) ClearToWindowColour();
  Room_PerformDrawEvent(post, eEventDraw, kDrawPost);

  if (drawSurface) {
    DrawApplicationSurface(g_AppSurface.id, 0.0f, 0.0f, float(WindowWidth()), float(WindowHeight()),
                           g_Device.keepAspect, true, clearUnder);
  }

  GR_3D_SetDepth(0.0f);
  g_RoomDraw.guiDrawing = true;
  Room_SetGUIProjection();
  const GR_IntRect gui = g_View.rect;
  Room_PerformDrawEvent(gui, eEventDraw, kDrawGUIBegin);
  Room_PerformDrawEvent(gui, eEventDraw, kDrawGUI);
  Room_PerformDrawEvent(gui, eEventDraw, kDrawGUIEnd);
  g_RoomDraw.guiDrawing = false;

  CSprite* const cursor = Sprite_Data(g_Game.cursorSprite);
  if (cursor != nullptr) {
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    view[12] = -float(WindowWidth()) / 2.0f;
    view[13] = -float(WindowHeight()) / 2.0f;
    view[14] = 16000.0f;
    GR_D3D_Set_Matrix(MATRIX_VIEW, view);
    int32_t px = 0, py = 0;
    IO_Mouse_Window_Position(0, &px, &py);
    cursor->DrawExt(g_CursorImage, float(px), float(py), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
  }

  GR_3D_Set(saved3D);
  g_Game.currentView = 0;
}

void Room_DrawApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                                 bool resetStates) {
  DrawApplicationSurface(surface, x, y, width, height, keepAspect, resetStates, false);
}

void Room_SetWindowSize(CRoom* room) {
  if (room == nullptr) return;
  int32_t width = room->m_width, height = room->m_height;
  if (room->m_viewsEnabled) {
    // The ports' far edges, summed in 64 bits: a port far off cannot overflow.
    int64_t right = 0, bottom = 0;
    for (int32_t i = 0; i < kRoomViews; i++) {
      const CView& view = room->m_pViews[i];
      if (!view.visible) continue;
      right = std::max(right, int64_t(view.xport) + view.wport);
      bottom = std::max(bottom, int64_t(view.yport) + view.hport);
    }
    width = int32_t(std::clamp<int64_t>(right, 8, INT32_MAX));
    height = int32_t(std::clamp<int64_t>(bottom, 8, INT32_MAX));
  }
  if (width > GR_D3D_Get_Display_Width()) width = GR_D3D_Get_Display_Width();
  if (height > GR_D3D_Get_Display_Height()) height = GR_D3D_Get_Display_Height();
  int32_t current = 0, currentHeight = 0;
  GR_D3D_Get_Window_Size(&current, &currentHeight);
  if (width != current || height != currentHeight) GR_D3D_Set_Window_Size(width, height);
}



