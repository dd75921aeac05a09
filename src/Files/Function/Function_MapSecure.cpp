/*
 * Saves and loads ds_maps through DS_MapSecure, fetching the host's device text anew for each call
 * and freeing it afterwards.
 */
#include "Files/Function/Function_MapSecure.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Support/DS/DS_MapSecure.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

void F_DsMapSecureSave(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 1);
  // Leaves before the device text is fetched, so there is nothing to free on this path.
  if (name == nullptr) return;
  char* device = Host_GetDeviceString();
  DS_Map_SecureSave(DS_ReadIndex(&arg[0]), name, device);
  MemoryManager::Free(device);
}

void F_DsMapSecureLoad(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  // Stays as the answer when there is no file name; otherwise the load's own result replaces it.
  Code_ReturnReal(Result, -1);
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr) return;
  char* device = Host_GetDeviceString();
  Code_ReturnReal(Result, DS_Map_SecureLoad(name, device));
  // The device text must live until the load has returned.
  MemoryManager::Free(device);
}

static const BuiltinRecord g_MapSecureFunctions[] = {
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
};
void Function_MapSecure_Register() { Code_Function_AddTable(g_MapSecureFunctions); }
