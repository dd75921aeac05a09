#include "Files/Graphics/Graphics_Transition.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Function/Function_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDefaultSteps = 80;
constexpr int32_t kLastKind = 999999;
constexpr int32_t kGrowth = 1000;

int32_t s_Steps = kDefaultSteps;
// Two parallel arrays indexed by kind: the callable id and an owned name.
int32_t* s_pCallables = nullptr;
char** s_ppNames = nullptr;
int32_t s_Count = 0;

void Grow(int32_t count) {
  MemoryManager::ResizeArray(&s_pCallables, s_Count, count, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&s_ppNames, s_Count, count, __FILE__, __LINE__);
  for (int32_t i = s_Count; i < count; ++i) {
    s_pCallables[i] = -1;
    s_ppNames[i] = nullptr;
  }
  s_Count = count;
}

}  // namespace

void GR_Transition_Set_Steps(int32_t steps) { s_Steps = steps > 0 ? steps : 1; }
int32_t GR_Transition_Get_Steps() { return s_Steps; }

void GR_Transition_Define(int32_t kind, const char* name, int32_t callable) {
  if (kind < 1 || kind > kLastKind) return;
  if (kind >= s_Count) Grow(kind + kGrowth);
  s_pCallables[kind] = callable;
  MemoryManager::Free(s_ppNames[kind]);
  s_ppNames[kind] = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
}

int32_t GR_Transition_Define_By_Name(int32_t kind, const char* name) {
  int32_t callable = -1;
  if (Code_Function_Find(name, &callable) == 0) return 0;
  GR_Transition_Define(kind, name, callable);
  return 1;
}

int32_t TransFunctionExists(int32_t kind) {
  if (kind >= 1 && kind <= kTransitionBuiltinKinds) return 1;
  DebugConsole->Output("TransFunctionExists()\n");
  return 0;
}

int32_t GR_Transition_Table_Size() { return s_Count; }

int32_t GR_Transition_Callable(int32_t kind) { return kind >= 0 && kind < s_Count ? s_pCallables[kind] : -1; }

void GR_Transition_Free() {
  for (int32_t i = 0; i < s_Count; ++i) MemoryManager::Free(s_ppNames[i]);
  MemoryManager::Free(s_ppNames);
  MemoryManager::Free(s_pCallables);
  s_ppNames = nullptr;
  s_pCallables = nullptr;
  s_Count = 0;
  s_Steps = kDefaultSteps;
}
