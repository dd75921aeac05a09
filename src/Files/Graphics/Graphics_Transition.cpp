/*
 * Keeps a step count and a growing table that binds transition kinds to callable ids and names. A
 * definition enlarges the table when its kind lies past the end, then stores the callable and its
 * own copy of the name; lookups outside the table answer -1. GR_Transition_Free empties the table,
 * and a later definition builds it up again from nothing.
 */
#include "Files/Graphics/Graphics_Transition.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kDefaultSteps = 80;
constexpr int32_t kTableGrowth = 1000;

int32_t g_TransitionSteps = kDefaultSteps;
// Two parallel arrays indexed by kind (memory-manager blocks).
int32_t* g_pTransitionCallables = nullptr;
char** g_ppTransitionNames = nullptr;
int32_t g_TransitionTableSize = 0;

void Grow(int32_t kind) {
  // The extra room spares nearby kinds a resize: kind 5 on an empty table gives size 1005, enough
  // for kinds up to 1004.
  const int32_t size = kind + kTableGrowth;
  MemoryManager::ResizeArray(&g_pTransitionCallables, g_TransitionTableSize, size, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_ppTransitionNames, g_TransitionTableSize, size, __FILE__, __LINE__);
  // Filling starts at the old end, so existing bindings survive; -1 marks a kind without a
  // callable.
  for (int32_t i = g_TransitionTableSize; i < size; i++) g_pTransitionCallables[i] = -1;
  g_TransitionTableSize = size;
}

}  // namespace

int32_t GR_Transition_Get_Steps() { return g_TransitionSteps; }

void GR_Transition_Set_Steps(int32_t n) { g_TransitionSteps = n > 0 ? n : 1; }

void GR_Transition_Define(int32_t kind, const char* name, int32_t callable) {
  if (kind < 1 || kind > kTransitionMaxKind) return;
  if (kind >= g_TransitionTableSize) Grow(kind);
  g_pTransitionCallables[kind] = callable;
  char*& stored = g_ppTransitionNames[kind];
  if (name == nullptr) {
    MemoryManager::Free(stored);
    stored = nullptr;
    return;
  }
  const uint32_t size = uint32_t(std::strlen(name) + 1);
  // The old block is reused when it is large enough for the new name and its terminator.
  if (stored == nullptr || MemoryManager::GetSize(stored) < size) {
    MemoryManager::Free(stored);
    stored = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
  }
  std::memcpy(stored, name, size);
}

int GR_Transition_Define_By_Name(int32_t kind, const char* name) {
  int32_t callable = -1;
  if (name == nullptr || Code_Function_Find(name, &callable) == 0) return 0;
  // Checked here as well because GR_Transition_Define drops a bad kind silently, and 1 would then
  // be returned for nothing stored.
  if (kind < 1 || kind > kTransitionMaxKind) return 0;
  GR_Transition_Define(kind, name, callable);
  return 1;
}

int32_t GR_Transition_Get_Callable(int32_t kind) {
  return (kind >= 0 && kind < g_TransitionTableSize) ? g_pTransitionCallables[kind] : -1;
}

int32_t GR_Transition_Table_Size() { return g_TransitionTableSize; }

int TransFunctionExists(int32_t kind) {
  if (kind >= 1 && kind <= kTransitionBuiltinKinds) return 1;
  DebugConsole->Output("TransFunctionExists()\n");
  return 0;
}

void GR_Transition_Free() {
  // The names go first, as they are reached through the array freed next.
  for (int32_t i = 0; i < g_TransitionTableSize; i++) MemoryManager::Free(g_ppTransitionNames[i]);
  MemoryManager::Free(g_ppTransitionNames);
  MemoryManager::Free(g_pTransitionCallables);
  g_ppTransitionNames = nullptr;
  g_pTransitionCallables = nullptr;
  g_TransitionTableSize = 0;
  g_TransitionSteps = kDefaultSteps;
}
