// Secure-saved maps: a file of the local folder holding an 80-character
// signature followed by the Base64 text of the map's JSON. The signature is
// two keyed digests (HMAC-SHA1) of the Base64 text under the device text the
// host gives, so a file edited anywhere, or saved on another device, does not
// load.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSecureSignatureSize = 80;

// The 80 lower-case hexadecimal characters of the body's signature, and a
// terminator, into out.
void DS_Map_SecureSignature(const char* deviceText, const char* body, size_t bodyLength, char out[81]);
// 1 when the first 80 bytes are the body's signature.
int DS_Map_CheckSignature(const char* deviceText, const uint8_t* file, size_t fileLength);

// Writes the map at index to the named file of the local folder; 1 when
// written, 0 when the index names no map or the file could not be written.
int DS_Map_SecureSave(int32_t index, const char* name, const char* deviceText);
// The index of a new map read from the named file of the local folder; -1
// when it is missing, its signature does not match or its text is no map.
int32_t DS_Map_SecureLoad(const char* name, const char* deviceText);
// The same on the bytes of such a file.
int32_t DS_Map_SecureLoadBytes(const uint8_t* file, size_t fileLength, const char* deviceText);
