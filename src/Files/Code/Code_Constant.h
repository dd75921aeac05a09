// Builtin constants: the table of every constant that code text can name
// (c_red, vk_left, ev_step...) and the game's own constants, and the one lookup
// that turns an identifier into a constant value, trying the game's resources
// (objects, sprites, sounds...) by name first.
//
// Entries are never removed while the game runs; adding a name twice makes a
// second entry and every search runs from the newest entry down, so the newest
// wins.
#pragma once

#include <initializer_list>

#include <cstdint>

#include "Files/Code/Code_RValue.h"

// The table: two parallel arrays (memory-manager blocks) that grow by exactly
// one entry per addition, and their count.
struct ConstantTable {
  char** pNames;     // memory-manager copies of the names (an entry may be null)
  RValue* pValues;   // owned values
  int32_t count;
};
extern ConstantTable g_ConstantTable;

// Appends an entry: the name copied (null stays null), the value copied
// (string duplicated, array shared).
void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Names that take consecutive values from first on, in list order.
void Code_Constant_AddRange(std::initializer_list<const char*> names, double first);
// The stored value (not a copy) of the newest entry whose name equals the
// given one ignoring letter case, or null.
const RValue* Code_Constant_Find(const char* name);
// 1 when the name names a resource (its index as a real) or a constant (a
// copy of its value, exact case) with *out set; 0 otherwise, *out the real 0.
// *out is overwritten without being released.
int Code_Constant_Lookup(const char* name, RValue* out);
// A game constant: the name trimmed of every character below '!' at both
// ends; a valid name (a letter or '_' first, then letters, digits and '_') is
// added with the value of its value text, an invalid one is reported on the
// console and refused (0). folded, when given, tells whether the value text
// was a constant expression (else the constant is the real 0).
int Code_Constant_AddChecked(const char* name, const char* valueText, bool* folded = nullptr);
// Adds the game constants of the options chunk in their order; 0 at the first
// one refused (the later ones are not added), else 1.
int Code_Constant_Prepare();
// Registers the builtin constants, then the platform constants.
void Code_Constant_Init();
// Releases every name and value and empties the table.
void Code_Constant_Free();

// The resource lookups, tried in this order before the constant table; each
// gives the index of the resource named so (0 or more) or -1. The tables sit
// above the compiler, so it asks through these: the runner installs the
// loaded game's finders when it loads a game (Runner_SetResourceFinders), and
// tessarine-pack its project's. An empty entry finds nothing.
using ConstantResourceFind = int32_t (*)(const char* name);
struct ConstantResourceFinders {
  ConstantResourceFind objectFind;        // Object_Find
  ConstantResourceFind spriteFind;        // Sprite_Find
  ConstantResourceFind soundFind;         // Sound_FindByName
  ConstantResourceFind audioFind;         // Audio_FindByName
  ConstantResourceFind backgroundFind;    // Background_Find
  ConstantResourceFind pathFind;          // Path_Find
  ConstantResourceFind fontFind;          // Font_Find
  ConstantResourceFind timeLineFind;      // TimeLine_Find
  ConstantResourceFind scriptFind;        // Script_Find
  ConstantResourceFind roomFind;          // Room_Find
};
extern ConstantResourceFinders g_ConstantResourceFinders;
// The first of these tables, in this order, that has a resource named so: its
// position in the order (0 objects ... 9 rooms), *index the resource's index;
// -1 (and *index -1) when none has it.
int Code_Constant_FindResource(const char* name, int32_t* index);

