/*
 * Saving turns a map into JSON, then into Base64, signs that text and writes signature and text as
 * one file. Loading goes the other way and checks the signature before anything is decoded or
 * parsed. Both sides sign the Base64 text, not the JSON, so the encoded bytes must be kept exactly
 * as written.
 */
#include "Files/Support/DS/DS_MapSecure.h"

#include <cstring>
#include <string>

#include "Files/Base/Base64.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Json.h"
#include "Files/Support/Support_Hash.h"
#include "Memory/MemoryManager.h"

namespace {

// The largest body a file of the runner can hold.
constexpr size_t kSecureMaxBody = 0x7FFFFF00;

// Writes exactly 40 characters and no terminator, so two digests can be set side by side.
void DS_HexDigest(const uint8_t digest[20], char* out) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 20; i++) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
}

}  // namespace

void DS_Map_SecureSignature(const char* deviceText, const char* body, size_t bodyLength, char out[81]) {
  const char* key = deviceText != nullptr ? deviceText : "";
  const size_t keyLength = std::strlen(key);
  // Two digests under the same key, told apart by a leading label byte.
  for (int half = 0; half < 2; half++) {
    // Without the label both halves would be the same digest, as key and body do not change.
    std::string message(1, char('1' + half));
    message.append(body, bodyLength);
    uint8_t digest[20];
    HMAC_SHA1(key, keyLength, message.data(), message.size(), digest);
    DS_HexDigest(digest, out + 40 * half);
  }
  out[kSecureSignatureSize] = '\0';
}

int DS_Map_CheckSignature(const char* deviceText, const uint8_t* file, size_t fileLength) {
  // A file of exactly 80 bytes passes this test and is checked as a signature over an empty body.
  if (file == nullptr || fileLength < kSecureSignatureSize) return 0;
  char expected[kSecureSignatureSize + 1];
  DS_Map_SecureSignature(deviceText, reinterpret_cast<const char*>(file) + kSecureSignatureSize,
                         fileLength - kSecureSignatureSize, expected);
  // Every byte is compared, so the time taken tells nothing of where they differ.
  uint8_t difference = 0;
  for (size_t i = 0; i < kSecureSignatureSize; i++) difference |= uint8_t(file[i] ^ uint8_t(expected[i]));
  return difference == 0 ? 1 : 0;
}

int DS_Map_SecureSave(int32_t index, const char* name, const char* deviceText) {
  char* text = nullptr;
  DS_Map_ToJSON(index, &text);
  const MemoryBlock<char[]> json(text);
  if (json == nullptr) return 0;
  const size_t jsonLength = std::strlen(json.get());
  // Each started group of 3 bytes takes 4 characters: 10 bytes of JSON give 16, and a file of 96.
  const size_t bodyLength = (jsonLength + 2) / 3 * 4;
  // Keeps body plus signature within an int, which the calls below take.
  if (bodyLength > kSecureMaxBody) return 0;
  const size_t fileLength = kSecureSignatureSize + bodyLength;
  const MemoryBlock<char[]> file(
      static_cast<char*>(MemoryManager::Alloc(uint32_t(fileLength + 1), __FILE__, __LINE__, MemoryFill::Uninitialised)));
  Base64_Encode(json.get(), int(jsonLength), file.get() + kSecureSignatureSize);
  char signature[kSecureSignatureSize + 1];
  DS_Map_SecureSignature(deviceText, file.get() + kSecureSignatureSize, bodyLength, signature);
  // The signature is built aside because its terminator would otherwise overwrite the first
  // character of the body.
  std::memcpy(file.get(), signature, kSecureSignatureSize);
  return LoadSave_SaveFile(name, file.get(), int(fileLength));
}

int32_t DS_Map_SecureLoadBytes(const uint8_t* file, size_t fileLength, const char* deviceText) {
  if (!DS_Map_CheckSignature(deviceText, file, fileLength)) return -1;
  const size_t bodyLength = fileLength - kSecureSignatureSize;
  // The decoder reads a terminated text.
  std::string body(reinterpret_cast<const char*>(file) + kSecureSignatureSize, bodyLength);
  // 16 characters decode to at most 12 bytes and get 16 here. The spare bytes are zero from the
  // allocation, so the JSON ends in a terminator.
  const int outputSize = int(bodyLength / 4 * 3 + 4);
  const MemoryBlock<char[]> json(
      static_cast<char*>(MemoryManager::Alloc(uint32_t(outputSize), __FILE__, __LINE__, MemoryFill::Zero)));
  Base64_Decode(body.c_str(), outputSize, json.get(), true);
  return DS_Map_FromJSON(json.get(), -1);
}

int32_t DS_Map_SecureLoad(const char* name, const char* deviceText) {
  int size = 0;
  const MemoryBlock<uint8_t[]> file(LoadSave_SaveLoadFile(name, &size));
  if (file == nullptr) return -1;
  return DS_Map_SecureLoadBytes(file.get(), size_t(size), deviceText);
}
