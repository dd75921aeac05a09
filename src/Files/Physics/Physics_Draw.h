// Drawing the simulation: the debug renderer through which Box2D draws a
// world in room pixels, and the particles as sprite quads in one batch.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
 public:
  explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}
  void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
  void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
  void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
  void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
  void DrawTransform(const b2Transform& xf) override;
  void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

 private:
  CPhysicsWorld* m_pWorld;
};

// The engine colour of a library colour: each component (int)(c × 256), low 8 bits.
uint32_t Physics_DebugColour(const b2Color& colour);
// The library's draw flags for the game's debug flags.
uint32_t Physics_DebugFlags(uint32_t gameFlags);

// Draws the particles selected by type mask and category with a sprite frame:
// each in its own colour, or (ext) scaled, rotated and in one colour.
void Physics_DrawParticles(const CPhysicsWorld* world, uint32_t typeMask, int32_t category, int32_t sprite,
                           int32_t subimage);
void Physics_DrawParticlesExt(const CPhysicsWorld* world, uint32_t typeMask, int32_t category, int32_t sprite,
                              int32_t subimage, float xscale, float yscale, float angle, uint32_t colour,
                              float alpha);
