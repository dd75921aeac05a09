// The ready-made effects: two systems of their own (one behind every instance,
// one in front) and 35 particle types made on the first effect, set again by
// each recipe with speeds and lives scaled to the frame rate.
#include <cmath>
#include <initializer_list>

#include "Files/Base/RealToInt.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Support_Random.h"

namespace {

// Builds the ready-made effects out of ordinary particle types. Effect_Create makes sure the two
// systems and the types exist, turns the size into an index from 0 to 2, works out the speed
// factor and calls one recipe, which sets its types again and places the particles. The order of
// these enumerators is the effect number callers pass, from 0 for an explosion to 11 for snow.
// Speeds are multiplied by the factor and lives divided by it, so a particle at constant speed
// covers the same distance at any frame rate.
enum EffectKind {
  kExplosion, kRing, kEllipse, kFirework, kSmoke, kSmokeUp, kStar, kSpark, kFlare, kCloud, kRain, kSnow
};

// -1 stands for not made yet. Effect_Init checks that the number still exists, so a system
// destroyed elsewhere is replaced.
int32_t g_BelowSystem = -1;
int32_t g_AboveSystem = -1;

// The type numbers mean nothing until `created` is set; zeroing the whole table makes the next
// Effect_Init create a new set.
struct EffectTypeTable {
  bool created;
  int32_t explosion[6];  // type A then type B of each size
  int32_t ring[3], ellipse[3], firework[3], smoke[3], smokeUp[3], star[3], spark[3], flare[3], cloud[3];
  int32_t rain, snow;
};
EffectTypeTable g_EffectTypes = {};

// Makes 6 explosion types, 9 lists of 3, and rain and snow: 35 in all. The flag is set last, once
// each entry is filled.
void CreateTypes() {
  EffectTypeTable& e = g_EffectTypes;
  for (int32_t& t : e.explosion) t = ParticleType_Create();
  for (int32_t* list : {e.ring, e.ellipse, e.firework, e.smoke, e.smokeUp, e.star, e.spark, e.flare, e.cloud}) {
    for (int i = 0; i < 3; ++i) list[i] = ParticleType_Create();
  }
  e.rain = ParticleType_Create();
  e.snow = ParticleType_Create();
  e.created = true;
}

// Life a..b scaled by F, rounded to the nearest integer with ties to even (a
// room speed that makes it too long for an integer holds the longest).
void Life(int32_t type, float a, float b, float F) {
  // F is at most 1, so lives only grow: 10 to 15 steps at F = 0.5 become 20 to 30.
  ParticleType_Life(type, Real_QuantityRoundToInt32(a / F), Real_QuantityRoundToInt32(b / F));
}

void Place(int32_t ps, int32_t type, float x, float y, int32_t colour, int32_t count) {
  ParticleSystem_CreateParticlesColour(ps, type, x, y, colour, count);
}

// Each particle on its own at a random place of a square of side 2 spread.
void PlaceSpread(int32_t ps, int32_t type, float x, float y, int32_t colour, int32_t count, int32_t spread) {
  for (int32_t k = 0; k < count; ++k) {
    // The y offset is drawn before the x offset; swapping the calls would change the positions a
    // given random seed produces.
    const int32_t j = Random_Int(2 * spread);
    const int32_t i = Random_Int(2 * spread);
    Place(ps, type, x - float(spread) + float(i), y - float(spread) + float(j), colour, 1);
  }
}

// Each particle on its own above the room, across 1.2 room widths.
void PlaceFalling(int32_t ps, int32_t type, float width, float shift, int32_t colour, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    // y lies between -30 and -10, so particles enter from above the top edge. In a room 1000 wide
    // with a shift of 60, x runs from -60 to 1140.
    const float y = float(Random_Real(20.0) - 30.0);
    const float x = float(Random_Real(1.0) * 1.2 * double(width)) - shift;
    Place(ps, type, x, y, colour, 1);
  }
}

// Combines two types: twenty particles of type A that fly outwards and slow down, and one particle
// of type B that is given no speed here and grows faster.
void Explosion(int32_t ps, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kSize[3] = {0.1f, 0.3f, 0.4f}, kSizeInc[3] = {0.05f, 0.1f, 0.2f};
  static constexpr float kSpeed[3] = {2, 4, 7}, kSpeedInc[3] = {-0.1f, -0.18f, -0.2f};
  static constexpr float kLife[3][2] = {{10, 15}, {12, 17}, {15, 20}};
  static constexpr float kSizeIncB[3] = {0.1f, 0.2f, 0.4f}, kLifeB[3] = {15, 17, 20};
  // Each size owns two neighbouring entries: size 2 uses 4 and 5.
  const int32_t a = g_EffectTypes.explosion[size * 2], b = g_EffectTypes.explosion[size * 2 + 1];
  ParticleType_Shape(a, 10);
  ParticleType_Orientation(a, 0, 360, 0, 0, false);
  ParticleType_Direction(a, 0, 360, 0, 0);
  ParticleType_Alpha2(a, 0.6f, 0.0f);
  ParticleType_Size(a, kSize[size], kSize[size], kSizeInc[size] * F, 0);
  ParticleType_Speed(a, kSpeed[size] * F, kSpeed[size] * F, kSpeedInc[size] * F, 0);
  Life(a, kLife[size][0], kLife[size][1], F);
  ParticleType_Shape(b, 10);
  ParticleType_Orientation(b, 0, 360, 0, 0, false);
  ParticleType_Alpha2(b, 0.8f, 0.0f);
  ParticleType_Size(b, kSize[size], kSize[size], kSizeIncB[size] * F, 0);
  Life(b, kLifeB[size], kLifeB[size], F);
  Place(ps, a, x, y, colour, 20);
  // The single particle takes colour 0, black, rather than the caller's colour.
  Place(ps, b, x, y, 0, 1);
}

// One particle that starts at size 0 and grows while it fades. The largest ring gains 0.4 per step
// for up to 20 steps, reaching about size 8, or 512 pixels across at scale 1.
void RingOrEllipse(int32_t ps, bool ellipse, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kRingInc[3] = {0.15f, 0.25f, 0.4f}, kEllipseInc[3] = {0.2f, 0.35f, 0.6f};
  static constexpr float kLife[3][2] = {{10, 12}, {13, 15}, {18, 20}};
  const int32_t t = ellipse ? g_EffectTypes.ellipse[size] : g_EffectTypes.ring[size];
  ParticleType_Shape(t, 6);
  ParticleType_Alpha2(t, 1.0f, 0.0f);
  ParticleType_Size(t, 0, 0, (ellipse ? kEllipseInc : kRingInc)[size] * F, 0);
  // Ellipses have types of their own, so this flattening does not reach the rings.
  if (ellipse) ParticleType_Scale(t, 1.0f, 0.5f);
  Life(t, kLife[size][0], kLife[size][1], F);
  Place(ps, t, x, y, colour, 1);
}

void Firework(int32_t ps, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kSpeedMax[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
  static constexpr float kLife[3][2] = {{15, 25}, {20, 30}, {30, 40}};
  static constexpr int32_t kCount[3] = {75, 150, 250};
  const int32_t t = g_EffectTypes.firework[1];
  ParticleType_Shape(t, 8);
  ParticleType_Size(t, 0.1f, 0.2f, 0, 0);
  ParticleType_Direction(t, 0, 360, 0, 0);
  ParticleType_Alpha2(t, 1.0f, 0.4f);
  // The low minimum spreads the sparks over the whole burst instead of one expanding circle.
  ParticleType_Speed(t, 0.5f * F, kSpeedMax[size] * F, 0, 0);
  Life(t, kLife[size][0], kLife[size][1], F);
  // Direction 270 is downwards, just as 90 is upwards for rising smoke.
  ParticleType_Gravity(t, kGravity[size] * F, 270);
  Place(ps, t, x, y, colour, kCount[size]);
}

void Smoke(int32_t ps, bool up, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kSize[3][2] = {{0.2f, 0.4f}, {0.4f, 0.7f}, {0.4f, 1.0f}}, kLife[3] = {25, 30, 50};
  static constexpr float kSpeed[3][2] = {{3, 4}, {5, 6}, {6, 7}};
  static constexpr int32_t kCount[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
  const int32_t t = up ? g_EffectTypes.smokeUp[size] : g_EffectTypes.smoke[size];
  ParticleType_Shape(t, 10);
  ParticleType_Alpha2(t, 0.4f, 0.0f);
  // The total shrinkage does not depend on F: at the middle size, 0.01 * F per step over 30 / F
  // steps takes off 0.3.
  ParticleType_Size(t, kSize[size][0], kSize[size][1], -0.01f * F, 0);
  Life(t, kLife[size], kLife[size], F);
  // Plain smoke gets no motion here; the rising kind has separate types, so its speed cannot carry
  // over.
  if (up) {
    ParticleType_Direction(t, 90, 90, 0, 0);
    ParticleType_Speed(t, kSpeed[size][0] * F, kSpeed[size][1] * F, 0, 0);
  }
  PlaceSpread(ps, t, x, y, colour, kCount[size], kSpread[size]);
}

// Star, spark and flare share one recipe and differ in type and shape. Sizes, shrink rates and
// lives are matched so that the particle reaches zero as it dies: 0.4 - 0.02 * 20, 0.75 - 0.03 *
// 25 and 1.2 - 0.04 * 30 all give 0.
void StarLike(int32_t ps, int kind, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kSizeMin[3] = {0.4f, 0.75f, 1.2f}, kSizeMax[3] = {0.4f, 0.75f, 1.2f};
  static constexpr float kSizeInc[3] = {-0.02f, -0.03f, -0.04f}, kLife[3] = {20, 25, 30};
  int32_t t = g_EffectTypes.star[size];
  int32_t shape = 4;
  float sizeMax = kSizeMax[size];
  if (kind == kStar) {
    if (size == 0) sizeMax = 0.3f;  // below the minimum, so always the minimum
  } else if (kind == kSpark) {
    t = g_EffectTypes.spark[size];
    shape = 9;
  } else {
    t = g_EffectTypes.flare[size];
    shape = 8;
  }
  ParticleType_Shape(t, shape);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  ParticleType_Size(t, kSizeMin[size], sizeMax, kSizeInc[size] * F, 0);
  Life(t, kLife[size], kLife[size], F);
  Place(ps, t, x, y, colour, 1);
}

void Cloud(int32_t ps, int size, int32_t colour, float x, float y, float F) {
  static constexpr float kSize[3] = {2, 4, 8};
  const int32_t t = g_EffectTypes.cloud[size];
  ParticleType_Shape(t, 10);
  ParticleType_Scale(t, 1.0f, 0.5f);
  // Fades in from nothing to 0.3 and out again, so the cloud neither pops up nor vanishes
  // abruptly.
  ParticleType_Alpha3(t, 0.0f, 0.3f, 0.0f);
  Life(t, 100, 100, F);
  ParticleType_Size(t, kSize[size], kSize[size], 0, 0);
  Place(ps, t, x, y, colour, 1);
}

void Rain(int32_t ps, int size, int32_t colour, const EffectRoom& room, float F) {
  static constexpr int32_t kCount[3] = {2, 5, 9};
  const int32_t t = g_EffectTypes.rain;
  // The life follows the room height so that drops get past the bottom: in a room 700 high, 140
  // steps of 7 pixels make 980.
  const float h = room.height * 0.2f;
  ParticleType_Shape(t, 3);
  ParticleType_Size(t, 0.2f, 0.3f, 0, 0);
  // The last argument makes the angle relative, so DrawParticles adds the direction and the streak
  // lies along its fall.
  ParticleType_Orientation(t, 0, 0, 0, 0, true);
  ParticleType_Speed(t, 7 * F, 7 * F, 0, 0);
  // Ten degrees left of straight down. Drops drift left, which is why the extra fifth of the width
  // in PlaceFalling lies on the right.
  ParticleType_Direction(t, 260, 260, 0, 0);
  ParticleType_Alpha1(t, 0.4f);
  Life(t, h, h, F);
  PlaceFalling(ps, t, room.width, 0.0f, colour, kCount[size]);
}

void Snow(int32_t ps, int size, int32_t colour, const EffectRoom& room, float F) {
  static constexpr int32_t kCount[3] = {1, 3, 7};
  const int32_t t = g_EffectTypes.snow;
  // Snow is slower than rain, so it lives longer: in a room 600 high, 300 steps of at least 2.5
  // pixels make 750, of which about 650 are downwards at 30 degrees from vertical, before any
  // wiggle.
  const float h = room.height * 0.5f;
  ParticleType_Shape(t, 13);
  ParticleType_Size(t, 0.1f, 0.25f, 0, 0);
  ParticleType_Alpha1(t, 0.6f);
  ParticleType_Orientation(t, 0, 360, 0, 0, false);
  ParticleType_Speed(t, 2.5f * F, 3 * F, 0, 0);
  ParticleType_Direction(t, 240, 300, 0, 20);
  Life(t, h, h, F);
  // Flakes drift to both sides, so the shift of 60 lets some start left of the room.
  PlaceFalling(ps, t, room.width, 60.0f, colour, kCount[size]);
}

}  // namespace

// Room speed 60 running at 60 fps gives 30 / 60 = 0.5. A room set to 120 that only reaches 60 fps
// has a ratio of 2, so the measured rate is used and the result is again 0.5. At 30 or below,
// nothing is scaled.
float Effect_SpeedFactor(const EffectRoom& room) {
  if (room.speed <= 30 || room.fps <= 30) return 1.0f;
  if (float(room.speed) / float(room.fps) >= 1.2f) return 30.0f / float(room.fps);
  return 30.0f / float(room.speed);
}

void Effect_Init() {
  if (!ParticleSystem_Exists(g_BelowSystem)) {
    g_BelowSystem = ParticleSystem_Create();
    // Larger depths lie further back, so this system sits behind instances and the one at -100000
    // in front.
    ParticleSystem_Depth(g_BelowSystem, 100000.0f);
  }
  if (!ParticleSystem_Exists(g_AboveSystem)) {
    g_AboveSystem = ParticleSystem_Create();
    ParticleSystem_Depth(g_AboveSystem, -100000.0f);
  }
  if (!g_EffectTypes.created) CreateTypes();
}

void Effect_Create(bool below, int32_t kind, int32_t size, int32_t colour, float x, float y, const EffectRoom& room) {
  Effect_Init();
  const int32_t ps = below ? g_BelowSystem : g_AboveSystem;
  // A size other than 0 or 2, even a negative one, becomes 1, which keeps the recipes' three-entry
  // tables in range.
  const int s = size == 0 ? 0 : (size == 2 ? 2 : 1);
  const float F = Effect_SpeedFactor(room);
  switch (kind) {
    case kExplosion: Explosion(ps, s, colour, x, y, F); break;
    case kRing: RingOrEllipse(ps, false, s, colour, x, y, F); break;
    case kEllipse: RingOrEllipse(ps, true, s, colour, x, y, F); break;
    case kFirework: Firework(ps, s, colour, x, y, F); break;
    case kSmoke: Smoke(ps, false, s, colour, x, y, F); break;
    case kSmokeUp: Smoke(ps, true, s, colour, x, y, F); break;
    case kStar:
    case kSpark:
    case kFlare: StarLike(ps, kind, s, colour, x, y, F); break;
    case kCloud: Cloud(ps, s, colour, x, y, F); break;
    case kRain: Rain(ps, s, colour, room, F); break;
    case kSnow: Snow(ps, s, colour, room, F); break;
    // An unknown kind places nothing, though Effect_Init has already made the systems and types.
    default: break;
  }
}

// Removes the particles but keeps both systems and the types for the next effect.
void Effect_Clear() {
  ParticleSystem_ClearParticles(g_BelowSystem);
  ParticleSystem_ClearParticles(g_AboveSystem);
}

// Destroys nothing: it only drops the numbers, so it belongs where the systems and types are
// themselves discarded. Otherwise they would live on while the next effect makes a second set.
void Effect_Forget() {
  g_BelowSystem = g_AboveSystem = -1;
  g_EffectTypes = EffectTypeTable{};
}
