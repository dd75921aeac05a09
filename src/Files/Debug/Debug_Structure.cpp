// The game-structure reply: the code units with their bytecode, the objects
// and their events, scripts, builtin names, variable names, the string table,
// room and instance creation code and timelines, so the debugger can map
// bytecode to source and name breakpoint locations. A code identifier is the
// address of a unit's bytecode; the link accepts such a number back only when
// it names an instruction of a known unit.
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Debug/Debug_File.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_Write.h"
#include "Files/Host/HostInterface.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Winsock/kvSocketM.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {

constexpr uint32_t kTagVersion = 0x5645525Fu;  // "VER_"
constexpr uint32_t kTagCode = 0x434F4445u;     // "CODE"
constexpr uint32_t kTagObjects = 0x4F424A5Fu;  // "OBJ_"
constexpr uint32_t kTagScripts = 0x53435254u;  // "SCRT"
constexpr uint32_t kTagNames = 0x46554E43u;    // "FUNC"
constexpr uint32_t kTagCreation = 0x43434F44u; // "CCOD"
constexpr uint32_t kTagTimelines = 0x544D4C4Eu;// "TMLN"
constexpr uint32_t kFormatVersion = 4;
constexpr int32_t kEventKinds = 11;
constexpr uint32_t kStructureCommand = 2;

uint64_t CodeId(const CCode* code) {
  return code != nullptr && code->m_pVMInstructions != nullptr
             ? uint64_t(reinterpret_cast<uintptr_t>(code->m_pVMInstructions->m_pData))
             : 0;
}
uint32_t CodeIndex(const CCode* code) { return code != nullptr ? uint32_t(code->m_index) : 0xFFFFFFFFu; }

// Counts written later: its place is patched once the section is done.
struct Count {
  IBuffer* b;
  int32_t at;
  uint32_t n = 0;
  explicit Count(IBuffer* buffer) : b(buffer), at(Debug_ReserveU32(buffer)) {}
  void Done() const { Debug_PatchU32(b, at, n); }
};

void WriteCodeUnits(IBuffer* b) {
  Debug_WriteU32(b, kTagCode);
  Count count(b);
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    Debug_WriteU32(b, CodeIndex(code));
    Debug_WriteString(b, code->m_pName);
    const VMBuffer* const bytecode = code->m_pVMInstructions;
    Debug_WriteBytes(b, bytecode != nullptr ? bytecode->m_pData : nullptr, bytecode != nullptr ? bytecode->m_size : 0);
    ++count.n;
  }
  count.Done();
}

void WriteObjects(IBuffer* b) {
  Debug_WriteU32(b, kTagObjects);
  Count count(b);
  for (int32_t i = 0; i < g_Objects.count; ++i) {
    const CObject* const object = Object_FindById(i);
    if (object == nullptr) continue;
    ++count.n;
    Debug_WriteU32(b, uint32_t(i));
    uint32_t flags = 0;
    if (object->m_flags & kObjectSolid) flags |= 1;
    if (object->m_flags & kObjectVisible) flags |= 2;
    if (object->m_flags & kObjectPersistent) flags |= 4;
    Debug_WriteU32(b, flags);
    Debug_WriteU32(b, uint32_t(object->m_spriteIndex));
    Debug_WriteU32(b, uint32_t(object->m_maskIndex));
    Debug_WriteU32(b, uint32_t(object->m_depth));
    Debug_WriteU32(b, uint32_t(object->m_parentIndex));
    Debug_WriteString(b, object->m_pName);
    for (int32_t kind = 0; kind < kEventKinds; ++kind) {
      Count events(b);
      for (int32_t subtype = 0; subtype < object->m_eventCount[kind]; ++subtype) {
        const CEvent* const event = object->m_ppEvents[kind] != nullptr ? object->m_ppEvents[kind][subtype] : nullptr;
        if (event == nullptr) continue;
        ++events.n;
        Debug_WriteU32(b, uint32_t(subtype));
        Debug_WriteU32(b, CodeIndex(event->m_pCode));
        Debug_WriteU64(b, CodeId(event->m_pCode));
        Debug_WriteString(b, event->m_pCode != nullptr ? event->m_pCode->m_pName : nullptr);
      }
      events.Done();
    }
  }
  count.Done();
}

void WriteScripts(IBuffer* b) {
  Debug_WriteU32(b, kTagScripts);
  Count count(b);
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    const CScript* const script = g_ScriptTable.ppItems != nullptr ? g_ScriptTable.ppItems[i] : nullptr;
    if (script == nullptr || script->m_codeIndex < 0) continue;
    ++count.n;
    Debug_WriteU32(b, uint32_t(script->m_codeIndex));
    Debug_WriteU64(b, CodeId(script->GetCode()));
    Debug_WriteString(b, script->m_pName);
  }
  count.Done();
}

void WriteNames(IBuffer* b) {
  Debug_WriteU32(b, kTagNames);
  Debug_WriteU32(b, uint32_t(g_Builtins.count));
  for (int32_t i = 0; i < g_Builtins.count; ++i) Debug_WriteString(b, g_Builtins.pFunctions[i].name);
  Debug_WriteU32(b, uint32_t(Builtin_Variable_Table.count));
  for (int32_t i = 0; i < Builtin_Variable_Table.count; ++i) Debug_WriteString(b, Builtin_Variable_Table.entries[i].name);
  const int32_t names = Code_Variable_Count();
  Debug_WriteU32(b, uint32_t(names));
  for (int32_t i = 0; i < names; ++i) {
    Debug_WriteU32(b, uint32_t(100000 + i));
    Debug_WriteString(b, Code_Variable_GetName(100000 + i));
  }
  Debug_WriteU64(b, uint64_t(reinterpret_cast<uintptr_t>(g_GameFile.pStringTable)));
  Debug_WriteU32(b, g_GameFile.stringCount);
  for (uint32_t i = 0; i < g_GameFile.stringCount; ++i) {
    const char* const text = GameFile_String(i);
    Debug_WriteString(b, text != nullptr && text[0] != '\0' ? text : nullptr);
  }
}

void WriteCreationCode(IBuffer* b) {
  Debug_WriteU32(b, kTagCreation);
  const int32_t rooms = Room_Count();
  Debug_WriteU32(b, uint32_t(rooms));
  for (int32_t i = 0; i < rooms; ++i) {
    const CRoom* const room = Room_Get(i);
    Debug_WriteString(b, room != nullptr ? room->m_pName : nullptr);
    const CCode* const code = room != nullptr ? room->m_pCode : nullptr;
    if (code != nullptr && code->m_pVMInstructions != nullptr) {
      Debug_WriteU32(b, CodeIndex(code));
      Debug_WriteU64(b, CodeId(code));
    } else {
      Debug_WriteU32(b, 0xFFFFFFFFu);
    }
    Count count(b);
    for (int32_t r = 0; room != nullptr && r < room->m_instanceRecordCount; ++r) {
      const RoomInstanceRecord& record = room->m_pInstanceRecords[r];
      const CCode* const creation = Code_GetByIndex(record.code);
      if (creation == nullptr || creation->m_pVMInstructions == nullptr) continue;
      ++count.n;
      Debug_WriteU32(b, CodeIndex(creation));
      Debug_WriteU64(b, CodeId(creation));
      Debug_WriteString(b, creation->m_index >= 0 ? Debug_InstanceName(uint32_t(creation->m_index)) : nullptr);
      Debug_WriteU32(b, uint32_t(record.id));
    }
    count.Done();
  }
}

void WriteTimelines(IBuffer* b) {
  Debug_WriteU32(b, kTagTimelines);
  const int32_t timelines = TimeLine_Count();
  Debug_WriteU32(b, uint32_t(timelines));
  for (int32_t i = 0; i < timelines; ++i) {
    const CTimeLine* const timeline = TimeLine_Get(i);
    Debug_WriteString(b, TimeLine_Name(i));
    const int32_t moments = timeline != nullptr ? timeline->GetMomentCount() : 0;
    Debug_WriteU32(b, uint32_t(moments));
    for (int32_t k = 0; k < moments; ++k) {
      const TimeLineMoment* const moment = timeline->GetMomentEntry(k);
      const CCode* const code = moment != nullptr && moment->pEvent != nullptr ? moment->pEvent->m_pCode : nullptr;
      Debug_WriteU32(b, uint32_t(timeline->GetMomentTime(k)));
      Debug_WriteU32(b, CodeIndex(code));
      Debug_WriteU64(b, CodeId(code));
    }
  }
}

// Calls visit with each unit the structure names (a unit may come more than
// once): the listed units, then the code of events, scripts, rooms, instance
// creation and timeline moments, which a game of code text compiles at load
// and lists nowhere else. Stops at the first visit that returns true.
template <class Visit>
bool VisitNamedCode(Visit visit) {
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext)
    if (visit(code)) return true;
  for (int32_t i = 0; i < g_Objects.count; ++i) {
    const CObject* const object = Object_FindById(i);
    for (int32_t kind = 0; object != nullptr && kind < kEventKinds; ++kind) {
      for (int32_t subtype = 0; object->m_ppEvents[kind] != nullptr && subtype < object->m_eventCount[kind]; ++subtype) {
        const CEvent* const event = object->m_ppEvents[kind][subtype];
        if (event != nullptr && visit(event->m_pCode)) return true;
      }
    }
  }
  for (int32_t i = 0; i < g_ScriptTable.count; ++i) {
    const CScript* const script = g_ScriptTable.ppItems != nullptr ? g_ScriptTable.ppItems[i] : nullptr;
    if (script != nullptr && script->m_codeIndex >= 0 && visit(script->GetCode())) return true;
  }
  for (int32_t i = 0; i < Room_Count(); ++i) {
    const CRoom* const room = Room_Get(i);
    if (room == nullptr) continue;
    if (visit(room->m_pCode)) return true;
    for (int32_t r = 0; r < room->m_instanceRecordCount; ++r)
      if (visit(Code_GetByIndex(room->m_pInstanceRecords[r].code))) return true;
  }
  for (int32_t i = 0; i < TimeLine_Count(); ++i) {
    const CTimeLine* const timeline = TimeLine_Get(i);
    for (int32_t k = 0; timeline != nullptr && k < timeline->GetMomentCount(); ++k) {
      const TimeLineMoment* const moment = timeline->GetMomentEntry(k);
      if (moment != nullptr && moment->pEvent != nullptr && visit(moment->pEvent->m_pCode)) return true;
    }
  }
  return false;
}

}  // namespace

void Debug_SendGameStructure(kvSocket* client, IBuffer* packet) {
  if (packet == nullptr) return;
  packet->Seek(0, 0);
  Debug_WriteU32(packet, kNetDebugMagic);
  Debug_WriteU32(packet, 0);
  Debug_WriteU32(packet, kStructureCommand);
  Debug_WriteU32(packet, kTagVersion);
  Debug_WriteU32(packet, kFormatVersion);
  Debug_WriteU32(packet, uint32_t(kOSWinPhone));
  WriteCodeUnits(packet);
  WriteObjects(packet);
  WriteScripts(packet);
  WriteNames(packet);
  WriteCreationCode(packet);
  WriteTimelines(packet);
  const int32_t length = packet->m_Cursor;
  Debug_PatchU32(packet, 4, uint32_t(length));
  DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", length);
  Debug_SendPacket(client, packet, length);
}

CCode* Debug_NamedCodeHolding(uint64_t location) {
  const CCode* found = nullptr;
  VisitNamedCode([&](const CCode* code) {
    if (code == nullptr || code->m_pVMInstructions == nullptr || code->m_pVMInstructions->m_size <= 0) return false;
    const uint64_t base = CodeId(code);
    if (base == 0 || location < base || location >= base + uint64_t(code->m_pVMInstructions->m_size)) return false;
    found = code;
    return true;
  });
  return const_cast<CCode*>(found);
}
