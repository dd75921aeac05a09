// INI documents: the start-up options (options.ini), the input options and the
// INI builtins read and write them through IniFile. The whole text is parsed
// into sections of key/value pairs held as memory-manager strings; changes mark
// the document dirty, and Flush rebuilds the text and writes it to the local
// folder.
//
// Both lists are singly linked with every new entry at the head, so they hold
// sections (and keys within a section) in the reverse order of the text, and a
// flushed file lists them in that reversed order. Lookups take the first match
// in the list, which is the last one in the text.
#pragma once

#include <cstdint>

struct IniKey {
  IniKey* pNext;
  char* pName;   // memory-manager string
  char* pValue;  // memory-manager string
};

struct IniSection {
  IniSection* pNext;
  char* pName;   // memory-manager string
  IniKey* pKeys;

  ~IniSection();  // frees the name and every key
};

class IniFile {
 public:
  // Copies the name. With log set the text is loaded now (local folder first,
  // then the package) and announced on the console by name and size (the
  // contents are not logged: options files hold keys). Then parses.
  IniFile(const char* name, bool log);
  // An empty document with no path (used before OpenFromString).
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Sets every field to zero without freeing anything (the empty document).
  void Reset();
  // Parses a copy of the text.
  void OpenFromString(const char* text);
  // 1 when a text was parsed, 0 when there was none (the file is missing).
  int Parse();

  IniSection* FindSection(const char* section) const;
  IniKey* FindKey(const char* section, const char* key) const;
  // The document's own string (not a copy), or the default.
  const char* ReadString(const char* section, const char* key, const char* def) const;
  // The value through atoi, or the default.
  int ReadInt(const char* section, const char* key, int def) const;
  // 1, or 0 for a null section or key. Section "SYSTEM_COMMAND" is not
  // stored: key "INI_FILE_FLUSH" with value "NOW" flushes the document.
  int WriteString(const char* section, const char* key, const char* value);
  int DeleteKey(const char* section, const char* key);
  int DeleteSection(const char* section);
  // The length of the text Flush builds.
  int TextLength() const;
  // The document as text (a new memory-manager string the caller frees):
  // "[name]\r\n" per section, then "key=\"value\"\r\n" per key. A dirty
  // document with a path is also saved to the local folder; a failed save is
  // reported on the console and leaves the document dirty.
  char* Flush();

  const char* Path() const { return m_pPath; }
  IniSection* Sections() const { return m_pSections; }
  bool IsDirty() const { return m_dirty != 0; }

 private:
  bool AtBlank() const;
  void SkipBlanks();
  IniSection* ReadSection();
  IniKey* ReadKey();
  void LoadText();
  void FreeText();

  char* m_pPath;        // memory-manager copy of the name, null from a string
  int32_t m_textLength;
  IniSection* m_pSections;
  int32_t m_position;
  char* m_pText;        // the text being parsed, null outside Parse
  int32_t m_line;
  uint8_t m_dirty;
};
