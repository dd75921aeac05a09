/*
 * Turns INI text into linked lists of sections and keys, answers lookups and edits on those lists,
 * and builds the text again. Parse drives the reading: it takes the loaded text, lets ReadSection
 * and ReadKey advance the shared m_position, and links what they return. The text itself lives
 * only until Parse ends, as each name and value is copied out of it. Edits touch the lists and set
 * m_dirty, and nothing reaches the disk until Flush runs.
 */
#include "Files/Base/IniFile.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

// A memory-manager copy of length bytes, NUL-terminated.
char* IniFile_CopyRange(const char* text, int32_t length) {
  return MemoryManager_StrNDup(text, size_t(length), __FILE__, __LINE__);
}

char* IniFile_CopyText(const char* text) {
  // A null text has length 0 here, so strlen never sees it.
  return IniFile_CopyRange(text, text != nullptr ? int32_t(std::strlen(text)) : 0);
}

// Blanks, line ends and the two comment starters.
bool IniFile_IsBlank(char c) {
  // Comment starters count as blank so that SkipBlanks stops on them and can then skip the whole
  // comment.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';';
}

// IniKey has no destructor, so its two strings must be freed before the node is deleted.
void IniKey_Free(IniKey* key) {
  MemoryManager::Free(key->pName);
  MemoryManager::Free(key->pValue);
  delete key;
}

}  // namespace

IniSection::~IniSection() {
  MemoryManager::Free(pName);
  IniKey* key = pKeys;
  while (key != nullptr) {
    // The link is read first because the key is gone after the free.
    IniKey* next = key->pNext;
    IniKey_Free(key);
    key = next;
  }
}

IniFile::IniFile() { Reset(); }

IniFile::IniFile(const char* name, bool log) {
  // Must come first: LoadText begins by freeing m_pText, which holds no valid pointer until it is
  // reset.
  Reset();
  m_pPath = MemoryManager_StrDup(name, __FILE__, __LINE__);
  // Loading here, ahead of Parse, makes the size available for the message; Parse sets
  // m_textLength back to 0 when it ends. Without log, Parse loads the text itself.
  if (log) {
    LoadText();
    char shown[kLoadSavePathSize];
    DebugConsole->Output("%s file contents: %d bytes\n", LoadSave_ShownPath(name, shown), m_textLength);
  }
  Parse();
}

IniFile::~IniFile() {
  IniSection* section = m_pSections;
  while (section != nullptr) {
    IniSection* next = section->pNext;
    delete section;
    section = next;
  }
  MemoryManager::Free(m_pPath);
  FreeText();
}

void IniFile::Reset() {
  m_pPath = nullptr;
  m_textLength = 0;
  m_pSections = nullptr;
  m_position = 0;
  m_pText = nullptr;
  m_line = 0;
  m_dirty = 0;
}

void IniFile::FreeText() {
  MemoryManager::Free(m_pText);
  m_pText = nullptr;
  m_textLength = 0;
}

// The loaded block carries no terminating NUL, so the readers must check a position against
// m_textLength before they look at a character.
void IniFile::LoadText() {
  FreeText();
  if (m_pPath == nullptr) return;
  int size = 0;
  uint8_t* data = LoadSave_SaveFileExists(m_pPath) ? LoadSave_SaveLoadFile(m_pPath, &size)
                                                   : LoadSave_BundleLoadFile(m_pPath, &size);
  if (data == nullptr) return;
  m_pText = reinterpret_cast<char*>(data);
  m_textLength = size > 0 ? size : 0;
}

// Sections already in the document stay, and the new ones go in front of them, so they win lookups
// of the same name.
void IniFile::OpenFromString(const char* text) {
  FreeText();
  m_pText = IniFile_CopyText(text);
  m_textLength = int32_t(std::strlen(m_pText));
  Parse();
}

bool IniFile::AtBlank() const {
  return m_position < m_textLength && IniFile_IsBlank(m_pText[m_position]);
}

void IniFile::SkipBlanks() {
  while (AtBlank()) {
    const char c = m_pText[m_position];
    if (c == '#' || c == ';') {
      // A comment runs to the end of its line; the position moves past the
      // carriage return or line feed that ends it.
      while (m_position < m_textLength && m_pText[m_position] != '\r' && m_pText[m_position] != '\n') m_position++;
      // The count only has to change when a line is left, as ReadKey compares it for equality. A
      // comment ended by "\r\n" adds two: one here and one for the line feed.
      m_line++;
      if (m_position < m_textLength) m_position++;
      continue;
    }
    if (c == '\n') m_line++;
    m_position++;
  }
}

// Skips whatever stands before the next '[' and returns the name up to ']' uncut, so "[ a ]" is
// named " a ". Null means that no complete header is left.
IniSection* IniFile::ReadSection() {
  SkipBlanks();
  while (m_position < m_textLength && m_pText[m_position] != '[') m_position++;
  if (m_position >= m_textLength) return nullptr;
  const int32_t start = m_position + 1;
  int32_t end = start;
  while (end < m_textLength && m_pText[end] != ']') end++;
  if (end >= m_textLength) {
    // Moving to the end also stops the loop in Parse.
    m_position = m_textLength;
    return nullptr;
  }
  IniSection* section = new IniSection{nullptr, IniFile_CopyRange(m_pText + start, end - start), nullptr};
  m_position = end + 1;
  return section;
}

// Null has three meanings that Parse tells apart by m_position: a section header is next, the text
// has ended, or a key without a value was dropped and reading goes on behind it.
IniKey* IniFile::ReadKey() {
  SkipBlanks();
  if (m_position >= m_textLength || m_pText[m_position] == '[') return nullptr;

  // The name runs to the next '='; blanks directly before it are cut.
  const int32_t nameStart = m_position;
  int32_t equals = nameStart;
  while (equals < m_textLength && m_pText[equals] != '=') equals++;
  if (equals >= m_textLength) {
    m_position = m_textLength;
    return nullptr;
  }
  // The cut also takes comment starters: "a #=1" gives the name "a". With "=5" nothing precedes
  // the sign and the name is empty.
  int32_t nameEnd = equals;
  while (nameEnd > nameStart && IniFile_IsBlank(m_pText[nameEnd - 1])) nameEnd--;

  // The value must start on the key's line.
  m_position = equals + 1;
  const int32_t line = m_line;
  SkipBlanks();
  // With "a=" followed by a line feed and "b=1", the position now stands on b, so a is dropped and
  // the next call reads b. A comment right after '=' drops the key too, but "a=" at the very end
  // of the text gives an empty value.
  if (m_line != line) return nullptr;

  int32_t valueStart = m_position;
  int32_t valueEnd;
  const char first = m_position < m_textLength ? m_pText[m_position] : '\0';
  if (first == '"' || first == '\'') {
    // A quoted value ends at the last same quote on its line (else at the
    // line's end), so that quotes inside it, which Flush writes unescaped,
    // come back as they were. The rest of the line is skipped.
    valueStart = ++m_position;
    // Stays -1 until a matching quote is seen. For a="say "hi"" it ends on the last quote, and the
    // value is say "hi".
    int32_t closing = -1;
    while (m_position < m_textLength && m_pText[m_position] != '\r' && m_pText[m_position] != '\n') {
      if (m_pText[m_position] == first) closing = m_position;
      m_position++;
    }
    valueEnd = closing >= 0 ? closing : m_position;
  } else {
    while (m_position < m_textLength) {
      const char c = m_pText[m_position];
      // An unquoted value stops at a comment starter, so a=1;2 gives "1"; quotes are needed to
      // keep such characters.
      if (c == '#' || c == ';' || c == '\r' || c == '\n') break;
      m_position++;
    }
    valueEnd = m_position;
  }
  while (valueEnd > valueStart && (m_pText[valueEnd - 1] == ' ' || m_pText[valueEnd - 1] == '\t')) valueEnd--;

  return new IniKey{nullptr, IniFile_CopyRange(m_pText + nameStart, nameEnd - nameStart),
                    IniFile_CopyRange(m_pText + valueStart, valueEnd - valueStart)};
}

int IniFile::Parse() {
  if (m_pText == nullptr) LoadText();
  if (m_pText == nullptr) return 0;

  m_position = 0;
  m_line = 0;
  // Steps over a UTF-8 byte order mark.
  if (m_textLength > 2 && uint8_t(m_pText[0]) == 0xEF && uint8_t(m_pText[1]) == 0xBB && uint8_t(m_pText[2]) == 0xBF) {
    m_position = 3;
  }
  IniSection* current = ReadSection();
  if (current != nullptr) {
    current->pNext = m_pSections;
    m_pSections = current;
  }
  // Each pass moves m_position forward or breaks off, so the loop ends. Without a first section it
  // is not entered, and Parse still returns 1.
  while (current != nullptr && m_position < m_textLength) {
    IniKey* key = ReadKey();
    if (key != nullptr) {
      key->pNext = current->pKeys;
      current->pKeys = key;
    } else if (m_position < m_textLength && m_pText[m_position] == '[') {
      IniSection* section = ReadSection();
      if (section == nullptr) break;  // '[' without ']': the parse ends here
      section->pNext = m_pSections;
      m_pSections = section;
      current = section;
    }
  }
  // The lists hold their own copies, so the text can go. A later Parse finds null and loads the
  // file again.
  FreeText();
  return 1;
}

IniSection* IniFile::FindSection(const char* section) const {
  if (section == nullptr) return nullptr;
  for (IniSection* s = m_pSections; s != nullptr; s = s->pNext) {
    if (std::strcmp(s->pName, section) == 0) return s;
  }
  return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const {
  // Only the first matching section is searched; keys in another section of the same name are not
  // found.
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  for (IniKey* k = s->pKeys; k != nullptr; k = k->pNext) {
    if (std::strcmp(k->pName, key) == 0) return k;
  }
  return nullptr;
}

// The returned pointer is valid only until that key is written or deleted, or the document is
// destroyed.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
  IniKey* k = FindKey(section, key);
  return k != nullptr ? k->pValue : def;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
  IniKey* k = FindKey(section, key);
  // The default covers a missing key only: "12px" reads as 12, and text without a leading number
  // as 0.
  return k != nullptr ? std::atoi(k->pValue) : def;
}

int IniFile::WriteString(const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr) return 0;
  // Set before the command check, so that a flush command finds the document dirty and saves it
  // even without another change.
  m_dirty = 1;
  if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value != nullptr && std::strcmp(value, "NOW") == 0) {
      MemoryManager::Free(Flush());
    }
    return 1;
  }
  IniSection* s = FindSection(section);
  if (s == nullptr) {
    s = new IniSection{m_pSections, IniFile_CopyText(section), nullptr};
    m_pSections = s;
  }
  IniKey* k = nullptr;
  for (IniKey* i = s->pKeys; i != nullptr; i = i->pNext) {
    if (std::strcmp(i->pName, key) == 0) {
      k = i;
      break;
    }
  }
  if (k == nullptr) {
    k = new IniKey{s->pKeys, IniFile_CopyText(key), nullptr};
    s->pKeys = k;
  }
  MemoryManager::Free(k->pValue);
  k->pValue = IniFile_CopyText(value);
  return 1;
}

int IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (s == nullptr || key == nullptr) return 0;
  // Walking the links instead of the nodes lets the head be removed like any other key. One match
  // goes per call: after "a=1" and "a=2" in the text, the first delete removes 2 and a then reads
  // 1.
  for (IniKey** link = &s->pKeys; *link != nullptr; link = &(*link)->pNext) {
    if (std::strcmp((*link)->pName, key) == 0) {
      IniKey* found = *link;
      *link = found->pNext;
      IniKey_Free(found);
      m_dirty = 1;
      return 1;
    }
  }
  return 0;
}

int IniFile::DeleteSection(const char* section) {
  if (section == nullptr) return 0;
  for (IniSection** link = &m_pSections; *link != nullptr; link = &(*link)->pNext) {
    if (std::strcmp((*link)->pName, section) == 0) {
      IniSection* found = *link;
      *link = found->pNext;
      delete found;
      m_dirty = 1;
      return 1;
    }
  }
  return 0;
}

int IniFile::TextLength() const {
  int length = 0;
  for (IniSection* s = m_pSections; s != nullptr; s = s->pNext) {
    // The 4 counts "[", "]" and the line end; the 5 below counts "=", two quotes and the line end.
    // Section s with a="1" gives 5 + 7 = 12.
    length += int(std::strlen(s->pName)) + 4;
    for (IniKey* k = s->pKeys; k != nullptr; k = k->pNext) {
      length += int(std::strlen(k->pName)) + int(std::strlen(k->pValue)) + 5;
    }
  }
  return length;
}

char* IniFile::Flush() {
  const int length = TextLength();
  // TextLength must match the pieces put below byte for byte, as put checks no bounds. The extra
  // byte holds the NUL, which is not saved.
  char* text = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  char* out = text;
  auto put = [&out](const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    out += n;
  };
  for (IniSection* s = m_pSections; s != nullptr; s = s->pNext) {
    put("[");
    put(s->pName);
    put("]\r\n");
    for (IniKey* k = s->pKeys; k != nullptr; k = k->pNext) {
      put(k->pName);
      put("=\"");
      put(k->pValue);
      put("\"\r\n");
    }
  }
  *out = '\0';

  if (m_dirty != 0 && m_pPath != nullptr) {
    // A failed save has been reported; the document stays dirty so that a
    // later flush tries again.
    if (LoadSave_SaveFile(m_pPath, text, length) == 1) m_dirty = 0;
  }
  return text;
}
