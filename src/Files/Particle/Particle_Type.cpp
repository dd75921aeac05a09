// The global table of particle types and their setters.
#include <cstring>

#include "Files/Particle/Particle_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// Counts slots, free ones included. Destroying a type does not lower it; only ParticleType_FreeAll
// does.
int32_t g_TypeCount = 0;
// Each record is a block of its own, so growing the table moves only the pointers and a
// CParticleType* already handed out stays valid until ParticleType_FreeAll.
CParticleType** g_ppTypes = nullptr;  // memory-manager block of owned records

// The defaults; colour values 4 to 6 and the additive flag stay as they are.
void ResetType(CParticleType* t) {
  t->sprite = -1;
  t->animate = 1;
  t->stretch = 0;
  t->randomFrame = 0;
  t->shape = 0;
  t->sizeMin = t->sizeMax = 1.0f;
  t->sizeIncrement = t->sizeWiggle = 0.0f;
  t->xScale = t->yScale = 1.0f;
  t->lifeMin = t->lifeMax = 100;
  t->deathType = t->deathNumber = 0;
  t->stepType = t->stepNumber = 0;
  t->speedMin = t->speedMax = t->speedIncrement = t->speedWiggle = 0.0f;
  t->directionMin = t->directionMax = t->directionIncrement = t->directionWiggle = 0.0f;
  t->gravityAmount = 0.0f;
  t->gravityDirection = 270.0f;
  t->orientationMin = t->orientationMax = t->orientationIncrement = t->orientationWiggle = 0.0f;
  t->orientationRelative = 0;
  t->colourMode = 0;
  t->colourValue[0] = t->colourValue[1] = t->colourValue[2] = 0xFFFFFF;
  t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

}  // namespace

// The gate for the setters below: an index out of range or a destroyed type gives null, and the
// setter then does nothing.
CParticleType* ParticleType_Get(int32_t type) {
  if (type < 0 || type >= g_TypeCount) return nullptr;
  CParticleType* t = g_ppTypes[type];
  return (t != nullptr && t->inUse != 0) ? t : nullptr;
}

bool ParticleType_Exists(int32_t type) { return ParticleType_Get(type) != nullptr; }

// Reuses the lowest free index before growing the table. With 0 and 2 in use and 1 destroyed, the
// result is 1; with all three in use it is 3.
int32_t ParticleType_Create() {
  int32_t index = 0;
  while (index < g_TypeCount && g_ppTypes[index]->inUse == 1) ++index;
  if (index == g_TypeCount) {
    MemoryManager::ResizeArray(&g_ppTypes, g_TypeCount, g_TypeCount + 1, __FILE__, __LINE__);
    // The zero fill matters because ResetType leaves the additive flag and the last three colour
    // values alone, so a new record needs them defined here.
    g_ppTypes[index] =
        static_cast<CParticleType*>(MemoryManager::Alloc(sizeof(CParticleType), __FILE__, __LINE__, MemoryFill::Zero));
    ++g_TypeCount;
  }
  g_ppTypes[index]->inUse = 1;
  ResetType(g_ppTypes[index]);
  return index;
}

// The record stays allocated and in the table with its defaults, ready for ParticleType_Create.
// Other indices do not shift.
void ParticleType_Destroy(int32_t type) {
  if (CParticleType* t = ParticleType_Get(type)) {
    ResetType(t);
    t->inUse = 0;
  }
}

// Restores the defaults but keeps the type in use, so its index stays valid.
void ParticleType_Clear(int32_t type) {
  if (CParticleType* t = ParticleType_Get(type)) ResetType(t);
}

// The records go before the table, since the table holds the only list of them. Zeroing the count
// makes every old index fail in ParticleType_Get, and creation starts again at 0.
void ParticleType_FreeAll() {
  for (int32_t i = 0; i < g_TypeCount; ++i) MemoryManager::Free(g_ppTypes[i]);
  MemoryManager::Free(g_ppTypes);
  g_ppTypes = nullptr;
  g_TypeCount = 0;
}

// Also puts the sprite back to -1, while ParticleType_Sprite leaves the shape alone. The order of
// calls therefore counts: sprite then shape ends without the sprite, shape then sprite keeps both
// values.
void ParticleType_Shape(int32_t type, int32_t shape) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->shape = shape;
    t->sprite = -1;
  }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomFrame = randomFrame;
  }
}

// The range is stored as given; min is not checked against max here. The same holds for life,
// speed, direction and orientation.
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->sizeMin = min;
    t->sizeMax = max;
    t->sizeIncrement = increment;
    t->sizeWiggle = wiggle;
  }
}

void ParticleType_Scale(int32_t type, float xScale, float yScale) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->xScale = xScale;
    t->yScale = yScale;
  }
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->lifeMin = min;
    t->lifeMax = max;
  }
}

// The number comes before the type in the parameter list, here and in ParticleType_Death. Both are
// int32_t, so swapped arguments would compile without complaint.
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->stepNumber = number;
    t->stepType = stepType;
  }
}

void ParticleType_Death(int32_t type, int32_t number, int32_t deathType) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->deathNumber = number;
    t->deathType = deathType;
  }
}

void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncrement = increment;
    t->speedWiggle = wiggle;
  }
}

void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->directionMin = min;
    t->directionMax = max;
    t->directionIncrement = increment;
    t->directionWiggle = wiggle;
  }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->orientationMin = min;
    t->orientationMax = max;
    t->orientationIncrement = increment;
    t->orientationWiggle = wiggle;
    t->orientationRelative = relative;
  }
}

void ParticleType_Gravity(int32_t type, float amount, float direction) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->gravityAmount = amount;
    t->gravityDirection = direction;
  }
}

namespace {

// The mode and its values are written together, so they always match. Entries from count on keep
// what an earlier mode left there, so a reader must use only as many as the mode defines. The
// count may not exceed the size of colourValue; the callers pass at most six.
void SetColours(int32_t type, int32_t mode, int count, const int32_t* values) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->colourMode = mode;
    for (int i = 0; i < count; ++i) t->colourValue[i] = values[i];
  }
}

}  // namespace

// The address of the by-value parameter serves as an array of one, which is enough because
// SetColours copies it before returning.
void ParticleType_Colour1(int32_t type, int32_t colour) { SetColours(type, 0, 1, &colour); }

void ParticleType_Colour2(int32_t type, int32_t colour1, int32_t colour2) {
  const int32_t v[] = {colour1, colour2};
  SetColours(type, 1, 2, v);
}

void ParticleType_Colour3(int32_t type, int32_t colour1, int32_t colour2, int32_t colour3) {
  const int32_t v[] = {colour1, colour2, colour3};
  SetColours(type, 2, 3, v);
}

// Stored as min and max pairs, red in entries 0 and 1, green in 2 and 3, blue in 4 and 5. The HSV
// setter uses the same layout, so only the mode tells the two apart.
void ParticleType_ColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax) {
  const int32_t v[] = {rmin, rmax, gmin, gmax, bmin, bmax};
  SetColours(type, 3, 6, v);
}

void ParticleType_ColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax) {
  const int32_t v[] = {hmin, hmax, smin, smax, vmin, vmax};
  SetColours(type, 4, 6, v);
}

// Holds the same two entries as ParticleType_Colour2; only mode 5 in place of 1 marks the
// difference.
void ParticleType_ColourMix(int32_t type, int32_t colour1, int32_t colour2) {
  const int32_t v[] = {colour1, colour2};
  SetColours(type, 5, 2, v);
}

// All alpha setters end in the three-value form, so no separate alpha mode is needed.
void ParticleType_Alpha1(int32_t type, float alpha) { ParticleType_Alpha3(type, alpha, alpha, alpha); }

void ParticleType_Alpha2(int32_t type, float start, float end) {
  // The middle value is the mean, which keeps the three values on a straight line: 1.0 to 0.0
  // gives 1.0, 0.5, 0.0.
  ParticleType_Alpha3(type, start, (start + end) / 2.0f, end);
}

void ParticleType_Alpha3(int32_t type, float start, float middle, float end) {
  if (CParticleType* t = ParticleType_Get(type)) {
    t->alpha1 = start;
    t->alpha2 = middle;
    t->alpha3 = end;
  }
}

// ParticleType_Clear does not touch this flag, so a type made additive has to be switched back
// here.
void ParticleType_Blend(int32_t type, bool additive) {
  if (CParticleType* t = ParticleType_Get(type)) t->additive = additive;
}

// Unlike ParticleType_Get, this also returns the record of a destroyed type, so the caller has to
// look at inUse itself. Null means only that the index is outside the table.
CParticleType* ParticleType_Slot(int32_t type) {
  return (type >= 0 && type < g_TypeCount) ? g_ppTypes[type] : nullptr;
}
