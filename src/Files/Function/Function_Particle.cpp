// The particle and effect builtins: thin adapters from game code to the
// particle area. Indices, integers and colours are rounded (halves to even),
// numbers narrowed to single precision, flags true from 0.5.
#include "Files/Function/Function_Particle.h"

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Step/Run_Main.h"

// Gathers the room facts that Effect_Create needs. Without a current room, the speed is 30 and the
// size 640 by 480; the frame rate comes from g_Game in both cases.
EffectRoom Function_Particle_EffectRoom() {
  EffectRoom room{30, g_Game.frameTiming.fps, 640.0f, 480.0f};
  // The room is looked up on each call, so an effect made after a room change gets the new room's
  // speed and size.
  if (g_RunState.pRoom != nullptr) {
    room.speed = g_RunState.pRoom->m_speed;
    // A float holds whole numbers exactly up to 16777216, so ordinary room sizes pass through
    // unchanged.
    room.width = float(g_RunState.pRoom->m_width);
    room.height = float(g_RunState.pRoom->m_height);
  }
  return room;
}

namespace {

// Reads a handler's arguments by position, one method for each kind of conversion, so each handler
// shows how it converts every argument. It only borrows the argument array and must not outlive
// the call.
struct Args {
  int argc;
  const RValue* arg;
  // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Used for indices, counts and
  // other whole numbers.
  int32_t I(int n) const { return Real_QuantityRoundToInt32(Code_GetArgRealOrZero(argc, arg, n)); }
  // A colour: its bits (alpha in the top byte stays out of the channels).
  int32_t C(int n) const { return Real_BitsRoundToInt32(Code_GetArgRealOrZero(argc, arg, n)); }
  // Narrowing to float keeps about seven significant digits, so 0.1 arrives as the nearest float
  // and not as the exact double.
  float N(int n) const { return float(Code_GetArgRealOrZero(argc, arg, n)); }
  // 0.5 is true and 0.49 is false. NaN is false as well, since the comparison fails.
  bool B(int n) const { return Code_GetArgRealOrZero(argc, arg, n) >= 0.5; }
};

// Gives each handler the signature that BuiltinRecord expects, with fixed parameter names that
// PART_ARGS relies on. Both macros are undefined after the last handler.
#define PART_ROUTINE(name) void name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)
// Opens each handler by building the reader a. The cast to void and the maybe_unused attribute
// keep the compiler quiet in handlers that return nothing or take no arguments. The final
// semicolon comes from the place of use.
#define PART_ARGS        \
  (void)Result;          \
  [[maybe_unused]] const Args a{argc, arg}

// --- Types ------------------------------------------------------------------------

PART_ROUTINE(F_PartTypeCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleType_Create()); }
// Indices are passed on without a check here, so what happens for a type that does not exist is up
// to the particle area. Handlers that only change something leave Result untouched.
PART_ROUTINE(F_PartTypeDestroy) { PART_ARGS; ParticleType_Destroy(a.I(0)); }
// The exists builtins return through Code_ReturnFlag, while the create builtins return a number
// through Code_ReturnReal.
PART_ROUTINE(F_PartTypeExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleType_Exists(a.I(0))); }
PART_ROUTINE(F_PartTypeClear) { PART_ARGS; ParticleType_Clear(a.I(0)); }
PART_ROUTINE(F_PartTypeShape) { PART_ARGS; ParticleType_Shape(a.I(0), a.I(1)); }
// The type and the sprite are whole numbers, and the last three arguments are flags that turn true
// from 0.5.
PART_ROUTINE(F_PartTypeSprite) { PART_ARGS; ParticleType_Sprite(a.I(0), a.I(1), a.B(2), a.B(3), a.B(4)); }
// The type index is rounded, but the four values stay fractional, so a size step of 0.05 is not
// lost.
PART_ROUTINE(F_PartTypeSize) { PART_ARGS; ParticleType_Size(a.I(0), a.N(1), a.N(2), a.N(3), a.N(4)); }
PART_ROUTINE(F_PartTypeScale) { PART_ARGS; ParticleType_Scale(a.I(0), a.N(1), a.N(2)); }
// Both life values are rounded to whole numbers, so 10.5 becomes 10 and 11.5 becomes 12.
PART_ROUTINE(F_PartTypeLife) { PART_ARGS; ParticleType_Life(a.I(0), a.I(1), a.I(2)); }
PART_ROUTINE(F_PartTypeStep) { PART_ARGS; ParticleType_Step(a.I(0), a.I(1), a.I(2)); }
PART_ROUTINE(F_PartTypeDeath) { PART_ARGS; ParticleType_Death(a.I(0), a.I(1), a.I(2)); }
PART_ROUTINE(F_PartTypeSpeed) { PART_ARGS; ParticleType_Speed(a.I(0), a.N(1), a.N(2), a.N(3), a.N(4)); }
PART_ROUTINE(F_PartTypeDirection) { PART_ARGS; ParticleType_Direction(a.I(0), a.N(1), a.N(2), a.N(3), a.N(4)); }
// Reads the same four numbers as the speed and direction handlers, plus a flag as argument 5.
PART_ROUTINE(F_PartTypeOrientation) {
  PART_ARGS;
  ParticleType_Orientation(a.I(0), a.N(1), a.N(2), a.N(3), a.N(4), a.B(5));
}
PART_ROUTINE(F_PartTypeGravity) { PART_ARGS; ParticleType_Gravity(a.I(0), a.N(1), a.N(2)); }
// Packed colours are read with C so that their bits survive; the type index beside them is read
// with I.
PART_ROUTINE(F_PartTypeColourMix) { PART_ARGS; ParticleType_ColourMix(a.I(0), a.C(1), a.C(2)); }
PART_ROUTINE(F_PartTypeColourRGB) {
  PART_ARGS;
  ParticleType_ColourRGB(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6));
}
PART_ROUTINE(F_PartTypeColourHSV) {
  PART_ARGS;
  ParticleType_ColourHSV(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6));
}
PART_ROUTINE(F_PartTypeColour1) { PART_ARGS; ParticleType_Colour1(a.I(0), a.C(1)); }
PART_ROUTINE(F_PartTypeColour2) { PART_ARGS; ParticleType_Colour2(a.I(0), a.C(1), a.C(2)); }
// Also serves part_type_color and part_type_colour, the names without a digit, so these need three
// colours after the type.
PART_ROUTINE(F_PartTypeColour3) { PART_ARGS; ParticleType_Colour3(a.I(0), a.C(1), a.C(2), a.C(3)); }
PART_ROUTINE(F_PartTypeAlpha1) { PART_ARGS; ParticleType_Alpha1(a.I(0), a.N(1)); }
PART_ROUTINE(F_PartTypeAlpha2) { PART_ARGS; ParticleType_Alpha2(a.I(0), a.N(1), a.N(2)); }
// Also serves part_type_alpha, which therefore takes three values after the type. Alphas are
// floats, so 0.5 stays 0.5.
PART_ROUTINE(F_PartTypeAlpha3) { PART_ARGS; ParticleType_Alpha3(a.I(0), a.N(1), a.N(2), a.N(3)); }
PART_ROUTINE(F_PartTypeBlend) { PART_ARGS; ParticleType_Blend(a.I(0), a.B(1)); }

// --- Systems and particles --------------------------------------------------------

PART_ROUTINE(F_PartSystemCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleSystem_Create()); }
PART_ROUTINE(F_PartSystemDestroy) { PART_ARGS; ParticleSystem_Destroy(a.I(0)); }
PART_ROUTINE(F_PartSystemExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleSystem_Exists(a.I(0))); }
PART_ROUTINE(F_PartSystemClear) { PART_ARGS; ParticleSystem_Clear(a.I(0)); }
PART_ROUTINE(F_PartSystemDrawOrder) { PART_ARGS; ParticleSystem_DrawOrder(a.I(0), a.B(1)); }
// The depth stays fractional here, unlike object_set_depth, which truncates it to a whole number.
PART_ROUTINE(F_PartSystemDepth) { PART_ARGS; ParticleSystem_Depth(a.I(0), a.N(1)); }
PART_ROUTINE(F_PartSystemPosition) { PART_ARGS; ParticleSystem_Position(a.I(0), a.N(1), a.N(2)); }
// The automatic update and the automatic draw are separate flags, so game code can turn off one
// and keep the other.
PART_ROUTINE(F_PartSystemAutomaticUpdate) { PART_ARGS; ParticleSystem_AutomaticUpdate(a.I(0), a.B(1)); }
PART_ROUTINE(F_PartSystemAutomaticDraw) { PART_ARGS; ParticleSystem_AutomaticDraw(a.I(0), a.B(1)); }
// Together with the draw handler below, this lets game code run one system by hand at a moment of
// its choosing.
PART_ROUTINE(F_PartSystemUpdate) { PART_ARGS; ParticleSystem_Update(a.I(0)); }
PART_ROUTINE(F_PartSystemDrawit) { PART_ARGS; ParticleSystem_Draw(a.I(0)); }
PART_ROUTINE(F_PartParticlesCreate) {
  PART_ARGS;
  // The order changes on the way: game code passes the position before the type, while the
  // particle area wants the type first. A call with 0, 100, 50, 2, 10 becomes system 0, type 2,
  // position 100, 50 and number 10.
  ParticleSystem_CreateParticles(a.I(0), a.I(3), a.N(1), a.N(2), a.I(4));
}
PART_ROUTINE(F_PartParticlesCreateColour) {
  PART_ARGS;
  // The colour takes argument 4 and pushes the number to argument 5. A call with 0, 100, 50, 2,
  // 255, 10 becomes system 0, type 2, position 100, 50, colour 255 and number 10.
  ParticleSystem_CreateParticlesColour(a.I(0), a.I(3), a.N(1), a.N(2), a.C(4), a.I(5));
}
PART_ROUTINE(F_PartParticlesClear) { PART_ARGS; ParticleSystem_ClearParticles(a.I(0)); }
PART_ROUTINE(F_PartParticlesCount) { PART_ARGS; Code_ReturnReal(Result, double(ParticleSystem_Count(a.I(0)))); }

// --- Emitters ---------------------------------------------------------------------

PART_ROUTINE(F_PartEmitterCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleEmitter_Create(a.I(0))); }
// An emitter is named by two indices, its system first and then its own, so an emitter index means
// nothing without the system. The attractor, destroyer, deflector and changer handlers follow the
// same pattern.
PART_ROUTINE(F_PartEmitterDestroy) { PART_ARGS; ParticleEmitter_Destroy(a.I(0), a.I(1)); }
// Needs only the system index, as it acts on all the emitters of that system.
PART_ROUTINE(F_PartEmitterDestroyAll) { PART_ARGS; ParticleEmitter_DestroyAll(a.I(0)); }
PART_ROUTINE(F_PartEmitterExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleEmitter_Exists(a.I(0), a.I(1))); }
PART_ROUTINE(F_PartEmitterClear) { PART_ARGS; ParticleEmitter_Clear(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartEmitterRegion) {
  PART_ARGS;
  // The four bounds are floats and the last two arguments whole numbers. The other region handlers
  // take fewer: destroyers and changers have one whole number after the bounds, and deflectors
  // have none.
  ParticleEmitter_Region(a.I(0), a.I(1), a.N(2), a.N(3), a.N(4), a.N(5), a.I(6), a.I(7));
}
// Burst and stream read the same four whole numbers in the same order and differ only in the
// function they call.
PART_ROUTINE(F_PartEmitterBurst) { PART_ARGS; ParticleEmitter_Burst(a.I(0), a.I(1), a.I(2), a.I(3)); }
PART_ROUTINE(F_PartEmitterStream) { PART_ARGS; ParticleEmitter_Stream(a.I(0), a.I(1), a.I(2), a.I(3)); }

// --- Attractors, destroyers, deflectors and changers -------------------------------

PART_ROUTINE(F_PartAttractorCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleAttractor_Create(a.I(0))); }
PART_ROUTINE(F_PartAttractorDestroy) { PART_ARGS; ParticleAttractor_Destroy(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartAttractorDestroyAll) { PART_ARGS; ParticleAttractor_DestroyAll(a.I(0)); }
PART_ROUTINE(F_PartAttractorExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleAttractor_Exists(a.I(0), a.I(1))); }
PART_ROUTINE(F_PartAttractorClear) { PART_ARGS; ParticleAttractor_Clear(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartAttractorPosition) { PART_ARGS; ParticleAttractor_Position(a.I(0), a.I(1), a.N(2), a.N(3)); }
PART_ROUTINE(F_PartAttractorForce) {
  PART_ARGS;
  // Arguments 2 and 3 stay fractional, argument 4 is rounded to a whole number and argument 5 is a
  // flag, so the conversions must follow the parameter order exactly.
  ParticleAttractor_Force(a.I(0), a.I(1), a.N(2), a.N(3), a.I(4), a.B(5));
}

// The destroyer handlers mirror those of the attractors: create takes the system and returns the
// new index, and destroy, exists and clear take the system and that index.
PART_ROUTINE(F_PartDestroyerCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleDestroyer_Create(a.I(0))); }
PART_ROUTINE(F_PartDestroyerDestroy) { PART_ARGS; ParticleDestroyer_Destroy(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartDestroyerDestroyAll) { PART_ARGS; ParticleDestroyer_DestroyAll(a.I(0)); }
PART_ROUTINE(F_PartDestroyerExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleDestroyer_Exists(a.I(0), a.I(1))); }
PART_ROUTINE(F_PartDestroyerClear) { PART_ARGS; ParticleDestroyer_Clear(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartDestroyerRegion) {
  PART_ARGS;
  ParticleDestroyer_Region(a.I(0), a.I(1), a.N(2), a.N(3), a.N(4), a.N(5), a.I(6));
}

PART_ROUTINE(F_PartDeflectorCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleDeflector_Create(a.I(0))); }
PART_ROUTINE(F_PartDeflectorDestroy) { PART_ARGS; ParticleDeflector_Destroy(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartDeflectorDestroyAll) { PART_ARGS; ParticleDeflector_DestroyAll(a.I(0)); }
PART_ROUTINE(F_PartDeflectorExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleDeflector_Exists(a.I(0), a.I(1))); }
PART_ROUTINE(F_PartDeflectorClear) { PART_ARGS; ParticleDeflector_Clear(a.I(0), a.I(1)); }
// Takes only the bounds after the two indices, which makes six arguments in all.
PART_ROUTINE(F_PartDeflectorRegion) {
  PART_ARGS;
  ParticleDeflector_Region(a.I(0), a.I(1), a.N(2), a.N(3), a.N(4), a.N(5));
}
PART_ROUTINE(F_PartDeflectorKind) { PART_ARGS; ParticleDeflector_Kind(a.I(0), a.I(1), a.I(2)); }
// Friction is read as a float, because rounding would turn a value such as 0.3 into 0. The kind
// above it is rounded.
PART_ROUTINE(F_PartDeflectorFriction) { PART_ARGS; ParticleDeflector_Friction(a.I(0), a.I(1), a.N(2)); }

PART_ROUTINE(F_PartChangerCreate) { PART_ARGS; Code_ReturnReal(Result, ParticleChanger_Create(a.I(0))); }
PART_ROUTINE(F_PartChangerDestroy) { PART_ARGS; ParticleChanger_Destroy(a.I(0), a.I(1)); }
PART_ROUTINE(F_PartChangerDestroyAll) { PART_ARGS; ParticleChanger_DestroyAll(a.I(0)); }
PART_ROUTINE(F_PartChangerExists) { PART_ARGS; Code_ReturnFlag(Result, ParticleChanger_Exists(a.I(0), a.I(1))); }
PART_ROUTINE(F_PartChangerClear) { PART_ARGS; ParticleChanger_Clear(a.I(0), a.I(1)); }
// Has the same arguments as the destroyer's region: four float bounds, then one whole number.
PART_ROUTINE(F_PartChangerRegion) {
  PART_ARGS;
  ParticleChanger_Region(a.I(0), a.I(1), a.N(2), a.N(3), a.N(4), a.N(5), a.I(6));
}
PART_ROUTINE(F_PartChangerKind) { PART_ARGS; ParticleChanger_Kind(a.I(0), a.I(1), a.I(2)); }
// Arguments 2 and 3 are both whole numbers and go on in the order in which game code gives them.
PART_ROUTINE(F_PartChangerTypes) { PART_ARGS; ParticleChanger_Types(a.I(0), a.I(1), a.I(2), a.I(3)); }

// --- Effects ----------------------------------------------------------------------

PART_ROUTINE(F_EffectCreateBelow) {
  PART_ARGS;
  // The position is passed after arguments 3 and 4, although game code gives it before them. The
  // leading true is what sets this handler apart from the one for effects above.
  Effect_Create(true, a.I(0), a.I(3), a.I(4), a.N(1), a.N(2), Function_Particle_EffectRoom());
}
PART_ROUTINE(F_EffectCreateAbove) {
  PART_ARGS;
  // Must stay in step with the handler for effects below; only the first argument differs.
  Effect_Create(false, a.I(0), a.I(3), a.I(4), a.N(1), a.N(2), Function_Particle_EffectRoom());
}
// Takes no arguments and clears effects as a whole, not those of one system.
PART_ROUTINE(F_EffectClear) { PART_ARGS; Effect_Clear(); }

#undef PART_ARGS
#undef PART_ROUTINE

// The last field of each row is the argument count, one more than the highest index its handler
// reads. Both spellings, color and colour, point to the same handler, so a new colour builtin
// needs two rows. The create, destroy, destroy_all, exists and clear rows go through attractor,
// destroyer, deflector and changer in turn, while the handlers above are grouped by kind.
constexpr BuiltinRecord kParticleBuiltins[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColourMix, 3},
    {"part_type_colour_mix", F_PartTypeColourMix, 3},
    {"part_type_color_rgb", F_PartTypeColourRGB, 7},
    {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
    {"part_type_color_hsv", F_PartTypeColourHSV, 7},
    {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
    {"part_type_color1", F_PartTypeColour1, 2},
    {"part_type_colour1", F_PartTypeColour1, 2},
    {"part_type_color2", F_PartTypeColour2, 3},
    {"part_type_colour2", F_PartTypeColour2, 3},
    {"part_type_color3", F_PartTypeColour3, 4},
    {"part_type_colour3", F_PartTypeColour3, 4},
    {"part_type_color", F_PartTypeColour3, 4},
    {"part_type_colour", F_PartTypeColour3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},
    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"part_attractor_create", F_PartAttractorCreate, 1},
    {"part_destroyer_create", F_PartDestroyerCreate, 1},
    {"part_deflector_create", F_PartDeflectorCreate, 1},
    {"part_changer_create", F_PartChangerCreate, 1},
    {"part_attractor_destroy", F_PartAttractorDestroy, 2},
    {"part_destroyer_destroy", F_PartDestroyerDestroy, 2},
    {"part_deflector_destroy", F_PartDeflectorDestroy, 2},
    {"part_changer_destroy", F_PartChangerDestroy, 2},
    {"part_attractor_destroy_all", F_PartAttractorDestroyAll, 1},
    {"part_destroyer_destroy_all", F_PartDestroyerDestroyAll, 1},
    {"part_deflector_destroy_all", F_PartDeflectorDestroyAll, 1},
    {"part_changer_destroy_all", F_PartChangerDestroyAll, 1},
    {"part_attractor_exists", F_PartAttractorExists, 2},
    {"part_destroyer_exists", F_PartDestroyerExists, 2},
    {"part_deflector_exists", F_PartDeflectorExists, 2},
    {"part_changer_exists", F_PartChangerExists, 2},
    {"part_attractor_clear", F_PartAttractorClear, 2},
    {"part_destroyer_clear", F_PartDestroyerClear, 2},
    {"part_deflector_clear", F_PartDeflectorClear, 2},
    {"part_changer_clear", F_PartChangerClear, 2},
    {"part_attractor_position", F_PartAttractorPosition, 4},
    {"part_attractor_force", F_PartAttractorForce, 6},
    {"part_destroyer_region", F_PartDestroyerRegion, 7},
    {"part_deflector_region", F_PartDeflectorRegion, 6},
    {"part_deflector_kind", F_PartDeflectorKind, 3},
    {"part_deflector_friction", F_PartDeflectorFriction, 3},
    {"part_changer_region", F_PartChangerRegion, 7},
    {"part_changer_kind", F_PartChangerKind, 3},
    {"part_changer_types", F_PartChangerTypes, 4},
    {"effect_create_below", F_EffectCreateBelow, 5},
    {"effect_create_above", F_EffectCreateAbove, 5},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

// The only way in for the handlers, which are local to this source file; until it runs, game code
// cannot reach them by name through the builtin table.
void Function_Particle_Register() { Code_Function_AddTable(kParticleBuiltins); }
