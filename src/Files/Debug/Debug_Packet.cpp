// Packets from the debugger and the runner's replies. A request is outside
// input: every field is read with bounds (a missing number reads -3), every
// count is checked against the bytes left before it is used, and the opaque
// numbers the debugger sends back (code locations, arrays) are used only when
// they name an instruction of a known unit or an array the game holds.
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_Write.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking_Handshake.h"
#include "Files/Networking/Winsock/kvSocketM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Step/Run_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kHeaderSize = 16;
// Where a batch's reply holds its count of commands: after the magic, the
// size and the command.
constexpr int32_t kBatchCountAt = 12;
constexpr int32_t kBufferPage = 1024;
constexpr int32_t kArrayRowsMost = 10;
constexpr uint32_t kNothing = 0xFFFFFFFFu;
constexpr int32_t kRestartGame = -200;
// The push of a debugger string, whose operand is the string's index.
constexpr uint32_t kVMPushDebugStringWord = 0xC0070000u;

// The fields of a request, read in turn.
struct DebugRequest {
  const uint8_t* data;
  int32_t size;
  int32_t at;

  int32_t Left() const { return size - at; }
  uint32_t U32() {
    if (Left() < 4) {
      at = size;
      return uint32_t(-3);
    }
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
  int32_t S32() { return int32_t(U32()); }
  uint64_t U64() {
    if (Left() < 8) {
      at = size;
      return uint64_t(-3);
    }
    uint64_t v;
    std::memcpy(&v, data + at, 8);
    at += 8;
    return v;
  }
  double F64() {
    if (Left() < 8) {
      at = size;
      return -3.0;
    }
    double v;
    std::memcpy(&v, data + at, 8);
    at += 8;
    return v;
  }
  // A count of items of at least itemBytes each: 0 (and the request used up)
  // when the request cannot hold that many.
  int32_t Count(int32_t itemBytes) {
    const uint32_t n = U32();
    if (n == uint32_t(-3) || itemBytes <= 0 || n > uint32_t(Left() / itemBytes)) {
      at = size;
      return 0;
    }
    return int32_t(n);
  }
  // A length-prefixed run of bytes; null (and the request used up) when it
  // does not fit.
  const uint8_t* Bytes(int32_t* length) {
    const uint32_t n = U32();
    if (n == uint32_t(-3) || n > uint32_t(Left())) {
      at = size;
      *length = 0;
      return nullptr;
    }
    const uint8_t* const p = data + at;
    at += int32_t(n);
    *length = int32_t(n);
    return p;
  }
};

// The entries of one command: their count, written first, then the entries
// while they fit in the reply; an entry that does not fit is cut out again
// and the count patched to the entries before it.
class ReplyEntries {
 public:
  ReplyEntries(IBuffer* reply, int32_t count) : m_pReply(reply), m_CountAt(reply->m_Cursor) {
    Debug_WriteU32(reply, uint32_t(count));
  }
  // Starts an entry; false when the reply takes nothing more.
  bool Begin() {
    m_Mark = m_pReply->m_Cursor;
    return !Debug_ReplyClosed();
  }
  // Ends the entry begun last: false, and the entry cut out, when it did not
  // fit whole.
  bool End() {
    if (!Debug_ReplyBroken()) {
      ++m_Done;
      return true;
    }
    Debug_ReplyCut(m_pReply, m_Mark);
    Debug_PatchU32(m_pReply, m_CountAt, uint32_t(m_Done));
    return false;
  }
  // An entry known to need bytes more is not begun when they do not fit, so
  // that nothing of it is read (the count is patched as above).
  bool Room(int64_t bytes) { return Debug_ReplyRoom(m_pReply, bytes) || End(); }

 private:
  IBuffer* m_pReply;
  int32_t m_CountAt;
  int32_t m_Mark = 0;
  int32_t m_Done = 0;
};

// The code unit whose bytecode holds location as the start of an instruction
// word, or null.
CCode* UnitHoldingInstruction(uint64_t location) {
  CCode* const code = Debug_NamedCodeHolding(location);
  if (code == nullptr) return nullptr;
  const VMBuffer* const bytecode = code->m_pVMInstructions;
  const int32_t offset = int32_t(location - reinterpret_cast<uintptr_t>(bytecode->m_pData));
  for (int32_t at = 0; at < bytecode->m_size;) {
    if (at == offset) return code;
    if (at > offset) return nullptr;
    const uint32_t word = VM_Breakpoint_WordAt(bytecode->m_pData + at);
    at += 4 + (VM_HasOperand(VM_Opcode(word)) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
  }
  return nullptr;
}

int64_t MemoryInUse(const IBuffer* reply) {
  return int64_t(MemoryManager::BytesInUse()) - (reply != nullptr ? reply->m_Size : 0) - Debug_OwnMemory();
}

void CommandUpdate(IBuffer* reply, DebugRequest* request) {
  const uint32_t echo = request->U32();
  const int32_t flags = request->S32();
  Debug_WriteU32(reply, g_RunState.debuggerPaused != 0 ? 1 : 0);
  Debug_WriteU32(reply, echo);
  Debug_WriteS32(reply, Debug_TakeAverageFrameTime());
  Debug_WriteU32(reply, uint32_t(MemoryInUse(reply)));
  Debug_WriteU64(reply, 0);
  Debug_WriteOutput(reply);
  BufferWriteStream stream(reply);
  Profiler_WriteDebugData(&stream);
  if (flags != -3) {
    Profiler_Enable((flags & 1) != 0);
    g_Game.frameTiming.sleepEnabled = (flags & 2) != 0 ? 0 : 1;
  }
}

void CommandInstances(IBuffer* reply, DebugRequest* request) {
  const int32_t count = request->Count(4);
  ReplyEntries entries(reply, count);
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const int32_t id = request->S32();
    Debug_WriteU32(reply, uint32_t(id));
    CInstance* const inst = Instance_FindById(id);
    Debug_WriteU32(reply, inst != nullptr ? 1 : 0);
    if (inst != nullptr) Debug_WriteInstanceVariables(reply, inst);
    if (!entries.End()) break;
  }
}

// A name sent by the debugger as a NUL-terminated copy (a new block).
char* NameCopy(const uint8_t* bytes, int32_t length) {
  char* const text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, MemoryFill::Zero));
  if (bytes != nullptr && length > 0) std::memcpy(text, bytes, size_t(length));
  return text;
}

// The id of a variable name the game knows; -1 for any other (a name from the
// debugger never adds to the game's table).
int32_t KnownVariable(const char* name) {
  for (int32_t id = 0; id < Builtin_Variable_Table.count; ++id) {
    if (Builtin_Variable_Table.entries[id].name != nullptr && std::strcmp(Builtin_Variable_Table.entries[id].name, name) == 0) return id;
  }
  return Code_Variable_FindExisting(name);
}

// A word of the received code at a byte offset, when the whole word lies in
// the code on a word boundary.
uint8_t* CodeWord(uint8_t* code, int32_t length, int64_t at) {
  return at >= 0 && at % 4 == 0 && at + 4 <= length ? code + at : nullptr;
}

// One expression of command 9: its compiled code patched with the ids of its
// names and run as "watch"; false (the result untouched) when the code does
// not fit, names something unknown or fails the machine's check or its run.
bool EvaluateOne(DebugRequest* request, RValue* result) {
  int32_t length = 0;
  request->Bytes(&length);  // the expression's text
  const uint8_t* const sent = request->Bytes(&length);
  bool sound = sent != nullptr && length > 0 && length % 4 == 0;
  const int32_t codeLength = sound ? length : 0;
  uint8_t* const code = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(codeLength) + 4, __FILE__, __LINE__, MemoryFill::Zero));
  if (sound) std::memcpy(code, sent, size_t(codeLength));

  for (int kind = 0; kind < 2; ++kind) {  // variables, then functions
    const int32_t names = request->Count(8);
    for (int32_t n = 0; n < names; ++n) {
      int32_t nameLength = 0;
      const uint8_t* const nameBytes = request->Bytes(&nameLength);
      char* const name = NameCopy(nameBytes, nameLength);
      int32_t id = -1;
      if (kind == 0) id = KnownVariable(name);
      else if (Code_Function_Find(name, &id) == 0) id = -1;
      MemoryManager::Free(name);
      if (id < 0) sound = false;
      const int32_t offsets = request->Count(4);
      for (int32_t k = 0; k < offsets; ++k) {
        uint8_t* const word = CodeWord(code, codeLength, int64_t(request->U32()) + 4);
        if (word == nullptr || id < 0) {
          sound = false;
          continue;
        }
        uint32_t value;
        std::memcpy(&value, word, 4);
        value = kind == 0 ? (value & ~kVarRefIdMask) | (uint32_t(id) & kVarRefIdMask) : uint32_t(id);
        std::memcpy(word, &value, 4);
      }
    }
  }
  const int32_t stringCount = request->Count(4);
  char** const strings =
      static_cast<char**>(MemoryManager::Alloc(uint32_t(stringCount + 1) * sizeof(char*), __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t k = 0; k < stringCount; ++k) {
    int32_t textLength = 0;
    const uint8_t* const text = request->Bytes(&textLength);
    strings[k] = NameCopy(text, textLength);
  }
  const int32_t stringFixups = request->Count(4);
  for (int32_t k = 0; k < stringFixups; ++k) {
    uint8_t* const word = CodeWord(code, codeLength, int64_t(request->U32()) - 4);
    if (word == nullptr) {
      sound = false;
      continue;
    }
    const uint32_t push = kVMPushDebugStringWord;
    std::memcpy(word, &push, 4);
  }

  bool ran = false;
  if (sound) {
    const char* const* const savedStrings = g_VMDebugStrings.ppTexts;
    const int32_t savedCount = g_VMDebugStrings.count;
    g_VMDebugStrings.ppTexts = strings;
    g_VMDebugStrings.count = stringCount;
    int32_t at = 0;
    const char* why = nullptr;
    VMCodeEnd end = kVMEndHeld;
    // Code that would leave texts or values behind is not run; one that ends
    // with a text alone gets the conversion that makes the text its value.
    int32_t runLength = codeLength;
    if (VM_VerifyCode(code, codeLength, &at, &why, &end) != 0 && end != kVMEndHeld) {
      if (end == kVMEndText) {
        const uint32_t toValue = VM_MakeWord(eVM_CONV, eVMT_STRING, eVMT_VARIABLE, 0);
        std::memcpy(code + codeLength, &toValue, 4);
        runLength += 4;
      }
      const uint8_t savedCapture = g_ErrorState.errorCapture;
      const uint8_t savedError = g_ErrorState.codeError;
      g_ErrorState.errorCapture = 1;
      g_ErrorState.codeError = 0;
      // The instances of the code stopped, else the hidden instance.
      const VMContext* const stopped = g_VMState.pCurrentContext;
      CInstance* const self = stopped != nullptr ? stopped->pSelf : Debug_EvaluationInstance(true);
      CInstance* const other = stopped != nullptr ? stopped->pOther : self;
      VMBuffer buffer(code, runLength, false);
      RValue value{};
      value.kind = VALUE_UNDEFINED;
      VM_Execute("watch", self, other, &buffer, &value, nullptr, nullptr);
      if (stopped == nullptr) Debug_SettleEvaluationInstance();
      ran = g_ErrorState.codeError == 0;
      if (ran) *result = value;
      else RValue_Free(&value);
      g_ErrorState.errorCapture = savedCapture;
      g_ErrorState.codeError = savedError;
      VM_ForgetVerified();
    }
    g_VMDebugStrings.ppTexts = savedStrings;
    g_VMDebugStrings.count = savedCount;
  }
  for (int32_t k = 0; k < stringCount; ++k) MemoryManager::Free(strings[k]);
  MemoryManager::Free(strings);
  MemoryManager::Free(code);
  return ran;
}

void CommandEvaluate(IBuffer* reply, DebugRequest* request) {
  const int32_t count = request->Count(4);
  ReplyEntries entries(reply, count);
  // Nothing is run once the reply takes no more.
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const uint32_t id = request->U32();
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    if (!EvaluateOne(request, &value)) RValue_SetString(&value, "Unable to evaluate");
    Debug_WriteU32(reply, id);
    Debug_WriteValue(&value, reply);
    RValue_Free(&value);
    if (!entries.End()) break;
  }
}

void CommandVMState(IBuffer* reply, DebugRequest* request) {
  const int32_t flags = request->S32();
  const bool paused = g_RunState.debuggerPaused != 0;
  Debug_WriteU32(reply, paused ? 1 : 0);
  if (paused) {
    Debug_WriteU32(reply, uint32_t(MemoryInUse(reply)));
    Debug_WriteU64(reply, 0);
    Debug_WriteVMState(reply, flags);
  } else {
    Debug_WriteGlobalState(reply, flags);
  }
}

// An array is read only when the game holds it where a reply shows it.
void CommandArrays(IBuffer* reply, DebugRequest* request) {
  const int32_t count = request->Count(12);
  ReplyEntries entries(reply, count);
  std::unordered_set<uintptr_t> shown;
  if (count > 0 && !Debug_ReplyClosed()) Debug_CollectShownArrays(&shown, Debug_EvaluationInstance(false));
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const uint64_t id = request->U64();
    int32_t first = request->S32();
    const RValueArray* const array =
        id != 0 && shown.count(uintptr_t(id)) != 0 ? reinterpret_cast<const RValueArray*>(uintptr_t(id)) : nullptr;
    const int32_t rows = array != nullptr ? array->rowCount : 0;
    int32_t sent = 0;
    if (first < 0) {
      first = 0;
      sent = rows <= kArrayRowsMost ? rows : 0;
    } else {
      sent = rows - first;
      if (sent > kArrayRowsMost) sent = kArrayRowsMost;
      if (sent < 0) sent = 0;
    }
    Debug_WriteU64(reply, id);
    Debug_WriteU32(reply, uint32_t(rows));
    Debug_WriteU32(reply, uint32_t(first));
    Debug_WriteU32(reply, uint32_t(sent));
    for (int32_t r = first; r < first + sent; ++r) {
      const RValueArrayRow& row = array->pRows[r];
      Debug_WriteU32(reply, uint32_t(row.length));
      for (int32_t c = 0; c < row.length; ++c) Debug_WriteValue(&row.pItems[c], reply);
    }
    if (!entries.End()) break;
  }
}

void CommandStructures(IBuffer* reply, DebugRequest* request) {
  const int32_t count = request->Count(12);
  ReplyEntries entries(reply, count);
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const uint32_t kind = request->U32();
    const int32_t index = request->S32();
    const int32_t start = request->S32();
    Debug_WriteU32(reply, kind);
    Debug_WriteU32(reply, uint32_t(index));
    Debug_WriteU32(reply, uint32_t(start < 0 ? 0 : start));
    switch (kind) {
      case 0: Debug_WriteListData(reply, index, start); break;
      case 1: Debug_WriteMapData(reply, index, start); break;
      case 2: Debug_WriteStackData(reply, index, start); break;
      case 3: Debug_WriteQueueData(reply, index, start); break;
      case 4: Debug_WritePriorityData(reply, index, start); break;
      case 5: Debug_WriteGridData(reply, index, start); break;
      default: break;
    }
    if (!entries.End()) break;
  }
}

void CommandBuffers(IBuffer* reply, DebugRequest* request, const IBuffer* own) {
  const int32_t count = request->Count(8);
  ReplyEntries entries(reply, count);
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const int32_t id = request->S32();
    const uint32_t page = request->U32();
    Debug_WriteU32(reply, uint32_t(id));
    IBuffer* const buffer = Buffer_Get(id);
    const int32_t size = buffer != nullptr ? buffer->m_Size : 0;
    int64_t offset = int64_t(page) * kBufferPage;
    if (offset >= size) offset = size > 0 ? int64_t((size - 1) / kBufferPage) * kBufferPage : 0;
    int64_t length = size - offset;
    if (length > kBufferPage) length = kBufferPage;
    if (length < 0) length = 0;
    if (buffer != nullptr && buffer != own && !entries.Room(24 + length)) break;
    if (buffer == nullptr || buffer == own) {
      Debug_WriteU32(reply, kNothing);
      if (!entries.End()) break;
      continue;
    }
    Debug_WriteU32(reply, uint32_t(size));
    Debug_WriteU32(reply, uint32_t(buffer->m_Type));
    Debug_WriteU32(reply, uint32_t(buffer->m_Alignment));
    Debug_WriteU32(reply, uint32_t(buffer->m_Cursor));
    Debug_WriteU32(reply, uint32_t(offset));
    Debug_WriteU32(reply, uint32_t(length));
    Debug_WriteRaw(reply, buffer->m_pData + offset, int32_t(length));
    if (!entries.End()) break;
  }
}

void CommandSetValue(IBuffer* reply, DebugRequest* request) {
  const uint32_t kind = request->U32();
  const int32_t index = request->S32();
  const int32_t position = request->S32();
  const int32_t second = request->S32();
  const uint32_t valueKind = request->U32();
  RValue value{};
  if (valueKind == 1) {
    int32_t length = 0;
    const uint8_t* const bytes = request->Bytes(&length);
    char* const text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, MemoryFill::Zero));
    if (bytes != nullptr && length > 0) std::memcpy(text, bytes, size_t(length));
    value.pString = text;
    value.kind = VALUE_STRING;
  } else {
    RValue_SetReal(&value, request->F64());
  }
  int stored = 0;
  switch (kind) {
    case 0: stored = Debug_SetListValue(index, position, &value); break;
    case 1: stored = Debug_SetMapValue(index, position, &value); break;
    case 2: stored = Debug_SetStackValue(index, position, &value); break;
    case 3: stored = Debug_SetQueueValue(index, position, &value); break;
    case 4: stored = Debug_SetPriorityValue(index, position, &value); break;
    case 5: stored = Debug_SetGridValue(index, position, second, &value); break;
    default: break;
  }
  RValue_Free(&value);
  Debug_WriteU32(reply, uint32_t(stored));
}

void CommandPixels(IBuffer* reply, DebugRequest* request) {
  const int32_t count = request->Count(8);
  ReplyEntries entries(reply, count);
  for (int32_t k = 0; k < count && entries.Begin(); ++k) {
    const int32_t id = request->S32();
    const uint32_t kind = request->U32();
    // Kind 0 names a surface, whose texture is read; any other a texture.
    int32_t surface = -1, textureId = id;
    CTexture* texture = nullptr;
    uint8_t* pixels = nullptr;
    if (GR_D3D_Ready()) {
      GR_D3D_Flush_Batch();
      if (kind == 0) {
        const Surface* const found = GR_Surface_Find(id);
        surface = found != nullptr ? id : -1;
        textureId = found != nullptr ? found->textureId : -1;
      }
      texture = textureId >= 0 ? GR_Texture_Get(textureId) : nullptr;
      // The pixels are read only when they fit in the reply.
      if (texture != nullptr && !entries.Room(20 + int64_t(texture->Width()) * texture->Height() * 4)) break;
      if (texture != nullptr) pixels = GR_D3D_Read_Texture_Pixels(texture, 0, 0, texture->Width(), texture->Height());
    }
    if (pixels == nullptr) {
      Debug_WriteS32(reply, -1);
      if (!entries.End()) break;
      continue;
    }
    const int32_t width = texture->Width(), height = texture->Height();
    const int32_t bytes = width * height * 4;
    Debug_WriteS32(reply, textureId);
    Debug_WriteS32(reply, surface);
    Debug_WriteU32(reply, uint32_t(width));
    Debug_WriteU32(reply, uint32_t(height));
    Debug_WriteU32(reply, uint32_t(bytes));
    Debug_WriteRaw(reply, pixels, bytes);
    MemoryManager::Free(pixels);
    if (!entries.End()) break;
  }
}

// The reply body of a command that answers; false for any other.
bool Debug_ReadCommand(int32_t command, IBuffer* reply, DebugRequest* request, const IBuffer* own) {
  switch (command) {
    case 1: CommandUpdate(reply, request); return true;
    case 7: CommandInstances(reply, request); return true;
    case 9: CommandEvaluate(reply, request); return true;
    case 10: CommandVMState(reply, request); return true;
    case 11: CommandArrays(reply, request); return true;
    case 12: CommandStructures(reply, request); return true;
    case 15: CommandBuffers(reply, request, own); return true;
    case 16: CommandSetValue(reply, request); return true;
    case 17: CommandPixels(reply, request); return true;
    default: DebugConsole->Output("Debug_ReadCommand: unknown command %d\n", command); return false;
  }
}

void CommandBreakpoints(DebugRequest* request) {
  const int32_t count = request->Count(12);
  for (int32_t k = 0; k < count; ++k) {
    const uint64_t location = request->U64();
    const uint32_t set = request->U32();
    if (UnitHoldingInstruction(location) == nullptr) continue;
    uint8_t* const address = reinterpret_cast<uint8_t*>(uintptr_t(location));
    if (set == 1) VM_Breakpoint_Add(address);
    else if (set == 0) VM_Breakpoint_Remove(address);
  }
}

void StartReply(IBuffer* reply, int32_t command) {
  reply->Seek(0, 0);
  Debug_BeginReply(reply);
  Debug_WriteU32(reply, kNetDebugMagic);
  Debug_WriteU32(reply, 0);
  Debug_WriteU32(reply, uint32_t(command));
}

void SendReply(kvSocket* client, IBuffer* reply) {
  Debug_EndReply();
  const int32_t length = reply->m_Cursor;
  Debug_PatchU32(reply, 4, uint32_t(length));
  Debug_SendPacket(client, reply, length);
}

// Answers one command into the reply after what it holds. A command that
// could not be answered whole is cut out again; false when the reply takes
// nothing more after it (the command was answered, or cut out: *answered).
bool AnswerCommand(int32_t command, IBuffer* reply, DebugRequest* request, const IBuffer* own, bool* answered) {
  const int32_t mark = reply->m_Cursor;
  Debug_ReadCommand(command, reply, request, own);
  *answered = !Debug_ReplyBroken();
  if (!*answered) Debug_ReplyCut(reply, mark);
  return !Debug_ReplyClosed();
}

// A batch under way: its request (a copy), the commands still to answer, and
// the reply built so far in the client's packet buffer. The debugger's other
// packets wait until it is answered, so nothing else writes in that buffer.
struct DebugBatch {
  kvSocket* pClient = nullptr;
  IBuffer* pPacket = nullptr;
  uint8_t* pData = nullptr;
  DebugRequest request{nullptr, 0, 0};
  int32_t* pCommands = nullptr;
  int32_t count = 0;
  int32_t next = 0;
};
DebugBatch* g_pBatch = nullptr;
// A slice of a batch ends once this many microseconds went on it (one command
// at least is answered in each).
constexpr int64_t kBatchSlice = 2000;

void StartBatch(kvSocket* client, IBuffer* packet, DebugRequest* request) {
  Debug_DropBatch();
  StartReply(packet, 18);
  DebugBatch* const batch = new DebugBatch();
  batch->pClient = client;
  batch->pPacket = packet;
  batch->count = request->Count(4);
  Debug_WriteU32(packet, uint32_t(batch->count));
  batch->pCommands =
      static_cast<int32_t*>(MemoryManager::Alloc(uint32_t(batch->count) * 4 + 4, __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t k = 0; k < batch->count; ++k) batch->pCommands[k] = request->S32();
  // The commands' fields, kept past the receive buffer they came in.
  const int32_t rest = request->Left();
  batch->pData = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(rest) + 1, __FILE__, __LINE__, MemoryFill::Zero));
  if (rest > 0) std::memcpy(batch->pData, request->data + request->at, size_t(rest));
  batch->request = DebugRequest{batch->pData, rest, 0};
  g_pBatch = batch;
}

void FreeBatch(DebugBatch* batch) {
  MemoryManager::Free(batch->pCommands);
  MemoryManager::Free(batch->pData);
  delete batch;
}

}  // namespace

bool Debug_BatchPending() { return g_pBatch != nullptr; }

void Debug_DropBatch() {
  if (g_pBatch == nullptr) return;
  FreeBatch(g_pBatch);
  g_pBatch = nullptr;
  Debug_EndReply();
}

bool Debug_ServeBatch() {
  DebugBatch* const batch = g_pBatch;
  if (batch == nullptr) return false;
  const int64_t start = Timing_Time();
  while (batch->next < batch->count) {
    const int32_t command = batch->pCommands[batch->next++];
    const int32_t mark = batch->pPacket->m_Cursor;
    Debug_WriteU32(batch->pPacket, uint32_t(command));
    bool answered = false;
    const bool more = AnswerCommand(command, batch->pPacket, &batch->request, batch->pPacket, &answered);
    if (!answered) Debug_ReplyCut(batch->pPacket, mark);
    if (!more) {
      // The batch ends with the reply's bound: its count says how many
      // commands were answered.
      Debug_PatchU32(batch->pPacket, kBatchCountAt, uint32_t(answered ? batch->next : batch->next - 1));
      break;
    }
    if (batch->next < batch->count && Timing_Time() - start >= kBatchSlice) return true;
  }
  // Done with before the send, which may drop the debugger.
  g_pBatch = nullptr;
  SendReply(batch->pClient, batch->pPacket);
  FreeBatch(batch);
  return false;
}

void ProcessDebugPacket(kvSocket* client, IBuffer* packet, const uint8_t* data, int32_t length) {
  if (data == nullptr || length < kHeaderSize || packet == nullptr) return;
  uint32_t header[4];
  std::memcpy(header, data, sizeof header);
  if (header[0] != kNetDebugMagic || header[1] != kNetDebugWord) return;
  // The packet's own size field bounds what is read of it.
  const int32_t size = header[2] >= uint32_t(kHeaderSize) && header[2] <= uint32_t(length) ? int32_t(header[2]) : length;
  DebugRequest request{data, size, kHeaderSize};
  const int32_t command = int32_t(header[3]);
  switch (command) {
    case 2: Debug_SendGameStructure(client, packet); return;
    case 3: Debug_Pause(); return;
    case 4: Debug_Resume(); return;
    case 6: Debug_Step(request.S32()); return;
    case 8: CommandBreakpoints(&request); return;
    case 13: g_Game.newRoom = kRestartGame; return;
    case 14:
      StartReply(packet, command);
      Debug_WriteU32(packet, kNothing);
      SendReply(client, packet);
      return;
    case 18:
      StartBatch(client, packet, &request);
      Debug_ServeBatch();
      return;
    case 1:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
    case 17: {
      StartReply(packet, command);
      // A command that does not fit whole is answered with no body.
      bool answered = false;
      AnswerCommand(command, packet, &request, packet, &answered);
      SendReply(client, packet);
      return;
    }
    default:
      DebugConsole->Output("ProcessDebugPacket called with unknown command %d\n", command);
      return;
  }
}
