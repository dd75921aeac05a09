// Sprite drawing: every form picks the frame (wrapped into range), skips a
// frame that lies wholly outside the view where the form culls, and hands one
// quad to the textured-quad forms: the page-entry form for a sprite with
// entries (the game file's or its local ones), the texture-id form otherwise.
// A quad that cannot be drawn (its texture is not in use) is reported once per
// call on the debug console. Vector frames go to the vector drawing and
// skeleton sprites to their skeleton data (Vector/), in the forms that draw
// them.
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Base/Matrix.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"

// Surfaces are set as render targets by pushing the render-target stack, so
// a surface is the target exactly while that stack is above its base.
bool Sprite_SurfaceIsTarget() { return g_TextureState.renderTargetTop > 0; }

int32_t Sprite_FloorFrameFar(float imageIndex) { return Real_QuantityToInt32(std::floor(imageIndex)); }

namespace {

// Whether a circle of radius xr wide, yr high at (x, y) lies wholly outside
// the bounds.
bool Outside(const GR_IntRect& b, float x, float y, float xr, float yr) {
  return (static_cast<float>(b.top) - y > yr) || (y - static_cast<float>(b.bottom) > yr) ||
         (static_cast<float>(b.left) - x > xr) || (x - static_cast<float>(b.right) > xr);
}

}  // namespace

bool CSprite::Culled(float x, float y, float xr, float yr) { return Outside(GR_View_Get_World_Bounds(), x, y, xr, yr); }

void CSprite::ReportDrawError() const {
  DebugConsole->Output("Error attempting to draw sprite %s\n", m_pName != nullptr ? m_pName : "");
}

// The common case at once, with no call on its way (every instance's default
// draw comes here): a frame in range of a bitmap sprite on page entries, not
// culled by bounds already known, while the profiler does not record, its
// quad taken by the pending batch. Anything else goes the whole way.
void CSprite::Draw(int32_t frame, float x, float y) {
  if (!Profiler_IsRecording() && m_kind == kSpriteKindBitmap && m_ppEntries != nullptr &&
      static_cast<uint32_t>(frame) < static_cast<uint32_t>(m_numFrames)) {
    const float r = static_cast<float>(m_radius);
    if ((Sprite_SurfaceIsTarget() || g_View.orthographic || (g_Device.worldBoundsValid && !Outside(g_View.worldBounds, x, y, r, r))) &&
        GR_Texture_Draw_TPE_Pending(m_ppEntries[frame], x - static_cast<float>(m_xOrigin), y - static_cast<float>(m_yOrigin)))
      return;
  }
  DrawAny(frame, x, y);
}

__attribute__((noinline)) void CSprite::DrawAny(int32_t frame, float x, float y) {
  const ProfiledSection section(6, 16);
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind != kSpriteKindSkeleton && !Sprite_SurfaceIsTarget() && !g_View.orthographic) {
    const float r = static_cast<float>(m_radius);
    if (Culled(x, y, r, r)) return;
  }
  if (m_kind == kSpriteKindVector) {
    DrawVector(f, 0xFFFFFFFFu, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin), x, y, 1.0f, 1.0f, 0.0f,
               1.0f);
    return;
  }
  if (m_kind == kSpriteKindSkeleton) {
    if (m_pSkeleton != nullptr) m_pSkeleton->DrawInstance(f, 0xFFFFFFFFu, x, y, 1.0f, 1.0f, 0.0f, 1.0f);
    return;
  }
  // The corner is worked out in each branch, after any other call, so that
  // it need not be kept across one.
  int drawn;
  if (m_ppEntries != nullptr) {
    drawn = GR_Texture_Draw_TPE(m_ppEntries[f], x - static_cast<float>(m_xOrigin), y - static_cast<float>(m_yOrigin));
  } else {
    const int id = FrameTextureID(f);
    drawn = GR_Texture_Draw(id, x - static_cast<float>(m_xOrigin), y - static_cast<float>(m_yOrigin));
  }
  if (!drawn) ReportDrawError();
}

void CSprite::DrawExt(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                      float alpha) {
  const ProfiledSection section(6, 15);
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind != kSpriteKindSkeleton && !g_RenderSettings.mode3D && !g_View.orthographic) {
    const float r = std::fmax(std::fabs(static_cast<float>(m_radius) * xScale), std::fabs(static_cast<float>(m_radius) * yScale));
    if (Culled(x, y, r, r)) return;
  }
  if (m_kind == kSpriteKindVector) {
    DrawVector(f, colour, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin), x, y, xScale, yScale, angle,
               alpha);
    return;
  }
  if (m_kind == kSpriteKindSkeleton) {
    if (m_pSkeleton != nullptr) m_pSkeleton->DrawInstance(f, colour, x, y, xScale, yScale, angle, alpha);
    return;
  }
  const float a = angle * kDegToRad;
  const float xo = static_cast<float>(m_xOrigin), yo = static_cast<float>(m_yOrigin);
  const int drawn = m_ppEntries != nullptr
                        ? GR_Texture_Draw_Ext_TPE(m_ppEntries[f], xo, yo, x, y, xScale, yScale, a, colour, alpha)
                        : GR_Texture_Draw_Ext(FrameTextureID(f), xo, yo, x, y, xScale, yScale, a, colour, alpha);
  if (!drawn) ReportDrawError();
}

void CSprite::DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3,
                      float x4, float y4, float alpha) {
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind != kSpriteKindBitmap || m_ppEntries == nullptr) return;
  if (!GR_Texture_Draw_Pos_TPE(m_ppEntries[f], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportDrawError();
}

void CSprite::DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x,
                       float y, float xScale, float yScale, float alpha) {
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind != kSpriteKindBitmap) return;
  const int drawn =
      m_ppEntries != nullptr
          ? GR_Texture_Draw_Part_TPE(m_ppEntries[f], left, top, width, height, x, y, xScale, yScale, 0, colour, alpha)
          : GR_Texture_Draw_Part(FrameTextureID(f), left, top, width, height, x, y, xScale, yScale, 0, colour, alpha);
  if (!drawn) ReportDrawError();
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y,
                          float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                          uint32_t colour4, float alpha) {
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind != kSpriteKindBitmap) return;
  if (!Sprite_SurfaceIsTarget() && !g_View.orthographic) {
    const float r = static_cast<float>(m_radius);
    if (Culled(x, y, std::fabs(r * xScale), std::fabs(r * yScale))) return;
  }
  const float a = angle * kDegToRad;
  const int drawn = m_ppEntries != nullptr
                        ? GR_Texture_Draw_General_TPE(m_ppEntries[f], left, top, width, height, x, y, xScale, yScale, a,
                                                      colour1, colour2, colour3, colour4, alpha)
                        : GR_Texture_Draw_General(FrameTextureID(f), left, top, width, height, x, y, xScale, yScale, a,
                                                  colour1, colour2, colour3, colour4, alpha);
  if (!drawn) ReportDrawError();
}

void CSprite::DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height, float alpha) {
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (!(width > 0.0f) || !(height > 0.0f) || m_width < 1 || m_height < 1) return;
  const float xs = width / static_cast<float>(m_width), ys = height / static_cast<float>(m_height);
  if (m_kind == kSpriteKindVector) {
    DrawVector(f, colour, 0.0f, 0.0f, x, y, xs, ys, 0.0f, alpha);
    return;
  }
  if (m_kind != kSpriteKindBitmap) return;
  const int drawn = m_ppEntries != nullptr
                        ? GR_Texture_Draw_Ext_TPE(m_ppEntries[f], 0, 0, x, y, xs, ys, 0, colour, alpha)
                        : GR_Texture_Draw_Ext(FrameTextureID(f), 0, 0, x, y, xs, ys, 0, colour, alpha);
  if (!drawn) ReportDrawError();
}

void CSprite::DrawTiled(int32_t frame, bool tileAcross, bool tileDown, float x, float y, float xScale, float yScale,
                        uint32_t colour, float alpha, float areaLeft, float areaTop, float areaRight, float areaBottom) {
  if (m_numFrames < 1) return;
  const int32_t f = WrapFrame(frame);
  if (m_kind == kSpriteKindVector) {
    DrawVectorTiled(f, x, y, xScale, yScale, areaLeft, areaTop, areaRight - areaLeft, areaBottom - areaTop, colour,
                    alpha);
    return;
  }
  if (m_kind != kSpriteKindBitmap) return;
  const float xo = static_cast<float>(m_xOrigin), yo = static_cast<float>(m_yOrigin);
  const int drawn = m_ppEntries != nullptr
                        ? GR_Texture_Draw_Tiled_TPE(m_ppEntries[f], tileAcross, tileDown, colour, xo, yo, x, y, xScale,
                                                    yScale, alpha)
                        : GR_Texture_Draw_Tiled(FrameTextureID(f), tileAcross, tileDown, colour, xo, yo, x, y, xScale,
                                                yScale, areaLeft, areaTop, areaRight - areaLeft, areaBottom - areaTop,
                                                alpha);
  if (!drawn) ReportDrawError();
}
