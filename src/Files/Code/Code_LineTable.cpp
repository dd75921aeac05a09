#include "Files/Code/Code_LineTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace {
char g_LineText[255];

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a source position stands: the start of its line, the line feeds
// before it and the last "#line" directive before it (the line feed that
// precedes it), walked by characters up to the byte position (the position
// lies beyond the text's end: its last byte).
struct SourcePlace {
  const char* lineStart;
  const char* directive;  // null without one
  int32_t lineFeeds;      // since the directive, when there is one
};

bool FindPlace(const char* text, int32_t position, SourcePlace* place) {
  const int32_t length = int32_t(std::strlen(text));
  if (position >= length) position = length - 1;
  if (position < 0) return false;
  *place = SourcePlace{text, nullptr, 0};
  for (const char* p = text; p < text + position;) {
    const char* const at = p;
    if (UTF8_GetChar(&p) != '\n') continue;
    place->lineStart = p;
    if (std::strncmp(p, "#line ", 6) == 0) {
      place->directive = at;
      place->lineFeeds = 0;
    } else {
      ++place->lineFeeds;
    }
  }
  return true;
}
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
  SourcePlace place;
  if (!FindPlace(text, entry->sourcePosition, &place)) return -1;
  if (place.directive == nullptr) return place.lineFeeds + 1;
  // "#line NAME N": the lines after it count from N.
  const char* p = place.directive + 7;
  const char* nameStart = p;
  while (*p != '\0' && !IsBlank(*p) && *p != '\r' && *p != '\n') ++p;
  const size_t nameLength = size_t(p - nameStart);
  while (IsBlank(*p)) ++p;
  // A number beyond a line number's range stands at its end, and so does the
  // line counted from it.
  const long number = std::strtol(p, nullptr, 10);
  const int64_t directive = number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : number;
  const int64_t line = directive + place.lineFeeds - 1;
  if (name != nullptr) *name = MemoryManager_StrNDup(nameStart, nameLength, __FILE__, __LINE__);
  return int32_t(line < INT32_MIN ? INT32_MIN : line > INT32_MAX ? INT32_MAX : line);
}

const char* VM_GetSourceLineText(const VMDebugEntry* entry, const char* text) {
  if (entry == nullptr || text == nullptr) return "<unknown source line>";
  SourcePlace place;
  size_t n = 0;
  if (FindPlace(text, entry->sourcePosition, &place)) {
    // Whole characters only, up to the line's end.
    for (const char* q = place.lineStart; *q != '\0' && *q != '\r' && *q != '\n';) {
      const char* const from = q;
      UTF8_GetChar(&q);
      const size_t charLength = size_t(q - from);
      if (n + charLength > sizeof g_LineText - 1) break;
      std::memcpy(g_LineText + n, from, charLength);
      n += charLength;
    }
  }
  g_LineText[n] = '\0';
  return g_LineText;
}
