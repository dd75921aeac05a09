// The debugger packet fuzz input: one packet from a debugger, header
// included, handed to the link as its server delivers it. A few data
// structures, a buffer and a global array exist so that the commands that
// read them have something to find. Shared by the fuzz target and the test
// that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Step/Run_Main.h"
#include "Files/Support/DS/DS_Grid.h"
#include "Files/Support/DS/DS_List.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Files/Code/Variable_Main.h"

inline void DebugPacketFuzz_Run(const uint8_t* data, size_t size) {
  Variable_InitGlobals();
  RValue item{};
  RValue_SetReal(&item, 7.0);
  CDS_List* const list = new CDS_List();
  for (int k = 0; k < 60; ++k) list->Add(&item);
  const int32_t listIndex = g_DS.lists.Store(list);
  const int32_t gridIndex = g_DS.grids.Store(new CDS_Grid(3, 4));
  CDS_Map* const map = new CDS_Map();
  map->Add(&item, &item);
  const int32_t mapIndex = g_DS.maps.Store(map);
  Buffer_Create(3000, 1, 1);
  RValue array{};
  RValue_SetIndexed(&array, &item, 24 * ARRAY_INDEX_ROW_SIZE + 2);
  Variable_SetGlobal(100000, ARRAY_INDEX_NO_INDEX, &array);
  RValue_Free(&array);

  IBuffer* const packet = new Buffer_Standard(131072, 1, 1);
  ProcessDebugPacket(nullptr, packet, data, int32_t(size > 1 << 20 ? 1 << 20 : size));
  while (Debug_ServeBatch()) {
  }
  delete packet;

  delete g_DS.lists.Detach(listIndex);
  delete g_DS.grids.Detach(gridIndex);
  delete g_DS.maps.Detach(mapIndex);
  Buffer_DeleteAll();
  Variable_Free();
  g_RunState.debuggerPaused = 0;
  g_Game.newRoom = -1;
}
