#include "Files/Code/Code_LineTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Code/VM_Bytecode.h"
#include "Memory/MemoryManager.h"

namespace {
char g_LineText[255];

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

const VMDebugEntry* VM_FindDebugEntry(const VMBuffer* table, int32_t position) {
  if (table == nullptr || table->m_pData == nullptr) return nullptr;
  const int32_t count = table->m_size / int32_t(sizeof(VMDebugEntry));
  const VMDebugEntry* entries = reinterpret_cast<const VMDebugEntry*>(table->m_pData);
  const VMDebugEntry* found = nullptr;
  for (int32_t i = 0; i < count && entries[i].codePosition <= position; ++i) found = &entries[i];
  return found;
}

int32_t VM_GetSourceLine(const VMDebugEntry* entry, const char* text, char** name) {
  if (name != nullptr) *name = nullptr;
  if (entry == nullptr || text == nullptr) return -1;
  const int32_t length = int32_t(std::strlen(text));
  int32_t pos = entry->sourcePosition;
  if (pos >= length) pos = length - 1;
  if (pos < 0) return -1;

  int32_t lineFeeds = 0;
  while (pos > 0) {
    if (text[pos] == '\n') {
      if (std::strncmp(text + pos + 1, "#line ", 6) == 0) {
        // "#line NAME N": the lines after it count from N.
        const char* p = text + pos + 7;
        const char* nameStart = p;
        while (*p != '\0' && !IsBlank(*p) && *p != '\r' && *p != '\n') ++p;
        const size_t nameLength = size_t(p - nameStart);
        while (IsBlank(*p)) ++p;
        // A number beyond a line number's range stands at its end, and so
        // does the line counted from it.
        const long number = std::strtol(p, nullptr, 10);
        const int64_t directive = number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : number;
        const int64_t line = directive + lineFeeds - 1;
        if (name != nullptr) {
          *name = MemoryManager_StrNDup(nameStart, nameLength, __FILE__, __LINE__);
        }
        return int32_t(line < INT32_MIN ? INT32_MIN : line > INT32_MAX ? INT32_MAX : line);
      }
      ++lineFeeds;
    }
    // Back one UTF-8 character.
    --pos;
    while (pos > 0 && IsContinuation(text[pos])) --pos;
  }
  return lineFeeds + 1;
}

const char* VM_GetSourceLineText(const VMDebugEntry* entry, const char* text) {
  if (entry == nullptr || text == nullptr) return "<unknown source line>";
  // The source position counts characters here.
  int32_t characters = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsContinuation(*p)) ++characters;
  }
  int32_t pos = entry->sourcePosition;
  if (pos > characters - 1) pos = characters - 1;

  const char* p = text;
  const char* lineStart = text;
  for (int32_t i = 0; i < pos && *p != '\0'; ++i) {
    const bool lineFeed = *p == '\n';
    ++p;
    while (*p != '\0' && IsContinuation(*p)) ++p;
    if (lineFeed) lineStart = p;
  }
  size_t n = 0;
  for (const char* q = lineStart; *q != '\0' && *q != '\r' && *q != '\n';) {
    size_t charLength = 1;
    while (q[charLength] != '\0' && IsContinuation(q[charLength])) ++charLength;
    if (n + charLength > sizeof g_LineText - 1) break;
    std::memcpy(g_LineText + n, q, charLength);
    n += charLength;
    q += charLength;
  }
  g_LineText[n] = '\0';
  return g_LineText;
}
