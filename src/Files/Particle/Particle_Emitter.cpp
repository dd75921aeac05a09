// Emitters: bursts and streams of particles at random places of a region, and
// the random value in a range with a distribution.
#include <climits>
#include <cmath>

#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_Slots.h"
#include "Files/Support/Support_Random.h"

namespace {

// Stores emitter settings in a system's slot list and turns them into particles. Region and stream
// calls only record values; ParticleSystem_Update later fires each stored stream through the
// burst. A burst picks points in the unit square, scales them to the region and has one particle
// created at each. An index naming no system or emitter changes nothing.
CParticleEmitter* GetEmitter(int32_t ps, int32_t em) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  return system != nullptr ? ParticleSlots_Get(system->emitters, em) : nullptr;
}

void ResetEmitter(CParticleEmitter* e) {
  *e = CParticleEmitter{};
  // The reset zeroes this flag too, so it is set again to keep the emitter's index valid.
  e->inUse = 1;
}

// Whether the region's shape holds the point (u, v) of the unit square.
bool ShapeAccepts(int32_t shape, float u, float v) {
  // Measured from the centre: (0.9, 0.9) gives 0.32 for the circle and 0.8 for the diamond, so
  // both refuse it.
  const float du = u - 0.5f, dv = v - 0.5f;
  if (shape == 1) return du * du + dv * dv <= 0.25f;
  if (shape == 2) return std::fabs(du) + std::fabs(dv) <= 0.5f;
  return true;
}

}  // namespace

int32_t ParticleEmitter_Create(int32_t ps) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  if (system == nullptr) return -1;
  return ParticleSlots_Take(system->emitters);
}

void ParticleEmitter_Destroy(int32_t ps, int32_t em) {
  if (CParticleEmitter* e = GetEmitter(ps, em)) e->inUse = 0;
}

void ParticleEmitter_DestroyAll(int32_t ps) {
  if (CParticleSystem* system = ParticleSystem_Get(ps)) ParticleSlots_Free(system->emitters);
}

bool ParticleEmitter_Exists(int32_t ps, int32_t em) { return GetEmitter(ps, em) != nullptr; }

void ParticleEmitter_Clear(int32_t ps, int32_t em) {
  if (CParticleEmitter* e = GetEmitter(ps, em)) ResetEmitter(e);
}

void ParticleEmitter_Region(int32_t ps, int32_t em, float xMin, float xMax, float yMin, float yMax, int32_t shape,
                            int32_t distribution) {
  if (CParticleEmitter* e = GetEmitter(ps, em)) {
    e->xMin = xMin;
    e->xMax = xMax;
    e->yMin = yMin;
    e->yMax = yMax;
    e->shape = shape;
    e->distribution = distribution;
  }
}

void ParticleEmitter_Stream(int32_t ps, int32_t em, int32_t type, int32_t number) {
  if (CParticleEmitter* e = GetEmitter(ps, em)) {
    e->streamType = type;
    e->streamNumber = number;
  }
}

float Particle_RandomInRange(int32_t distribution, float low, float high) {
  if (high - low <= 0.0f) return low;
  if (distribution == 1 || distribution == 2) {
    float x;
    // Rejection sampling of a bell curve cut to -3..3: x = 0 is almost surely kept, x = 2 only
    // about 13.5% of the time.
    for (;;) {
      x = float((Random_Real(1.0) - 0.5) * 6.0);
      const float e = std::exp(-0.5f * x * x);
      if (double(e) > Random_Real(1.0)) break;
    }
    if (distribution == 1) return low + (x + 3.0f) * 0.16666667f * (high - low);
    // Swaps the halves so values crowd both ends: x = -1 becomes 5, about 0.83 of the range.
    if (x < 0.0f) x += 6.0f;
    return low + x * 0.16666667f * (high - low);
  }
  return float(double(low) + Random_Real(1.0) * double(high - low));
}

void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, int32_t number) {
  CParticleSystem* system = ParticleSystem_Get(ps);
  const CParticleEmitter* e = GetEmitter(ps, em);
  if (e == nullptr) return;
  // A negative number means one particle with a chance of one in -number; INT32_MIN has no
  // positive counterpart, hence the substitute.
  if (number < 0) {
    if (Random_Int(number == INT32_MIN ? INT32_MAX : -number) != 0) return;
    number = 1;
  }
  if (number == 0) return;
  // A list that cannot hold them all creates none.
  if (!ParticleSystem_Reserve(system, int64_t(system->particleCount) + number)) return;
  const bool line = e->shape == 3;
  for (int32_t i = 0; i < number; ++i) {
    float u, v;
    do {
      u = Particle_RandomInRange(e->distribution, 0.0f, 1.0f);
      v = Particle_RandomInRange(e->distribution, 0.0f, 1.0f);
      // Redrawing one coordinate evenly spreads particles along the edges instead of heaping them
      // in the corners.
      if (e->distribution == 2 && !line) {
        if (Random_Real(1.0) < 0.5) {
          u = float(Random_Real(1.0));
        } else {
          v = float(Random_Real(1.0));
        }
      }
    } while (!ShapeAccepts(e->shape, u, v));
    const float x = e->xMin + (e->xMax - e->xMin) * u;
    // A line uses u for both axes, which puts every point on the diagonal from (xMin, yMin) to
    // (xMax, yMax).
    const float y = e->yMin + (e->yMax - e->yMin) * (line ? u : v);
    ParticleSystem_CreateParticles(ps, type, x, y, 1);
  }
}
