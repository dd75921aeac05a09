// Checksums and digests: the CRC-32 that turns ds_map keys into hash keys,
// and incremental MD5 and SHA-1 for the hashing builtins, computed by
// libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the 256-entry table of the reflected CRC-32 (polynomial 0xEDB88320).
// The table is also filled before start-up, so hashing never sees an empty one.
void CRC32_InitTable();
// CRC-32 of the bytes up to the terminator: starts at 0xFFFFFFFF and is not
// inverted at the end (so it differs from zlib's crc32). Null hashes as "".
uint32_t CRC32_String(const char* text);
// The same over length bytes.
uint32_t CRC32_Buffer(const void* data, size_t length);

struct evp_md_ctx_st;  // libcrypto's digest context

// The library's digest context is made by MD5_Init and released by
// MD5_Final, or by the context's end when it was never finished.
struct MD5Context {
  evp_md_ctx_st* pDigest = nullptr;

  MD5Context() = default;
  MD5Context(const MD5Context&) = delete;
  MD5Context& operator=(const MD5Context&) = delete;
  ~MD5Context();
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* data, size_t length);
// Writes the 16-byte digest of everything added since MD5_Init (zeros when the
// library could not make its context) and releases the library's context.
void MD5_Final(uint8_t digest[16], MD5Context* context);

// The library's digest context is made by SHA1_Reset and released by the
// result, or by the context's end.
struct SHA1Context {
  uint32_t state[5] = {};  // the digest once computed, most significant byte of each word first
  uint32_t lengthLow = 0;  // message length in bits, low half
  uint32_t lengthHigh = 0; // and high half
  int32_t computed = 0;
  int32_t corrupted = 0;   // also when the library failed
  evp_md_ctx_st* pDigest = nullptr;

  SHA1Context() = default;
  SHA1Context(const SHA1Context&) = delete;
  SHA1Context& operator=(const SHA1Context&) = delete;
  ~SHA1Context();
};

void SHA1_Reset(SHA1Context* context);
// Adds length bytes. Input after the result was taken, or a message longer
// than 2^64 bits, leaves the context corrupted.
void SHA1_Input(SHA1Context* context, const void* data, size_t length);
// 0 when the context is corrupted; otherwise finishes the digest (once) and gives 1.
int SHA1_Result(SHA1Context* context);
// The 20-byte SHA-1 digest of the words of a finished context.
void SHA1_Digest(const SHA1Context* context, uint8_t digest[20]);
// HMAC-SHA1 (RFC 2104) of the message under the key.
void HMAC_SHA1(const void* key, size_t keyLength, const void* message, size_t messageLength, uint8_t digest[20]);
