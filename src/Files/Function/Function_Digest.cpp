/*
 * Turns the one string argument of a builtin into base64 text, decoded text or a digest, and
 * digests whole files the same way. Each builtin passes through OnlyText, which sets the empty
 * string as the result first, so an early return needs no further work. The digest builtins are
 * wrappers that pick MD5 or SHA-1 by a flag; the helpers behind them differ in where the bytes
 * come from. Each helper makes a Digest, feeds it, finishes it once into a 41-byte buffer and
 * returns that text.
 */
#include "Files/Function/Function_Digest.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Base64.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/IO_Files.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/Support_Hash.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

// Bytes read from a local file at a time, on the stack. The size does not change the digest, since
// the context carries its state from piece to piece.
constexpr size_t kFilePiece = 2048;

// The text of the one string argument; null (the result stays the empty
// string) for any other call.
const char* OnlyText(RValue& result, int argc, const RValue* arg) {
  Code_ReturnString(result, "");
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_STRING) return nullptr;
  // A string value without a text block counts as the empty text, so it is still encoded or
  // digested.
  return arg[0].pString != nullptr ? arg[0].pString : "";
}

// The digests, fed piece by piece.
struct Digest {
  // Selects the one context in use; the other stays uninitialised, so the flag must not change
  // after construction.
  bool sha1;
  MD5Context md5;
  SHA1Context sha;

  explicit Digest(bool useSha1) : sha1(useSha1) {
    if (sha1) {
      SHA1_Reset(&sha);
    } else {
      MD5_Init(&md5);
    }
  }
  void Feed(const void* data, size_t length) {
    if (sha1) {
      SHA1_Input(&sha, data, length);
    } else {
      MD5_Update(&md5, data, length);
    }
  }
  // Lower-case hexadecimal: MD5 byte by byte, SHA-1 word by word; empty when
  // the SHA-1 context is corrupted.
  void Finish(char* hex) {
    hex[0] = '\0';
    if (sha1) {
      if (SHA1_Result(&sha) == 0) return;
      // Each word writes eight digits and a terminator that the next word overwrites; the last
      // terminator lands in hex[40], hence the 41-byte buffers.
      for (int i = 0; i < 5; i++) std::snprintf(hex + i * 8, 9, "%08x", unsigned(sha.state[i]));
      return;
    }
    uint8_t digest[16];
    MD5_Final(digest, &md5);
    for (int i = 0; i < 16; i++) std::snprintf(hex + i * 2, 3, "%02x", unsigned(digest[i]));
  }
};

void DigestUTF8(RValue& result, int argc, const RValue* arg, bool sha1) {
  const char* text = OnlyText(result, argc, arg);
  if (text == nullptr) return;
  Digest digest(sha1);
  digest.Feed(text, std::strlen(text));
  char hex[41];
  digest.Finish(hex);
  Code_ReturnString(result, hex);
}

// The text as UTF-16 little-endian units, two bytes a unit: a character
// beyond 16 bits is its pair of surrogates.
void DigestUnicode(RValue& result, int argc, const RValue* arg, bool sha1) {
  const char* text = OnlyText(result, argc, arg);
  if (text == nullptr) return;
  // A pair is never more units than its four UTF-8 bytes.
  auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(std::strlen(text)) * 2 + 1, __FILE__, __LINE__, MemoryFill::Uninitialised));
  // Counts units, not bytes, so the fed length is twice this.
  int32_t count = 0;
  while (*text != 0) {
    uint16_t units[2];
    const int32_t n = UTF8_GetUTF16(&text, units);
    for (int32_t k = 0; k < n; k++, count++) {
      bytes[count * 2] = uint8_t(units[k]);
      // Shifting fixes the byte order whatever the host's own order is.
      bytes[count * 2 + 1] = uint8_t(units[k] >> 8);
    }
  }
  Digest digest(sha1);
  digest.Feed(bytes, size_t(count) * 2);
  MemoryManager::Free(bytes);
  char hex[41];
  digest.Finish(hex);
  Code_ReturnString(result, hex);
}

// The file of that name in the local folder, else in the package; false when
// it is in neither.
bool DigestFile(const char* name, Digest* digest) {
  // A local file hides a packaged one of the same name, even when it then fails to open.
  if (LoadSave_SaveFileExists(name) != 0) {
    char path[kLoadSavePathSize];
    LoadSave_SavePath(name, path);
    FILE* file = OS_OpenFile(path, "rb");
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    uint8_t piece[kFilePiece];
    for (long done = 0; done < size;) {
      // A file of 5000 bytes is read as 2048, 2048 and 904.
      const size_t want = size_t(size - done) < kFilePiece ? size_t(size - done) : kFilePiece;
      const size_t got = std::fread(piece, 1, want, file);
      // Without this a read that yields nothing would leave done unchanged and the loop endless.
      if (got == 0) break;
      digest->Feed(piece, got);
      done += long(got);
    }
    std::fclose(file);
    return true;
  }
  if (LoadSave_BundleFileExists(name) == 0) return false;
  BufferedFile* file = BufferedFile::Open(name, "rb");
  if (file == nullptr) return false;
  digest->Feed(file->m_pData, file->m_Size);
  BufferedFile::Close(file);
  return true;
}

void DigestOfFile(RValue& result, int argc, const RValue* arg, bool sha1) {
  const char* name = OnlyText(result, argc, arg);
  if (name == nullptr) return;
  Digest digest(sha1);
  // A file not found keeps the empty result; an empty file that opens still gets a digest, that of
  // no bytes.
  if (!DigestFile(name, &digest)) return;
  char hex[41];
  digest.Finish(hex);
  Code_ReturnString(result, hex);
}

void F_Base64Encode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = OnlyText(Result, argc, arg);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  // Keeps the encoded text below the string limit: for a limit L divisible by 4, the longest text
  // accepted, L / 4 * 3 - 3 bytes, encodes to L - 4 characters. Longer texts give the empty
  // string.
  if (length > size_t(kStringMaxLength) / 4 * 3 - 3) return;
  // Groups of three are rounded up: 4 bytes make 2 groups, so 8 characters and the terminator.
  char* encoded = static_cast<char*>(MemoryManager::Alloc(uint32_t((length + 2) / 3 * 4 + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  Base64_Encode(text, int(length), encoded);
  Code_ReturnStringBlockOrNone(Result, encoded);
}

void F_Base64Decode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* text = OnlyText(Result, argc, arg);
  if (text == nullptr) return;
  // Eight characters hold at most 6 bytes and get 10; the zero fill terminates the decoded text.
  const size_t size = 3 * std::strlen(text) / 4 + 4;
  char* decoded = static_cast<char*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero));
  Base64_Decode(text, int(size), decoded, true);
  Code_ReturnStringBlockOrNone(Result, decoded);  // up to its first zero byte
}

void F_MD5StringUTF8(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { DigestUTF8(Result, argc, arg, false); }
void F_MD5StringUnicode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  DigestUnicode(Result, argc, arg, false);
}
void F_SHA1StringUTF8(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { DigestUTF8(Result, argc, arg, true); }
void F_SHA1StringUnicode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  DigestUnicode(Result, argc, arg, true);
}
void F_MD5File(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { DigestOfFile(Result, argc, arg, false); }
void F_SHA1File(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) { DigestOfFile(Result, argc, arg, true); }

const BuiltinRecord kDigestFunctions[] = {
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_utf8", F_MD5StringUTF8, 1},
    {"md5_string_unicode", F_MD5StringUnicode, 1},
    {"sha1_string_utf8", F_SHA1StringUTF8, 1},
    {"sha1_string_unicode", F_SHA1StringUnicode, 1},
    {"md5_file", F_MD5File, 1},
    {"sha1_file", F_SHA1File, 1},
};

}  // namespace

void Function_Digest_Register() { Code_Function_AddTable(kDigestFunctions); }
