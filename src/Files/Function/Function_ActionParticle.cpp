// The particle and effect actions: one implicit particle system with 16
// numbered type slots and 16 numbered emitter slots, so that action blocks
// name types and emitters by small numbers instead of handles.
#include <cstdint>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"

namespace {

constexpr int32_t kActionSlots = 16;

// The action particle state. An index is kept only while the particle layer
// still holds what it names: a system destroyed or freed behind the actions'
// back (part_system_destroy, the layer's reset at start-up) counts as none,
// and so does an emitter of a system made again.
int32_t g_ActionSystem = -1;
int32_t g_ActionTypes[kActionSlots];
int32_t g_ActionEmitters[kActionSlots];

void ForgetSlots() {
  for (int32_t i = 0; i < kActionSlots; ++i) g_ActionTypes[i] = g_ActionEmitters[i] = -1;
}

// A slot number (rounded), or -1 when it names none of the 16 slots.
int32_t SlotArg(const RValue* arg, int index) {
  const int32_t slot = Code_GetArgQuantityRounded(arg, index);
  return slot >= 0 && slot < kActionSlots ? slot : -1;
}

// The action system, made when there is none.
int32_t EnsureSystem() {
  if (g_ActionSystem < 0 || !ParticleSystem_Exists(g_ActionSystem)) g_ActionSystem = ParticleSystem_Create();
  return g_ActionSystem;
}

// The type of the slot named by argument 0, made (with the action system)
// when the slot holds none; -1 for a number that names no slot.
int32_t SlotType(const RValue* arg) {
  const int32_t slot = SlotArg(arg, 0);
  if (slot < 0) return -1;
  EnsureSystem();
  int32_t& type = g_ActionTypes[slot];
  if (type < 0 || !ParticleType_Exists(type)) type = ParticleType_Create();
  return type;
}

// The emitter of a slot in the action system, or -1.
int32_t EmitterOf(int32_t slot) {
  const int32_t em = g_ActionEmitters[slot];
  return em >= 0 && ParticleEmitter_Exists(g_ActionSystem, em) ? em : -1;
}

#define ACTION_ROUTINE(name)                                                                   \
  void name([[maybe_unused]] RValue& Result, [[maybe_unused]] CInstance* self, CInstance*, int, \
            [[maybe_unused]] RValue* arg)

// --- The system -------------------------------------------------------------------

ACTION_ROUTINE(F_ActionPartSystCreate) {
  const int32_t ps = EnsureSystem();
  ParticleSystem_Clear(ps);
  ParticleSystem_Depth(ps, float(Code_GetArgQuantityRounded(arg, 0)));
  ForgetSlots();
}

ACTION_ROUTINE(F_ActionPartSystDestroy) {
  if (g_ActionSystem >= 0) ParticleSystem_Destroy(g_ActionSystem);
  g_ActionSystem = -1;
}

ACTION_ROUTINE(F_ActionPartSystClear) {
  if (g_ActionSystem >= 0) ParticleSystem_ClearParticles(g_ActionSystem);
}

// --- Types ------------------------------------------------------------------------

ACTION_ROUTINE(F_ActionPartTypeCreateOld) {
  const int32_t t = SlotType(arg);
  if (t < 0) return;
  ParticleType_Shape(t, Code_GetArgQuantityRounded(arg, 1));
  ParticleType_Size(t, Code_GetArgFloat(arg, 2), Code_GetArgFloat(arg, 3), 0.0f, 0.0f);
  ParticleType_Colour2(t, Code_GetArgBitsRounded(arg, 4), Code_GetArgBitsRounded(arg, 5));
}

ACTION_ROUTINE(F_ActionPartTypeCreate) {
  const int32_t t = SlotType(arg);
  if (t < 0) return;
  // The shape forgets any sprite, so the sprite comes after it.
  ParticleType_Shape(t, Code_GetArgQuantityRounded(arg, 1));
  ParticleType_Sprite(t, Code_GetArgQuantityRounded(arg, 2), true, false, false);
  ParticleType_Size(t, Code_GetArgFloat(arg, 3), Code_GetArgFloat(arg, 4), Code_GetArgFloat(arg, 5), 0.0f);
}

// Mode 0 mixes the two colours at random for each particle; any other mode
// fades from the first to the second over the life.
ACTION_ROUTINE(F_ActionPartTypeColour) {
  const int32_t t = SlotType(arg);
  if (t < 0) return;
  const int32_t colour1 = Code_GetArgBitsRounded(arg, 2), colour2 = Code_GetArgBitsRounded(arg, 3);
  if (Code_GetArgQuantityRounded(arg, 1) == 0) {
    ParticleType_ColourMix(t, colour1, colour2);
  } else {
    ParticleType_Colour2(t, colour1, colour2);
  }
  ParticleType_Alpha2(t, Code_GetArgFloat(arg, 4), Code_GetArgFloat(arg, 5));
}

ACTION_ROUTINE(F_ActionPartTypeLife) {
  const int32_t t = SlotType(arg);
  if (t >= 0) ParticleType_Life(t, Code_GetArgQuantityRounded(arg, 1), Code_GetArgQuantityRounded(arg, 2));
}

// (type, speed min, speed max, direction min, direction max, friction).
ACTION_ROUTINE(F_ActionPartTypeSpeed) {
  const int32_t t = SlotType(arg);
  if (t < 0) return;
  ParticleType_Speed(t, Code_GetArgFloat(arg, 1), Code_GetArgFloat(arg, 2), -Code_GetArgFloat(arg, 5), 0.0f);
  ParticleType_Direction(t, Code_GetArgFloat(arg, 3), Code_GetArgFloat(arg, 4), 0.0f, 0.0f);
}

ACTION_ROUTINE(F_ActionPartTypeGravity) {
  const int32_t t = SlotType(arg);
  if (t >= 0) ParticleType_Gravity(t, Code_GetArgFloat(arg, 1), Code_GetArgFloat(arg, 2));
}

// (type, step type, step count, death type, death count). The step and death
// types are read from their slots as they are: a slot never filled passes -1,
// which makes no particles.
ACTION_ROUTINE(F_ActionPartTypeSecondary) {
  const int32_t stepSlot = SlotArg(arg, 1), deathSlot = SlotArg(arg, 3);
  if (stepSlot < 0 || deathSlot < 0) return;
  const int32_t t = SlotType(arg);
  if (t < 0) return;
  ParticleType_Step(t, Code_GetArgQuantityRounded(arg, 2), g_ActionTypes[stepSlot]);
  ParticleType_Death(t, Code_GetArgQuantityRounded(arg, 4), g_ActionTypes[deathSlot]);
}

// --- Emitters ---------------------------------------------------------------------

// (emitter, shape, xmin, xmax, ymin, ymax).
ACTION_ROUTINE(F_ActionPartEmitCreate) {
  const int32_t slot = SlotArg(arg, 0);
  if (slot < 0) return;
  const int32_t ps = EnsureSystem();
  int32_t em = EmitterOf(slot);
  if (em < 0) em = g_ActionEmitters[slot] = ParticleEmitter_Create(ps);
  ParticleEmitter_Region(ps, em, Code_GetArgFloat(arg, 2), Code_GetArgFloat(arg, 3), Code_GetArgFloat(arg, 4),
                         Code_GetArgFloat(arg, 5), Code_GetArgQuantityRounded(arg, 1), 0);
}

ACTION_ROUTINE(F_ActionPartEmitDestroy) {
  const int32_t slot = SlotArg(arg, 0);
  if (slot < 0) return;
  const int32_t ps = EnsureSystem();
  const int32_t em = EmitterOf(slot);
  if (em >= 0) ParticleEmitter_Destroy(ps, em);
  g_ActionEmitters[slot] = -1;
}

// (emitter, type, number): a burst (once) or a stream (every step) of the
// type held in the type slot.
void EmitFromSlot(const RValue* arg, bool stream) {
  const int32_t slot = SlotArg(arg, 0), typeSlot = SlotArg(arg, 1);
  if (slot < 0 || typeSlot < 0) return;
  const int32_t ps = EnsureSystem();
  const int32_t em = EmitterOf(slot);
  if (em < 0) {
    Code_RuntimeError("The particle emitter must first be created.", false);
    return;
  }
  const int32_t type = g_ActionTypes[typeSlot], number = Code_GetArgQuantityRounded(arg, 2);
  if (stream) {
    ParticleEmitter_Stream(ps, em, type, number);
  } else {
    ParticleEmitter_Burst(ps, em, type, number);
  }
}

ACTION_ROUTINE(F_ActionPartEmitBurst) { EmitFromSlot(arg, false); }

ACTION_ROUTINE(F_ActionPartEmitStream) { EmitFromSlot(arg, true); }

// --- Effects ----------------------------------------------------------------------

// (kind, x, y, size, colour, where): where below 0.5 puts the effect under the
// instances, else over them.
ACTION_ROUTINE(F_ActionEffect) {
  float x = Code_GetArgFloat(arg, 1), y = Code_GetArgFloat(arg, 2);
  if (Action_IsRelative() && self != nullptr) {
    x += self->m_x;
    y += self->m_y;
  }
  Effect_Create(!Code_GetArgFlag(arg, 5), Code_GetArgQuantityRounded(arg, 0), Code_GetArgQuantityRounded(arg, 3),
                Code_GetArgQuantityRounded(arg, 4), x, y, Function_Particle_EffectRoom());
}

#undef ACTION_ROUTINE

constexpr BuiltinRecord kParticleActions[] = {
    {"action_partsyst_create", F_ActionPartSystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartSystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartSystClear, 0},
    {"action_parttype_create_old", F_ActionPartTypeCreateOld, 6},
    {"action_parttype_create", F_ActionPartTypeCreate, 6},
    {"action_parttype_color", F_ActionPartTypeColour, 6},
    {"action_parttype_colour", F_ActionPartTypeColour, 6},
    {"action_parttype_life", F_ActionPartTypeLife, 3},
    {"action_parttype_speed", F_ActionPartTypeSpeed, 6},
    {"action_parttype_gravity", F_ActionPartTypeGravity, 3},
    {"action_parttype_secondary", F_ActionPartTypeSecondary, 5},
    {"action_partemit_create", F_ActionPartEmitCreate, 6},
    {"action_partemit_destroy", F_ActionPartEmitDestroy, 1},
    {"action_partemit_burst", F_ActionPartEmitBurst, 3},
    {"action_partemit_stream", F_ActionPartEmitStream, 3},
    {"action_effect", F_ActionEffect, 6},
};

}  // namespace

void Function_ActionParticle_Register() {
  g_ActionSystem = -1;
  ForgetSlots();
  Code_Function_AddTable(kParticleActions);
}
