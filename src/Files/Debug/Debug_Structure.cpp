// The game-structure reply: the code units with their bytecode, the objects
// and their events, scripts, builtin names, variable names, the string table,
// room and instance creation code and timelines, so the debugger can map
// bytecode to source and name breakpoint locations. A code identifier is the
// address of a unit's bytecode; the link accepts such a number back only when
// it names an instruction of a listed unit. Every unit of the game is listed
// with its index, code text too once it compiled (Code_Main.h).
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

// Each tag holds its letters with the first one in the highest byte. The number is written in the
// machine's own byte order, so on a little-endian machine the bytes lie in the packet the other
// way round, "_REV" for this one.
constexpr uint32_t kTagVersion = 0x5645525Fu;  // "VER_"
constexpr uint32_t kTagCode = 0x434F4445u;     // "CODE"
constexpr uint32_t kTagObjects = 0x4F424A5Fu;  // "OBJ_"
constexpr uint32_t kTagScripts = 0x53435254u;  // "SCRT"
constexpr uint32_t kTagNames = 0x46554E43u;    // "FUNC"
constexpr uint32_t kTagCreation = 0x43434F44u; // "CCOD"
constexpr uint32_t kTagTimelines = 0x544D4C4Eu;// "TMLN"
constexpr uint32_t kFormatVersion = 4;
// Bounds the per-kind event tables of an object. WriteObjects sends one counted list for each kind
// without its number, so the debugger tells the kinds apart by position alone.
constexpr int32_t kEventKinds = 11;
constexpr uint32_t kStructureCommand = 2;

// Gives 0 for a missing unit or one without bytecode. The cast through uintptr_t widens a 32-bit
// pointer without sign extension.
uint64_t CodeId(const CCode* code) {
  return code != nullptr && code->m_pVMInstructions != nullptr
             ? uint64_t(reinterpret_cast<uintptr_t>(code->m_pVMInstructions->m_pData))
             : 0;
}
// A unit whose m_index is -1 yields the same all-ones number as no unit at all.
uint32_t CodeIndex(const CCode* code) { return code != nullptr ? uint32_t(code->m_index) : 0xFFFFFFFFu; }
// A unit that a room or a placed instance runs as its creation code: listed,
// with its bytecode.
bool HasCreationCode(const CCode* code) {
  return code != nullptr && code->m_index >= 0 && code->m_pVMInstructions != nullptr;
}
// A script's code index: its entry's with bytecode and native code, its
// unit's once compiled from text; -1 without one.
int32_t ScriptCodeIndex(const CScript* script) {
  if (script->m_codeIndex >= 0) return script->m_codeIndex;
  return script->GetCode() != nullptr ? script->GetCode()->m_index : -1;
}

// Counts written later: its place is patched once the section is done.
struct Count {
  IBuffer* b;
  int32_t at;
  // Raised by hand for each item really written, so skipped entries don't count.
  uint32_t n = 0;
  // Reserves the four bytes at once, so a Count has to be constructed exactly where its number
  // belongs, before the first item is written.
  explicit Count(IBuffer* buffer) : b(buffer), at(Debug_ReserveU32(buffer)) {}
  // Patches in place without moving the cursor. Until this is called the field reads 0, which
  // would hide the items behind it.
  void Done() const { Debug_PatchU32(b, at, n); }
};

void WriteCodeUnits(IBuffer* b) {
  Debug_WriteU32(b, kTagCode);
  Count count(b);
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    Debug_WriteU32(b, CodeIndex(code));
    Debug_WriteString(b, code->m_pName);
    const VMBuffer* const bytecode = code->m_pVMInstructions;
    // A unit without bytecode stays in the list with a length of 0, so its index and name still
    // reach the debugger.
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
    // Empty slots are skipped, which is why the object's index is sent with each record.
    if (object == nullptr) continue;
    ++count.n;
    Debug_WriteU32(b, uint32_t(i));
    // The runner's flag bits are translated to the reply's own: an object that is solid and
    // persistent but not visible sends 1 + 4 = 5.
    uint32_t flags = 0;
    if (object->m_flags & kObjectSolid) flags |= 1;
    if (object->m_flags & kObjectVisible) flags |= 2;
    if (object->m_flags & kObjectPersistent) flags |= 4;
    Debug_WriteU32(b, flags);
    // Signed fields keep their bits in the cast, so an index of -1 arrives as 0xFFFFFFFF.
    Debug_WriteU32(b, uint32_t(object->m_spriteIndex));
    Debug_WriteU32(b, uint32_t(object->m_maskIndex));
    Debug_WriteU32(b, uint32_t(object->m_depth));
    Debug_WriteU32(b, uint32_t(object->m_parentIndex));
    Debug_WriteString(b, object->m_pName);
    for (int32_t kind = 0; kind < kEventKinds; ++kind) {
      // The list is opened even for a kind without events; its 0 keeps the later kinds in their
      // places.
      Count events(b);
      for (int32_t subtype = 0; subtype < object->m_eventCount[kind]; ++subtype) {
        const CEvent* const event = object->m_ppEvents[kind] != nullptr ? object->m_ppEvents[kind][subtype] : nullptr;
        // Null slots are left out and the subtype is sent with each event. With slots 0 and 2 of
        // three filled, the count is 2 and the subtypes read 0 and 2.
        if (event == nullptr) continue;
        ++events.n;
        Debug_WriteU32(b, uint32_t(subtype));
        // An event without a code unit is still listed, with index 0xFFFFFFFF, identifier 0 and
        // the name "<null>".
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
    if (script == nullptr || ScriptCodeIndex(script) < 0) continue;
    ++count.n;
    Debug_WriteU32(b, uint32_t(ScriptCodeIndex(script)));
    // The identifier is 0 when the index came from m_codeIndex and the script has no unit with
    // bytecode.
    Debug_WriteU64(b, CodeId(script->GetCode()));
    Debug_WriteString(b, script->m_pName);
  }
  count.Done();
}

// Sends the builtin functions, the builtin variables, the named variables and the string table, in
// that order under one tag. The two builtin lists carry no numbers, so an entry's position is its
// index and none may be skipped.
void WriteNames(IBuffer* b) {
  Debug_WriteU32(b, kTagNames);
  Debug_WriteU32(b, uint32_t(g_Builtins.count));
  for (int32_t i = 0; i < g_Builtins.count; ++i) Debug_WriteString(b, g_Builtins.pFunctions[i].name);
  Debug_WriteU32(b, uint32_t(Builtin_Variable_Table.count));
  for (int32_t i = 0; i < Builtin_Variable_Table.count; ++i) Debug_WriteString(b, Builtin_Variable_Table.entries[i].name);
  const int32_t names = Code_Variable_Count();
  Debug_WriteU32(b, uint32_t(names));
  for (int32_t i = 0; i < names; ++i) {
    // Variable identifiers start at 100000, so the fourth name is sent as 100003. The lookup below
    // takes the same offset number.
    Debug_WriteU32(b, uint32_t(100000 + i));
    Debug_WriteString(b, Code_Variable_GetName(100000 + i));
  }
  Debug_WriteU64(b, uint64_t(reinterpret_cast<uintptr_t>(g_GameFile.pStringTable)));
  Debug_WriteU32(b, g_GameFile.stringCount);
  for (uint32_t i = 0; i < g_GameFile.stringCount; ++i) {
    const char* const text = GameFile_String(i);
    // An empty string goes out as "<null>" just like a missing one. Each index still gets an
    // entry, so positions match the string table.
    Debug_WriteString(b, text != nullptr && text[0] != '\0' ? text : nullptr);
  }
}

void WriteCreationCode(IBuffer* b) {
  Debug_WriteU32(b, kTagCreation);
  const int32_t rooms = Room_Count();
  Debug_WriteU32(b, uint32_t(rooms));
  // A missing room still gets a record, with a null name, no code and no instances, because the
  // record's position is the room's index.
  for (int32_t i = 0; i < rooms; ++i) {
    const CRoom* const room = Room_Get(i);
    Debug_WriteString(b, room != nullptr ? room->m_pName : nullptr);
    const CCode* const code = room != nullptr ? room->m_pCode : nullptr;
    if (HasCreationCode(code)) {
      Debug_WriteU32(b, CodeIndex(code));
      Debug_WriteU64(b, CodeId(code));
    } else {
      // No identifier follows the all-ones index here, unlike in the event records, so the reader
      // must test the index before it reads eight more bytes.
      Debug_WriteU32(b, 0xFFFFFFFFu);
    }
    Count count(b);
    // The room test stands in the loop condition so that a missing room falls through to a count
    // of 0.
    for (int32_t r = 0; room != nullptr && r < room->m_instanceRecordCount; ++r) {
      const RoomInstanceRecord& record = room->m_pInstanceRecords[r];
      const CCode* const creation = Code_GetByIndex(record.code);
      // Instances without usable creation code are dropped from the list, so the instance id below
      // is what ties an entry to its placement.
      if (!HasCreationCode(creation)) continue;
      ++count.n;
      Debug_WriteU32(b, CodeIndex(creation));
      Debug_WriteU64(b, CodeId(creation));
      // The debug-information file names the code entries' instances.
      Debug_WriteString(b, creation->m_madeFromText == 0 ? Debug_InstanceName(uint32_t(creation->m_index)) : nullptr);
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
      // A moment without an event or code keeps its entry, with index 0xFFFFFFFF and identifier 0,
      // since the number of moments has already been written.
      const CCode* const code = moment != nullptr && moment->pEvent != nullptr ? moment->pEvent->m_pCode : nullptr;
      Debug_WriteU32(b, uint32_t(timeline->GetMomentTime(k)));
      Debug_WriteU32(b, CodeIndex(code));
      Debug_WriteU64(b, CodeId(code));
    }
  }
}

}  // namespace

// Builds the reply from the start of the given packet and sends it. The section order is part of
// the format; a new field or section changes what the debugger has to read.
void Debug_SendGameStructure(kvSocket* client, IBuffer* packet) {
  if (packet == nullptr) return;
  packet->Seek(0, 0);
  Debug_WriteU32(packet, kNetDebugMagic);
  // Holds the place of the packet length at offset 4, right behind the four bytes of the magic
  // number. The length is known only after the last section.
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
  // The cursor counts from the packet's start, so the length includes the header.
  const int32_t length = packet->m_Cursor;
  Debug_PatchU32(packet, 4, uint32_t(length));
  DebugConsole->Output("Debug_SendGameStructure: packet size %d\n", length);
  Debug_SendPacket(client, packet, length);
}

// Searches the listed units for the one whose bytecode contains the address. The location is only
// compared, never followed. The end is exclusive: with a base of 0x1000 and a size of 0x20, 0x101F
// is found and 0x1020 is not. Returns null when no unit holds it.
CCode* Debug_NamedCodeHolding(uint64_t location) {
  for (CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    if (code->m_pVMInstructions == nullptr || code->m_pVMInstructions->m_size <= 0) continue;
    const uint64_t base = CodeId(code);
    if (base != 0 && location >= base && location < base + uint64_t(code->m_pVMInstructions->m_size)) return code;
  }
  return nullptr;
}
