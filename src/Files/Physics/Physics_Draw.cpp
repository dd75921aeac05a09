/*
 * Turns simulation state into draw calls, dividing world units by the world's scale to get room
 * pixels. DrawDebug sets the renderer's flags and lets Box2D walk the world, which calls back into
 * the CPhysicsDebugRender shape methods. Particles take another path: FindFrame resolves the
 * sprite frame, a corner function places each selected particle, and DrawSelected writes the quads
 * into vertex memory taken from the batcher. The two particle entry points differ only in how they
 * make corners and colour. Selected is shared by the counting and the writing pass, and the two
 * must agree.
 */
#include "Files/Physics/Physics_Draw.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Physics/Physics_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Scales each component by 256 and cuts the fraction, so 0.5 gives 128 and 0.9 gives 230.
uint32_t Physics_DebugColour(const b2Color& colour) {
  return GR_Make_Colour(int32_t(colour.r * 256.0f) & 0xFF, int32_t(colour.g * 256.0f) & 0xFF,
                        int32_t(colour.b * 256.0f) & 0xFF);
}

// The bits are mapped one by one because the two sets are laid out differently: game flags 5
// (shapes and centres of mass) become 0x11 in the library. Bits with no line here, such as 16 and
// 32, are dropped.
uint32_t Physics_DebugFlags(uint32_t gameFlags) {
  uint32_t flags = 0;
  if ((gameFlags & 1) != 0) flags |= b2Draw::e_shapeBit;
  if ((gameFlags & 2) != 0) flags |= b2Draw::e_jointBit;
  if ((gameFlags & 4) != 0) flags |= b2Draw::e_centerOfMassBit;
  if ((gameFlags & 8) != 0) flags |= b2Draw::e_aabbBit;
  if ((gameFlags & 64) != 0) flags |= b2Draw::e_pairBit;
  return flags;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
  const float k = 1.0f / m_pWorld->m_scale;
  GR_Set_Colour(Physics_DebugColour(colour));
  for (int32 i = 0; i < count; ++i) {
    const b2Vec2& a = vertices[i];
    // The modulo closes the outline: with 4 vertices, the last line runs from vertex 3 back to
    // vertex 0.
    const b2Vec2& b = vertices[(i + 1) % count];
    GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
  const float k = 1.0f / m_pWorld->m_scale;
  GR_Set_Colour(Physics_DebugColour(colour));
  // Draws a fan around vertex 0, which covers the shape exactly only while it is convex. Four
  // vertices give the triangles 0-1-2 and 0-2-3; fewer than three give none.
  for (int32 i = 1; i + 1 < count; ++i) {
    GR_Draw_Triangle(0, vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                     vertices[i + 1].x * k, vertices[i + 1].y * k);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
  const float k = 1.0f / m_pWorld->m_scale;
  GR_Set_Colour(Physics_DebugColour(colour));
  // The ellipse is described by the corners of its bounding box, so the radius is applied in world
  // units before scaling.
  GR_Draw_Ellipse(1, (centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                  (centre.y + radius) * k);
}

// The axis argument is left unnamed and unused, so the drawn disc does not show the body's
// rotation.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) {
  const float k = 1.0f / m_pWorld->m_scale;
  GR_Set_Colour(Physics_DebugColour(colour));
  GR_Draw_Ellipse(0, (centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k,
                  (centre.y + radius) * k);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  const float k = 1.0f / m_pWorld->m_scale;
  GR_Set_Colour(Physics_DebugColour(colour));
  GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float k = 1.0f / m_pWorld->m_scale;
  const b2Vec2 p = xf.p;
  // The axis arms are 0.4 world units long, so their length in pixels follows the scale: 4 pixels
  // at a scale of 0.1.
  const b2Vec2 ax = p + 0.4f * xf.q.GetXAxis();
  const b2Vec2 ay = p + 0.4f * xf.q.GetYAxis();
  GR_Set_Colour(0x0000FF);
  GR_Draw_Line(p.x * k, p.y * k, ax.x * k, ax.y * k);
  GR_Set_Colour(0xFF0000);
  GR_Draw_Line(p.x * k, p.y * k, ay.x * k, ay.y * k);
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
  m_pDebugRender->SetFlags(Physics_DebugFlags(flags));
  // When no game flag maps to a library flag, the walk over the world is skipped. The flags go
  // back to 0 afterwards, so the renderer is enabled only during this call.
  if (m_pDebugRender->GetFlags() != 0) m_pWorld->DebugDraw();
  m_pDebugRender->SetFlags(0);
}

namespace {

// Both tests must pass. A particle with no flags passes every type mask, even 0, and a category of
// 0 accepts all user data.
bool Selected(const PhysicsParticle& p, uint32_t typeMask, int32_t category) {
  return (p.flags == 0 || (p.flags & typeMask) != 0) && (category == 0 || category == p.userData);
}

struct ParticleFrame {
  const CSprite* sprite;
  const TPageEntry* entry;
  const TextureEntry* page;
  float cropWidth, cropHeight;  // a crop of 0 counts as 1
};

// Fills the frame only after every check has passed; on failure the output is untouched and the
// caller draws nothing. The pointers it stores are borrowed from the sprite and texture tables.
bool FindFrame(int32_t sprite, int32_t subimage, ParticleFrame* out) {
  const CSprite* const spr = Sprite_Data(sprite);
  if (spr == nullptr || spr->m_ppEntries == nullptr) return false;
  if (subimage < 0 || subimage >= spr->m_numFrames) return false;
  const TPageEntry* const e = spr->m_ppEntries[subimage];
  if (e == nullptr || !GR_Texture_Exists(e->texture)) return false;
  const TextureEntry* const page = GR_Texture_Entry(e->texture);
  if (page == nullptr) return false;
  out->sprite = spr;
  out->entry = e;
  out->page = page;
  out->cropWidth = e->targetWidth == 0 ? 1.0f : float(e->targetWidth);
  out->cropHeight = e->targetHeight == 0 ? 1.0f : float(e->targetHeight);
  return true;
}

int32_t CountSelected(const PhysicsParticleLayer& layer, uint32_t typeMask, int32_t category) {
  int32_t n = 0;
  for (int32_t i = 0; i < layer.m_count; ++i) n += Selected(layer.m_pParticles[i], typeMask, category) ? 1 : 0;
  return n;
}

// Expects the corners in the order left-top, right-top, right-bottom, left-bottom, and writes
// exactly six vertices: two triangles sharing the diagonal between corners 0 and 2. Texture
// coordinates come from the frame's source rectangle on its page.
void Quad(VertexTCP* v, const ParticleFrame& f, uint32_t colour, const b2Vec2 c[4]) {
  const TPageEntry* const e = f.entry;
  const float u0 = e->sourceX * f.page->uScale, v0 = e->sourceY * f.page->vScale;
  const float u1 = (e->sourceX + e->sourceWidth) * f.page->uScale;
  const float v1 = (e->sourceY + e->sourceHeight) * f.page->vScale;
  const float z = g_View.drawingDepth;
  // (left-top, right-top, right-bottom), (right-bottom, left-bottom, left-top)
  v[0] = {u0, v0, colour, c[0].x, c[0].y, z};
  v[1] = {u1, v0, colour, c[1].x, c[1].y, z};
  v[2] = {u1, v1, colour, c[2].x, c[2].y, z};
  v[3] = v[2];
  v[4] = {u0, v1, colour, c[3].x, c[3].y, z};
  v[5] = v[0];
}

// Clamps after converting, so an alpha of 1.5 ends as 255 and a negative one as 0.
uint32_t AlphaByte(float alpha) {
  int32_t a = Real_QuantityToInt32(alpha * 255.0f);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return uint32_t(a);
}

// Writes the selected particles in chunks the batcher accepts.
template <typename Corners>
void DrawSelected(const PhysicsParticleLayer& layer, uint32_t typeMask, int32_t category, const ParticleFrame& f,
                  Corners corners) {
  // Counting first lets each allocation be exactly as large as what is written. If a batch held 60
  // vertices, 25 particles would go out as 10, 10 and 5 quads.
  int32_t remaining = CountSelected(layer, typeMask, category);
  int32_t i = 0;
  while (remaining > 0) {
    const int32_t n = remaining < kMaxBatchVertices / 6 ? remaining : kMaxBatchVertices / 6;
    auto* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, f.page->texture, sizeof(VertexTCP), n * 6));
    if (v == nullptr) return;
    // The index carries on across chunks and has no bound of its own. The loop ends because the
    // count used the same test over the same particles, so the layer must not change during the
    // draw.
    for (int32_t done = 0; done < n; ++i) {
      const PhysicsParticle& p = layer.m_pParticles[i];
      if (!Selected(p, typeMask, category)) continue;
      b2Vec2 c[4];
      uint32_t colour = 0;
      corners(p, c, &colour);
      Quad(v, f, colour, c);
      v += 6;
      ++done;
    }
    remaining -= n;
  }
}

}  // namespace

void Physics_DrawParticles(const CPhysicsWorld* world, uint32_t typeMask, int32_t category, int32_t sprite,
                           int32_t subimage) {
  ParticleFrame f;
  if (!FindFrame(sprite, subimage, &f)) return;
  const float k = 1.0f / world->m_scale;
  // Offset from the sprite's origin to the cropped image's left edge. With a target x of 2 and an
  // origin of 8 it is -6, so a particle at pixel 32 has its quad start at 26.
  const float left = float(f.entry->targetX - f.sprite->m_xOrigin);
  const float top = float(f.entry->targetY - f.sprite->m_yOrigin);
  DrawSelected(world->m_Particles, typeMask, category, f, [&](const PhysicsParticle& p, b2Vec2 c[4], uint32_t* colour) {
    const float x = p.position.x * k + left, y = p.position.y * k + top;
    c[0].Set(x, y);
    c[1].Set(x + f.cropWidth, y);
    c[2].Set(x + f.cropWidth, y + f.cropHeight);
    c[3].Set(x, y + f.cropHeight);
    const uint32_t alpha = AlphaByte(float(p.colour[3]) / 255.0f);
    *colour = uint32_t(p.colour[0]) | uint32_t(p.colour[1]) << 8 | uint32_t(p.colour[2]) << 16 | alpha << 24;
  });
}

void Physics_DrawParticlesExt(const CPhysicsWorld* world, uint32_t typeMask, int32_t category, int32_t sprite,
                              int32_t subimage, float xscale, float yscale, float angle, uint32_t colour,
                              float alpha) {
  ParticleFrame f;
  if (!FindFrame(sprite, subimage, &f)) return;
  const float k = 1.0f / world->m_scale;
  // The scale is applied to offsets measured from the origin, so the sprite grows around the
  // particle's position. A negative scale mirrors it.
  const float left = float(f.entry->targetX - f.sprite->m_xOrigin) * xscale;
  const float top = float(f.entry->targetY - f.sprite->m_yOrigin) * yscale;
  const float right = left + f.cropWidth * xscale;
  const float bottom = top + f.cropHeight * yscale;
  const float a = angle * 3.1415927f / 180.0f;
  // All particles share one scale and rotation, so the four corner offsets are worked out once and
  // merely added to each position.
  b2Vec2 offsets[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  // Angles under 0.001 radians, about 0.06 degrees, skip the rotation and leave the offsets exact.
  if (std::fabs(a) >= 0.001f) {
    const float cs = std::cos(a), sn = std::sin(a);
    // A positive angle turns counter-clockwise on a screen whose y grows downward: at 90 degrees,
    // (1, 0) becomes (0, -1). Both arguments are computed before Set overwrites the offset.
    for (b2Vec2& o : offsets) o.Set(o.x * cs + o.y * sn, -o.x * sn + o.y * cs);
  }
  // The top byte of the given colour is discarded and replaced by the alpha argument.
  const uint32_t c = (colour & 0xFFFFFFu) | AlphaByte(alpha) << 24;
  DrawSelected(world->m_Particles, typeMask, category, f, [&](const PhysicsParticle& p, b2Vec2 out[4], uint32_t* col) {
    const b2Vec2 at(p.position.x * k, p.position.y * k);
    for (int32_t i = 0; i < 4; ++i) out[i] = at + offsets[i];
    *col = c;
  });
}
