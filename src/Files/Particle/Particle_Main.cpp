// The table of particle systems, the creation and set-up of particles and the
// per-step update: ageing with death and step particles, motion with gravity,
// attractors and wiggles, then size, colour and alpha over life.
#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Base/Colour.h"
#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_Slots.h"
#include "Files/Support/Support_Random.h"
#include "Memory/MemoryManager.h"

namespace {

// Owns the table of particle systems and runs their life cycle. Systems are named by index, and
// ParticleSystem_Get turns an index into a record or null, so calls on a dead index do nothing or
// report it. New particles are appended at the end of a system's list through Particle_Setup,
// which fills them from their type. Each update ages, moves, applies the region effects, refreshes
// the visuals and finally fires the emitter streams. Growing a particle list can move it, so
// pointers into it must not be kept across a creation.
constexpr float kPi = 3.1415927f;
constexpr int32_t kParticleGrowth = 100;

// Counts slots, in use or not; it grows by one at a time and drops only when the whole table is
// freed.
int32_t g_SystemCount = 0;
// Growing the table moves only these pointers, so a CParticleSystem* stays valid while other
// systems are created.
CParticleSystem** g_ppSystems = nullptr;  // memory-manager block of owned records

// A random value between a and b: one draw when b - a > 0, else a.
float RandomBetween(float a, float b) {
  if (b - a > 0.0f) return float(double(a) + Random_Real(1.0) * double(b - a));
  return a;
}

// Leaves the record itself and its inUse flag alone, so the slot can be filled again.
void FreeContents(CParticleSystem* system) {
  MemoryManager::Free(system->particles);
  system->particles = nullptr;
  system->particleCapacity = 0;
  system->particleCount = 0;
  ParticleSlots_Free(system->emitters);
  ParticleSlots_Free(system->attractors);
  ParticleSlots_Free(system->destroyers);
  ParticleSlots_Free(system->deflectors);
  ParticleSlots_Free(system->changers);
}

void ClearSystem(CParticleSystem* system) {
  FreeContents(system);
  system->drawOldToNew = 1;
  system->depth = 0.0f;
  system->x = system->y = 0.0f;
  system->automaticUpdate = 1;
  system->automaticDraw = 1;
}

// Appends one particle set up as type at (x, y); false when the type does not
// exist or the list cannot grow.
bool AppendParticle(CParticleSystem* system, int32_t type, float x, float y) {
  // Grows only when full, by a fixed step; callers that know their number reserve it beforehand
  // through ReserveFor.
  if (system->particleCount == system->particleCapacity &&
      !ParticleSystem_Reserve(system, int64_t(system->particleCapacity) + kParticleGrowth)) {
    return false;
  }
  // Taken after the growth above, which may have moved the block. The count rises only once setup
  // has succeeded, so a failed setup leaves no half-made particle in the list.
  CParticle* p = &system->particles[system->particleCount];
  if (!Particle_Setup(type, p, x, y)) return false;
  ++system->particleCount;
  return true;
}

// Room for number more particles: a count the list can never hold creates
// none (as a burst does), rather than filling memory one growth at a time.
bool ReserveFor(CParticleSystem* system, int32_t number) {
  // The sum is made in 64 bits because two large int32 values could overflow. Zero or negative
  // numbers need no room, and the callers' loops then create nothing.
  if (number <= 0 || int64_t(system->particleCount) + number <= system->particleCapacity) return true;
  return ParticleSystem_Reserve(system, int64_t(system->particleCount) + number);
}

// Creates particles without the console checks (the system exists).
void CreateParticles(CParticleSystem* system, int32_t type, float x, float y, int32_t number) {
  if (!ParticleType_Exists(type)) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  if (!ReserveFor(system, number)) return;
  for (int32_t i = 0; i < number; ++i) {
    if (!AppendParticle(system, type, x, y)) return;
  }
}

// number > 0: that many; number < 0: one with a chance of one in -number.
void CreateSpawned(CParticleSystem* system, int32_t type, float x, float y, int32_t number) {
  if (number > 0) {
    CreateParticles(system, type, x, y, number);
  } else if (number < 0) {
    // Negating as a double also works for INT32_MIN. With number -4 the draw is scaled to 0..4 and
    // truncated, so only a draw below 0.25 creates the particle.
    const double magnitude = -double(number);
    if (int64_t(Random_Real(1.0) * magnitude) == 0) CreateParticles(system, type, x, y, 1);
  }
}

const CParticleType& TypeOf(const CParticle& p) {
  // Stands in for a type index outside the table: all its increments, spawn numbers and gravity
  // are zero.
  static const CParticleType blank{};
  const CParticleType* t = ParticleType_Slot(p.type);
  return t != nullptr ? *t : blank;
}

void AgeParticles(CParticleSystem* system) {
  // Particles appended by the particles present at the start are visited in
  // the same walk; the ones those append wait for the next step.
  int32_t end = system->particleCount;
  // Lets the end move only once, or particles that spawn each step would keep the walk going. With
  // 3 particles that each spawn one, the end moves from 3 to 6; those next 3 are aged and spawn
  // too, and the last 3 wait.
  bool extended = false;
  for (int32_t i = 0; i < end; ++i) {
    CParticle* p = &system->particles[i];
    const CParticleType& t = TypeOf(*p);
    // Copied because the spawning below may move the particle array, after which p must not be
    // used.
    const float x = p->x, y = p->y;
    ++p->age;
    bool alive = true;
    // Age has already been raised, so a particle with life 1 dies in the first walk that visits it
    // and spawns its death particles but no step particles.
    if (p->age >= p->life) {
      p->alive = 0;
      alive = false;
      CreateSpawned(system, t.deathType, x, y, t.deathNumber);
    }
    if (alive) CreateSpawned(system, t.stepType, x, y, t.stepNumber);
    if (i + 1 == end && !extended) {
      extended = true;
      end = system->particleCount;
    }
  }
  // The dead stay in place until the walk is over, so that indices do not shift under it.
  ParticleSystem_Compact(system);
}

void MoveParticles(CParticleSystem* system) {
  const bool anyAttractor = system->attractors.count > 0;
  for (int32_t i = 0; i < system->particleCount; ++i) {
    CParticle& p = system->particles[i];
    const CParticleType& t = TypeOf(p);
    // The position before the move is kept; the attractors below measure from it.
    p.previousX = p.x;
    p.previousY = p.y;
    p.speed += t.speedIncrement;
    // A negative increment brings a particle to rest instead of sending it backwards.
    if (p.speed < 0.0f) p.speed = 0.0f;
    p.direction += t.directionIncrement;
    p.orientation += t.orientationIncrement;
    float pullX = 0.0f, pullY = 0.0f;
    // Without gravity or attractors the stored direction and speed are used directly, with no trip
    // through a vector.
    if (t.gravityAmount != 0.0f || anyAttractor) {
      const float r = p.direction * kPi / 180.0f;
      float vx = std::cos(r) * p.speed;
      // The sine is negated because y grows downwards while angles run anticlockwise: direction 90
      // moves up.
      float vy = -std::sin(r) * p.speed;
      if (t.gravityAmount != 0.0f) {
        const float g = t.gravityDirection * kPi / 180.0f;
        vx += std::cos(g) * t.gravityAmount;
        vy += -std::sin(g) * t.gravityAmount;
      }
      for (int32_t a = 0; a < system->attractors.count; ++a) {
        const CParticleAttractor& at = system->attractors.items[a];
        if (at.inUse == 0) continue;
        const float dx = at.x - p.previousX, dy = at.y - p.previousY;
        const float dist = std::sqrt(dx * dx + dy * dy);
        // A zero distance has no direction and would divide by zero below; a zero reach would do
        // so in the falloff.
        if (dist > at.distance || dist == 0.0f || at.force == 0.0f || at.distance == 0.0f) continue;
        float fx = at.force * dx / dist, fy = at.force * dy / dist;
        if (at.kind == 1 || at.kind == 2) {
          // Kind 1 fades linearly and kind 2 with the square: at 50 of a reach of 100 the force is
          // scaled by 0.5 or 0.25. Other kinds pull at full force up to the edge.
          float fall = (at.distance - dist) / at.distance;
          if (at.kind == 2) fall *= fall;
          fx *= fall;
          fy *= fall;
        }
        // An additive force joins the velocity and so carries over to later steps; otherwise it
        // only shifts the position in this step.
        if (at.additive == 1) {
          vx += fx;
          vy += fy;
        } else {
          pullX += fx;
          pullY += fy;
        }
      }
      // Writes the new velocity back, which is how gravity builds up from step to step.
      Particle_SetMotionFromVector(p.direction, p.speed, vx, vy);
    }
    // The wiggles bend this step only and are not stored. Different multipliers and periods keep
    // the speed and direction waves from running together.
    const float s = p.speed + t.speedWiggle * Particle_Wave(p, 4, 20);
    const float a = (p.direction + t.directionWiggle * Particle_Wave(p, 3, 24)) * kPi / 180.0f;
    p.x = p.x + std::cos(a) * s + pullX;
    p.y = p.y - std::sin(a) * s + pullY;
  }
}

void UpdateVisuals(CParticleSystem* system) {
  for (int32_t i = 0; i < system->particleCount; ++i) {
    CParticle& p = system->particles[i];
    const CParticleType& t = TypeOf(p);
    p.size += t.sizeIncrement;
    if (p.size < 0.0f) p.size = 0.0f;
    Particle_ComputeColour(&p);
    if (p.life > 0) {
      // f runs from 0 to 2 over the life, with alpha2 at the middle: at age 2 of 10, f is 0.4 and
      // alpha is 0.6 of alpha1 plus 0.4 of alpha2.
      const float f = 2.0f * float(p.age) / float(p.life);
      p.alpha = f < 1.0f ? t.alpha1 * (1.0f - f) + t.alpha2 * f : t.alpha2 * (2.0f - f) + t.alpha3 * (f - 1.0f);
    } else {
      p.alpha = t.alpha2;
    }
  }
}

}  // namespace

float Particle_Wave(const CParticle& p, int32_t k, int32_t period) {
  // The product is made in 64 bits so that it cannot overflow. For period 20, n = 0 gives -1, n =
  // 5 gives 0, n = 10 gives 1 and n = 15 gives 0 again.
  int64_t n = (int64_t(p.age) + int64_t(k) * p.randomValue) % period;
  if (n < 0) n += period;
  float t = float(n) / (float(period) / 4.0f);
  if (t > 2.0f) t = 4.0f - t;
  return t - 1.0f;
}

// --- The table --------------------------------------------------------------------

CParticleSystem* ParticleSystem_Get(int32_t ps) {
  if (ps < 0 || ps >= g_SystemCount) return nullptr;
  CParticleSystem* system = g_ppSystems[ps];
  // A destroyed system keeps its record in the table, so being in range is not enough.
  return system->inUse == 1 ? system : nullptr;
}

int32_t ParticleSystem_TableCount() { return g_SystemCount; }

bool ParticleSystem_Exists(int32_t ps) { return ParticleSystem_Get(ps) != nullptr; }

// Takes the lowest free slot before growing the table, so the index of a destroyed system can come
// to name a new one.
int32_t ParticleSystem_Create() {
  int32_t index = 0;
  while (index < g_SystemCount && g_ppSystems[index]->inUse != 0) ++index;
  if (index == g_SystemCount) {
    MemoryManager::ResizeArray(&g_ppSystems, g_SystemCount, g_SystemCount + 1, __FILE__, __LINE__);
    // The zero fill matters: ClearSystem frees the contents first and would otherwise read wild
    // pointers.
    g_ppSystems[index] =
        static_cast<CParticleSystem*>(MemoryManager::Alloc(sizeof(CParticleSystem), __FILE__, __LINE__, MemoryFill::Zero));
    ++g_SystemCount;
  }
  g_ppSystems[index]->inUse = 1;
  ClearSystem(g_ppSystems[index]);
  return index;
}

void ParticleSystem_Clear(int32_t ps) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) ClearSystem(system);
}

void ParticleSystem_Destroy(int32_t ps) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) {
    // Contents go now, but the record stays in the table for ParticleSystem_Create to reuse.
    ClearSystem(system);
    system->inUse = 0;
  }
}

// Emitters, the other slot lists and the settings stay. The capacity must drop with the pointer,
// so that the next creation reserves a new block.
void ParticleSystem_ClearParticles(int32_t ps) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) {
    MemoryManager::Free(system->particles);
    system->particles = nullptr;
    system->particleCapacity = 0;
    system->particleCount = 0;
  }
}

int32_t ParticleSystem_Count(int32_t ps) {
  const CParticleSystem* system = ParticleSystem_Get(ps);
  return system != nullptr ? system->particleCount : 0;
}

void ParticleSystem_DrawOrder(int32_t ps, bool oldToNew) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) system->drawOldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t ps, float depth) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) system->depth = depth;
}

void ParticleSystem_Position(int32_t ps, float x, float y) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) {
    system->x = x;
    system->y = y;
  }
}

void ParticleSystem_AutomaticUpdate(int32_t ps, bool on) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) system->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t ps, bool on) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) system->automaticDraw = on;
}

bool ParticleSystem_Reserve(CParticleSystem* system, int64_t count) {
  if (count <= system->particleCapacity) return true;
  // Keeps the block below 2 GB in bytes, which also guarantees that count fits the int32 casts
  // below.
  if (count > int64_t(0x7FFFFFFF / sizeof(CParticle))) return false;
  MemoryManager::ResizeArray(&system->particles, system->particleCapacity, int32_t(count), __FILE__, __LINE__);
  // The capacity becomes exactly count, with no spare room added; it never shrinks here.
  system->particleCapacity = int32_t(count);
  return true;
}

// Slides survivors down over the gaps: with alive flags 1, 0, 1, 1 the last two move to places 1
// and 2 and the count becomes 3. The capacity is unchanged.
void ParticleSystem_Compact(CParticleSystem* system) {
  int32_t kept = 0;
  for (int32_t i = 0; i < system->particleCount; ++i) {
    if (system->particles[i].alive == 0) continue;
    if (kept != i) system->particles[kept] = system->particles[i];
    ++kept;
  }
  system->particleCount = kept;
}

// --- Particles --------------------------------------------------------------------

void ParticleSystem_CreateParticles(int32_t ps, int32_t type, float x, float y, int32_t number) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  CreateParticles(system, type, x, y, number);
}

void ParticleSystem_CreateParticlesColour(int32_t ps, int32_t type, float x, float y, int32_t colour, int32_t number) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) {
    DebugConsole->Output("part_particles_create :: particle system does not exist!\n");
    return;
  }
  if (!ParticleType_Exists(type)) {
    DebugConsole->Output("part_particles_create :: particle type does not exist!\n");
    return;
  }
  if (!ReserveFor(system, number)) return;
  for (int32_t i = 0; i < number; ++i) {
    if (!AppendParticle(system, type, x, y)) return;
    // Replaces the colour chosen by setup. It lasts for types of colour mode 0, 3, 4 and 5, but
    // modes 1 and 2 compute a new one from age 1 on.
    system->particles[system->particleCount - 1].colour = colour;
  }
}

bool Particle_Setup(int32_t type, CParticle* p, float x, float y) {
  const CParticleType* t = ParticleType_Get(type);
  if (t == nullptr) return false;
  p->alive = 1;
  // The type and the age must be set before Particle_ComputeColour, which looks up the type
  // through p and takes age 0 as the sign to choose a starting colour.
  p->type = type;
  p->x = p->previousX = x;
  p->y = p->previousY = y;
  p->speed = RandomBetween(t->speedMin, t->speedMax);
  p->direction = RandomBetween(t->directionMin, t->directionMax);
  p->orientation = RandomBetween(t->orientationMin, t->orientationMax);
  p->life = Real_QuantityToInt32(RandomBetween(float(t->lifeMin), float(t->lifeMax)));
  p->age = 0;
  Particle_ComputeColour(p);
  p->alpha = t->alpha1;
  p->size = RandomBetween(t->sizeMin, t->sizeMax);
  p->startFrame = t->randomFrame != 0 ? Random_Int(10000) : 0;
  p->randomValue = Random_Int(100000);
  return true;
}

void Particle_ComputeColour(CParticle* p) {
  const CParticleType& t = TypeOf(*p);
  const uint32_t* v = reinterpret_cast<const uint32_t*>(t.colourValue);
  // After birth only modes 1 and 2 change the colour; the others keep what they got at age 0, so
  // random colours do not flicker.
  if (p->age > 0 && p->life > 0) {
    if (t.colourMode == 1) {
      float f = float(p->age) / float(p->life);
      if (f > 1.0f) f = 1.0f;
      p->colour = int32_t(Colour_Merge(v[0], v[1], f));
    } else if (t.colourMode == 2) {
      // Two blends joined at half life: at age 7 of 10, f is 1.4, which lies 0.4 of the way from
      // the second colour to the third.
      const float f = 2.0f * float(p->age) / float(p->life);
      if (f < 1.0f) {
        p->colour = int32_t(Colour_Merge(v[0], v[1], f));
      } else {
        p->colour = int32_t(Colour_Merge(v[1], v[2], f <= 2.0f ? f - 1.0f : 1.0f));
      }
    }
    return;
  }
  switch (t.colourMode) {
    // The six values are min and max pairs, one pair for each channel; mode 4 reads them the same
    // way.
    case 3: {
      const int r = Real_QuantityToInt32(RandomBetween(float(v[0]), float(v[1])));
      const int g = Real_QuantityToInt32(RandomBetween(float(v[2]), float(v[3])));
      const int b = Real_QuantityToInt32(RandomBetween(float(v[4]), float(v[5])));
      p->colour = int32_t(Colour_RGBToInt(Colour_MakeRGB(r, g, b)));
      break;
    }
    case 4: {
      const int h = Real_QuantityToInt32(RandomBetween(float(v[0]), float(v[1])));
      const int s = Real_QuantityToInt32(RandomBetween(float(v[2]), float(v[3])));
      const int b = Real_QuantityToInt32(RandomBetween(float(v[4]), float(v[5])));
      p->colour = int32_t(Colour_HSVToInt(Colour_MakeHSV(h, s, b)));
      break;
    }
    case 5:
      p->colour = int32_t(Colour_Merge(v[0], v[1], float(Random_Real(1.0))));
      break;
    default:
      // Modes 1 and 2 also start here, with their first colour.
      p->colour = t.colourValue[0];
      break;
  }
}

void Particle_SetMotionFromVector(float& direction, float& speed, float vx, float vy) {
  if (vx != 0.0f) {
    // Turns a y-down vector into an anticlockwise angle: (1, -1) gives a = -45 and so direction
    // 45.
    const float a = std::atan2(vy, vx) * 180.0f / kPi;
    direction = a > 0.0f ? 360.0f - a : -a;
  } else if (vy > 0.0f) {
    direction = 270.0f;
  } else if (vy < 0.0f) {
    direction = 90.0f;
  }
  // Wraps into one turn, also when a zero vector kept the old direction: 370 becomes 10 and -90
  // becomes 270.
  direction = direction - std::floor(direction / 360.0f) * 360.0f;
  speed = std::sqrt(vx * vx + vy * vy);
}

// --- The update -------------------------------------------------------------------

void ParticleSystem_Update(int32_t ps) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) return;
  // The order matters: the dead are gone before anything moves, deflectors, changers and
  // destroyers see the new positions, and streams come last, so their particles first age and move
  // in the next update.
  AgeParticles(system);
  MoveParticles(system);
  if (system->deflectors.count > 0) ParticleSystem_ApplyDeflectors(system);
  if (system->changers.count > 0) ParticleSystem_ApplyChangers(system);
  if (system->destroyers.count > 0) ParticleSystem_ApplyDestroyers(system);
  UpdateVisuals(system);
  for (int32_t e = 0; e < system->emitters.count; ++e) {
    const CParticleEmitter& em = system->emitters.items[e];
    // A negative stream number passes through and becomes a chance in the burst. The burst adds
    // only particles, so em stays valid.
    if (em.inUse == 1 && em.streamNumber != 0) ParticleEmitter_Burst(ps, e, em.streamType, em.streamNumber);
  }
}

void ParticleSystem_UpdateAll() {
  for (int32_t i = 0; i < g_SystemCount; ++i) {
    // The flag governs only this walk; a direct ParticleSystem_Update runs regardless of it.
    if (g_ppSystems[i]->inUse == 1 && g_ppSystems[i]->automaticUpdate == 1) ParticleSystem_Update(i);
  }
}

void Particle_UpdateAll() { ParticleSystem_UpdateAll(); }

// --- Start and end ----------------------------------------------------------------

namespace {

// Frees contents, then each record, then the table, since each is reached through the next.
// Resetting the two globals allows a fresh start afterwards.
void FreeSystems() {
  for (int32_t i = 0; i < g_SystemCount; ++i) {
    FreeContents(g_ppSystems[i]);
    MemoryManager::Free(g_ppSystems[i]);
  }
  MemoryManager::Free(g_ppSystems);
  g_ppSystems = nullptr;
  g_SystemCount = 0;
}

}  // namespace

void Particle_Init() {
  ParticleType_FreeAll();
  FreeSystems();
  // The effects hold on to systems and types of the tables just freed, so they must forget them.
  Effect_Forget();
}

void Particle_Free() {
  FreeSystems();
  ParticleType_FreeAll();
  // Shape textures are released only here; Particle_Init leaves them alone.
  Particle_FreeShapes();
  Effect_Forget();
}
