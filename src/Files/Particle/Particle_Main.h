// The particle systems: the global tables of particle types and systems, the
// particles of each system with the emitters, attractors, destroyers,
// deflectors and changers that act on them, the per-step update, drawing
// among the instances by depth, and the ready-made effects.
#pragma once

#include <cstdint>

// --- Records ----------------------------------------------------------------------

struct CParticleType {
  uint8_t inUse;
  int32_t sprite;  // -1 draws the built-in shape
  uint8_t animate, stretch, randomFrame;
  int32_t shape;
  float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
  float xScale, yScale;
  int32_t lifeMin, lifeMax;
  int32_t deathType, deathNumber;
  int32_t stepType, stepNumber;
  float speedMin, speedMax, speedIncrement, speedWiggle;
  float directionMin, directionMax, directionIncrement, directionWiggle;
  float gravityAmount, gravityDirection;
  float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
  uint8_t orientationRelative;
  int32_t colourMode;  // 0 one, 1 two, 2 three colours, 3 RGB range, 4 HSV range, 5 mix
  int32_t colourValue[6];
  float alpha1, alpha2, alpha3;
  uint8_t additive;
};

struct CParticle {
  uint8_t alive;
  int32_t type;
  int32_t age, life;
  float x, y;
  float previousX, previousY;
  float speed, direction, orientation;
  int32_t colour;
  float alpha, size;
  int32_t startFrame;
  int32_t randomValue;  // 0..99999, the phase of the wiggles
};

struct CParticleEmitter {
  uint8_t inUse;
  int32_t streamNumber;
  float xMin, xMax, yMin, yMax;
  int32_t distribution, shape;
  int32_t streamType;
};

struct CParticleAttractor {
  uint8_t inUse;
  float x, y, force, distance;
  int32_t kind;
  uint8_t additive;
};

struct CParticleDestroyer {
  uint8_t inUse;
  float xMin, xMax, yMin, yMax;
  int32_t shape;
};

struct CParticleDeflector {
  uint8_t inUse;
  float xMin, xMax, yMin, yMax;
  int32_t kind;
  float friction;
};

struct CParticleChanger {
  uint8_t inUse;
  float xMin, xMax, yMin, yMax;
  int32_t shape;
  int32_t fromType, toType;
  int32_t kind;
};

// A slot list of one kind of record owned by a system (memory-manager block;
// capacity and count are equal).
template <typename T>
struct ParticleSlots {
  int32_t count;
  T* items;
};

struct CParticleSystem {
  uint8_t inUse;
  int32_t particleCapacity;
  CParticle* particles;  // memory-manager block, oldest first
  int32_t particleCount;
  ParticleSlots<CParticleEmitter> emitters;
  ParticleSlots<CParticleAttractor> attractors;
  ParticleSlots<CParticleDestroyer> destroyers;
  ParticleSlots<CParticleDeflector> deflectors;
  ParticleSlots<CParticleChanger> changers;
  uint8_t drawOldToNew;
  float depth;
  float x, y;
  uint8_t automaticUpdate, automaticDraw;
};

// --- The whole area ---------------------------------------------------------------

// Frees every type and system (global initialisation, before the game loads).
void Particle_Init();
// Updates every system in use whose automatic update is on (once per step).
void Particle_UpdateAll();
// Frees every system, type and shape texture (shutdown).
void Particle_Free();

// --- Particle types ---------------------------------------------------------------

int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t type);
bool ParticleType_Exists(int32_t type);
// The type's record, or null when the index names no type.
CParticleType* ParticleType_Get(int32_t type);
// The record of a slot of the table, in use or not (particles of a destroyed
// type go on reading it); null outside the table.
CParticleType* ParticleType_Slot(int32_t type);
void ParticleType_Clear(int32_t type);
void ParticleType_Shape(int32_t type, int32_t shape);
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool randomFrame);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float xScale, float yScale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
void ParticleType_Step(int32_t type, int32_t number, int32_t stepType);
void ParticleType_Death(int32_t type, int32_t number, int32_t deathType);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
void ParticleType_Colour1(int32_t type, int32_t colour);
void ParticleType_Colour2(int32_t type, int32_t colour1, int32_t colour2);
void ParticleType_Colour3(int32_t type, int32_t colour1, int32_t colour2, int32_t colour3);
void ParticleType_ColourRGB(int32_t type, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax);
void ParticleType_ColourHSV(int32_t type, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax);
void ParticleType_ColourMix(int32_t type, int32_t colour1, int32_t colour2);
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float start, float end);
void ParticleType_Alpha3(int32_t type, float start, float middle, float end);
void ParticleType_Blend(int32_t type, bool additive);
void ParticleType_FreeAll();

// --- Systems and particles --------------------------------------------------------

int32_t ParticleSystem_Create();
bool ParticleSystem_Exists(int32_t ps);
// The system's record, or null when the index names no system.
CParticleSystem* ParticleSystem_Get(int32_t ps);
// Slots of the system table, in use or not.
int32_t ParticleSystem_TableCount();
void ParticleSystem_Clear(int32_t ps);
void ParticleSystem_Destroy(int32_t ps);
void ParticleSystem_ClearParticles(int32_t ps);
int32_t ParticleSystem_Count(int32_t ps);
void ParticleSystem_DrawOrder(int32_t ps, bool oldToNew);
void ParticleSystem_Depth(int32_t ps, float depth);
void ParticleSystem_Position(int32_t ps, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t ps, bool on);
void ParticleSystem_AutomaticDraw(int32_t ps, bool on);
void ParticleSystem_CreateParticles(int32_t ps, int32_t type, float x, float y, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t ps, int32_t type, float x, float y, int32_t colour, int32_t number);
void ParticleSystem_Update(int32_t ps);
void ParticleSystem_UpdateAll();
// Sets up p as a new particle of type at (x, y); false (p untouched) when
// the type does not exist.
bool Particle_Setup(int32_t type, CParticle* p, float x, float y);
// The colour over life, or the initial colour at age 0.
void Particle_ComputeColour(CParticle* p);
// Direction (into 0..360) and speed of the velocity (vx, vy); a zero vector
// keeps the direction.
void Particle_SetMotionFromVector(float& direction, float& speed, float vx, float vy);
// The triangle wave of a particle: -1 to 1 and back over period steps, its
// phase fixed by k x the particle's random value.
float Particle_Wave(const CParticle& p, int32_t k, int32_t period);
// Removes the particles that are not alive, keeping the order.
void ParticleSystem_Compact(CParticleSystem* system);
// Makes room for count particles in all; false when that many cannot be held.
bool ParticleSystem_Reserve(CParticleSystem* system, int64_t count);

// --- Emitters ---------------------------------------------------------------------

int32_t ParticleEmitter_Create(int32_t ps);
void ParticleEmitter_Destroy(int32_t ps, int32_t em);
void ParticleEmitter_DestroyAll(int32_t ps);
bool ParticleEmitter_Exists(int32_t ps, int32_t em);
void ParticleEmitter_Clear(int32_t ps, int32_t em);
void ParticleEmitter_Region(int32_t ps, int32_t em, float xMin, float xMax, float yMin, float yMax, int32_t shape,
                            int32_t distribution);
void ParticleEmitter_Stream(int32_t ps, int32_t em, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t ps, int32_t em, int32_t type, int32_t number);
float Particle_RandomInRange(int32_t distribution, float low, float high);

// --- Attractors, destroyers, deflectors and changers -------------------------------

int32_t ParticleAttractor_Create(int32_t ps);
void ParticleAttractor_Destroy(int32_t ps, int32_t index);
void ParticleAttractor_DestroyAll(int32_t ps);
bool ParticleAttractor_Exists(int32_t ps, int32_t index);
void ParticleAttractor_Clear(int32_t ps, int32_t index);
void ParticleAttractor_Position(int32_t ps, int32_t index, float x, float y);
void ParticleAttractor_Force(int32_t ps, int32_t index, float force, float distance, int32_t kind, bool additive);

int32_t ParticleDestroyer_Create(int32_t ps);
void ParticleDestroyer_Destroy(int32_t ps, int32_t index);
void ParticleDestroyer_DestroyAll(int32_t ps);
bool ParticleDestroyer_Exists(int32_t ps, int32_t index);
void ParticleDestroyer_Clear(int32_t ps, int32_t index);
void ParticleDestroyer_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax, int32_t shape);

int32_t ParticleDeflector_Create(int32_t ps);
void ParticleDeflector_Destroy(int32_t ps, int32_t index);
void ParticleDeflector_DestroyAll(int32_t ps);
bool ParticleDeflector_Exists(int32_t ps, int32_t index);
void ParticleDeflector_Clear(int32_t ps, int32_t index);
void ParticleDeflector_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax);
void ParticleDeflector_Kind(int32_t ps, int32_t index, int32_t kind);
void ParticleDeflector_Friction(int32_t ps, int32_t index, float friction);

int32_t ParticleChanger_Create(int32_t ps);
void ParticleChanger_Destroy(int32_t ps, int32_t index);
void ParticleChanger_DestroyAll(int32_t ps);
bool ParticleChanger_Exists(int32_t ps, int32_t index);
void ParticleChanger_Clear(int32_t ps, int32_t index);
void ParticleChanger_Region(int32_t ps, int32_t index, float xMin, float xMax, float yMin, float yMax, int32_t shape);
void ParticleChanger_Types(int32_t ps, int32_t index, int32_t fromType, int32_t toType);
void ParticleChanger_Kind(int32_t ps, int32_t index, int32_t kind);

void ParticleSystem_ApplyDeflectors(CParticleSystem* system);
void ParticleSystem_ApplyChangers(CParticleSystem* system);
void ParticleSystem_ApplyDestroyers(CParticleSystem* system);

// --- Drawing ----------------------------------------------------------------------

void ParticleSystem_Draw(int32_t ps);
// The systems drawn with the room, between the instances by depth (in use
// with automatic draw on): the greatest depth of such a system, the greatest
// one strictly below a depth, and drawing the systems within 0.01 of a depth.
// Depths at or below kParticleDepthNone count as "no particle system".
constexpr float kParticleDepthNone = -1e9f;
float ParticleSystem_MaxDepth();
float ParticleSystem_DepthBelow(float depth);
void ParticleSystem_DrawDepth(float depth);
// Frees the shape textures.
void Particle_FreeShapes();

// --- Effects ----------------------------------------------------------------------

// What an effect needs of the current room and the frame rate.
struct EffectRoom {
  int32_t speed;  // the room speed
  int32_t fps;    // frames measured over the last whole second
  float width, height;
};

// Makes the effect systems and types when missing.
void Effect_Init();
// Creates effect kind 0..11 of size 0 small, 2 large, other medium on the
// below or the above system.
void Effect_Create(bool below, int32_t kind, int32_t size, int32_t colour, float x, float y, const EffectRoom& room);
// Empties both effect systems (effect_clear and every room start).
void Effect_Clear();
// The factor that scales effect speeds and lives for rooms faster than 30.
float Effect_SpeedFactor(const EffectRoom& room);
// Forgets the effect systems and types (the tables are being freed).
void Effect_Forget();
