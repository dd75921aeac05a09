// Particle data into binary buffers, value by value with the buffer's typed
// writes, the cursor left where it was.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Physics/Physics_Class.h"

namespace {

constexpr int32_t kTypeU32 = 5;
constexpr int32_t kTypeS32 = 6;
constexpr int32_t kTypeF32 = 8;

void Put(IBuffer* buffer, int32_t type, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  buffer->Write(type, &v);
}

}  // namespace

// Each particle yields up to seven values in a fixed order: flags, position x and y, velocity x
// and y, colour, user data. A reader must use the same flags to find the fields.
void Physics_WriteParticleData(const CPhysicsWorld* world, IBuffer* buffer, uint32_t flags, int32_t start,
                               int32_t end) {
  const PhysicsParticleLayer& layer = world->m_Particles;
  const int32_t count = layer.m_count;
  // The end is exclusive. An empty layer stops here, since start must be below the count; start
  // equal to end passes but writes nothing.
  if (!(start >= 0 && start < count && start <= end && end <= count)) return;
  const int32_t cursor = buffer->m_Cursor;
  // The scale is world units per pixel: at 0.1, a position of 3.2 is written as 32.
  const float k = 1.0f / world->m_scale;
  for (int32_t i = start; i < end; ++i) {
    const PhysicsParticle& p = layer.m_pParticles[i];
    if ((flags & 1) != 0) Put(buffer, kTypeU32, p.flags);
    if ((flags & 2) != 0) {
      Put(buffer, kTypeF32, p.position.x * k);
      Put(buffer, kTypeF32, p.position.y * k);
    }
    if ((flags & 4) != 0) {
      Put(buffer, kTypeF32, p.velocity.x * k);
      Put(buffer, kTypeF32, p.velocity.y * k);
    }
    if ((flags & 8) != 0) {
      // Alpha goes highest and blue lowest, so bytes {255, 0, 0, 128} become 0x80FF0000.
      const uint32_t c = uint32_t(p.colour[3]) << 24 | uint32_t(p.colour[0]) << 16 | uint32_t(p.colour[1]) << 8 |
                         uint32_t(p.colour[2]);
      Put(buffer, kTypeU32, c);
    }
    if ((flags & 16) != 0) Put(buffer, kTypeS32, p.userData);
  }
  buffer->Seek(0, cursor);
}
