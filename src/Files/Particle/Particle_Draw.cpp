// Drawing particle systems: the textures of the 14 built-in shapes (each made
// when a particle of it is first drawn), one system's particles as shape quads
// or sprites, and the depth queries the room draw uses to put the systems
// among the instances.
#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Draws particle systems and answers the depth queries that order them. ParticleSystem_Draw picks
// the direction of the walk, DrawParticles resolves each particle to a sprite frame or a built-in
// shape and keeps the blend mode in step, and DrawShape writes the quad into the vertex batch. A
// caller can start at ParticleSystem_MaxDepth, draw that depth with ParticleSystem_DrawDepth and
// move on with ParticleSystem_DepthBelow. Shape textures are cached until Particle_FreeShapes.
constexpr int kShapeCount = 14;
constexpr int kTriangleList = 4;

CTexture* g_ShapeTextures[kShapeCount] = {};

// The texture of a built-in shape, made when a particle of it is first drawn;
// null for a shape that does not exist.
CTexture* ShapeTexture(int32_t shape) {
  if (shape < 0 || shape >= kShapeCount) return nullptr;
  // Image numbers start at 1, so shape 0 asks for image 1. A null result is not remembered as a
  // failure: the next particle of the shape tries again.
  if (g_ShapeTextures[shape] == nullptr) g_ShapeTextures[shape] = EmbeddedImages_CreateTexture(shape + 1);
  return g_ShapeTextures[shape];
}

// Packs alpha above the 24 colour bits, cutting off the fraction: alpha 0.5 gives 127.5, then 127,
// so colour 0x0000FF becomes 0x7F0000FF.
uint32_t VertexColour(const CParticle& p) {
  float a = p.alpha * 255.0f;
  int32_t alpha = a > 255.0f ? 255 : (a > 0.0f ? int32_t(a) : 0);  // NaN: 0
  return (uint32_t(p.colour) & 0xFFFFFFu) | (uint32_t(alpha) << 24);
}

void DrawShape(CTexture* texture, const CParticleSystem& system, const CParticle& p, const CParticleType& t,
               float angle, float size) {
  auto* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(kTriangleList, texture, sizeof(VertexTCP), 6));
  if (v == nullptr) return;
  // The centre is put on whole pixels here, whereas the sprite path passes the position on with
  // its fraction.
  const float X = float(Real_QuantityToInt32(p.x + system.x));
  const float Y = float(Real_QuantityToInt32(p.y + system.y));
  // 32 is half the side of the quad, so size 1 at scale 1 covers 64 by 64 pixels.
  const float hx = t.xScale * size * 32.0f, hy = t.yScale * size * 32.0f;
  const float dx[4] = {-hx, hx, hx, -hx}, dy[4] = {-hy, -hy, hy, hy};
  const float tu[4] = {0, 1, 1, 0}, tv[4] = {0, 0, 1, 1};
  float cx[4], cy[4];
  if (std::fabs(angle) < 0.01f) {
    for (int i = 0; i < 4; ++i) {
      cx[i] = X + dx[i];
      cy[i] = Y + dy[i];
    }
  } else {
    const float r = angle * 0.017453292f, c = std::cos(r), n = std::sin(r);
    for (int i = 0; i < 4; ++i) {
      // At 90 degrees the corner (hx, -hy) lands at (-hy, -hx) from the centre: with y growing
      // downwards, positive angles turn counterclockwise.
      cx[i] = X + c * dx[i] + n * dy[i];
      cy[i] = Y - n * dx[i] + c * dy[i];
    }
  }
  const uint32_t colour = VertexColour(p);
  const float z = g_View.drawingDepth;
  // Two triangles, 0-1-2 and 2-3-0, sharing the diagonal.
  static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorner[i];
    v[i] = VertexTCP{tu[k], tv[k], colour, cx[k], cy[k], z};
  }
}

// `end` is exclusive and compared with !=, so the same loop runs in either direction.
void DrawParticles(const CParticleSystem& system, int32_t first, int32_t end, int32_t step) {
  // Follows the mode set by this loop and assumes normal blending on entry; the reset after the
  // loop keeps that true for the next system.
  bool additive = false;
  for (int32_t i = first; i != end; i += step) {
    const CParticle& p = system.particles[i];
    const CParticleType* t = ParticleType_Slot(p.type);
    // A particle that cannot be drawn is passed over; the rest still draw.
    if (t == nullptr || p.life <= 0) continue;
    CSprite* sprite = nullptr;
    int32_t frame = 0;
    CTexture* texture = nullptr;
    if (Sprite_Exists(t->sprite)) {
      sprite = Sprite_Data(t->sprite);
      // The frame count is a divisor below, so a sprite without frames must be skipped here.
      if (sprite == nullptr || sprite->m_numFrames <= 0) continue;
      if (t->animate == 0) {
        frame = p.startFrame;
      } else if (t->stretch != 0) {
        // Spreads the animation over the whole life: age 5 of 20 with 8 frames gives 5 * 8 / 20 =
        // frame 2, plus the start frame. The product is taken in 64 bits so it cannot overflow,
        // and life is above zero by the check at the loop's top.
        frame = int32_t((int64_t(p.age) * sprite->m_numFrames / p.life + p.startFrame) % sprite->m_numFrames);
      } else {
        // One frame per step of age: age 10 with start frame 3 and 8 frames gives 13 % 8 = 5.
        frame = int32_t((int64_t(p.age) + p.startFrame) % sprite->m_numFrames);
      }
    } else {
      texture = ShapeTexture(t->shape);
      if (texture == nullptr) continue;
    }
    float angle = p.orientation;
    if (t->orientationRelative != 0) angle += p.direction;
    angle += t->orientationWiggle * Particle_Wave(p, 2, 16);
    const float size = p.size + t->sizeWiggle * Particle_Wave(p, 1, 16);
    if (t->additive != 0 && !additive) {
      GR_D3D_Set_Blend_Mode(1);
      additive = true;
    } else if (t->additive == 0 && additive) {
      GR_D3D_Set_Blend_Mode(0);
      additive = false;
    }
    if (sprite != nullptr) {
      sprite->DrawExt(frame, p.x + system.x, p.y + system.y, t->xScale * size, t->yScale * size, angle,
                      uint32_t(p.colour), p.alpha);
    } else {
      DrawShape(texture, system, p, *t, angle, size);
    }
  }
  GR_D3D_Set_Blend_Mode(0);
}

// Systems the room draws: in use with automatic draw on.
const CParticleSystem* Counting(int32_t ps) {
  const CParticleSystem* system = ParticleSystem_Get(ps);
  return (system != nullptr && system->automaticDraw != 0) ? system : nullptr;
}

}  // namespace

void Particle_FreeShapes() {
  for (CTexture*& texture : g_ShapeTextures) {
    if (texture != nullptr) CTexture_Free(texture);
    // Cleared so that ShapeTexture makes the texture again on the next use.
    texture = nullptr;
  }
}

void ParticleSystem_Draw(int32_t ps) {
  const CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) return;
  const int filtering = GR_D3D_Get_Interpolation();
  if (system->drawOldToNew != 0) {
    DrawParticles(*system, 0, system->particleCount, 1);
  } else {
    // For an empty system this starts at -1, which is also the end, so nothing is drawn.
    DrawParticles(*system, system->particleCount - 1, -1, -1);
  }
  GR_D3D_Set_Interpolation_All(filtering != 0);
}

float ParticleSystem_MaxDepth() {
  float best = kParticleDepthNone;
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i) {
    const CParticleSystem* system = Counting(i);
    if (system != nullptr && system->depth > best) best = system->depth;
  }
  return best;
}

// The comparison is strict, so feeding each result back in moves down and ends: depths 10, 5 and 5
// give 10, then 5, then kParticleDepthNone.
float ParticleSystem_DepthBelow(float depth) {
  float best = kParticleDepthNone;
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i) {
    const CParticleSystem* system = Counting(i);
    if (system != nullptr && system->depth < depth && system->depth > best) best = system->depth;
  }
  return best;
}

void ParticleSystem_DrawDepth(float depth) {
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i) {
    const CParticleSystem* system = Counting(i);
    // Systems of one depth draw in table order. Counting leaves out those with automatic draw off,
    // which ParticleSystem_Draw itself would still draw.
    if (system != nullptr && std::fabs(system->depth - depth) < 0.01f) ParticleSystem_Draw(i);
  }
}
