// Checksums and digests: the CRC-32 that turns ds_map keys into hash keys,
// and incremental MD5 and SHA-1 for the hashing builtins.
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

struct MD5Context {
  uint64_t bitCount;    // message length in bits so far
  uint32_t state[4];    // A, B, C, D; after MD5_Final their little-endian bytes are the digest
  uint8_t buffer[64];   // the block being filled
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* data, size_t length);
// Pads, appends the bit length and writes the 16-byte digest.
void MD5_Final(uint8_t digest[16], MD5Context* context);

struct SHA1Context {
  uint32_t state[5];    // the digest once computed, most significant byte of each word first
  uint32_t lengthLow;   // message length in bits, low half
  uint32_t lengthHigh;  // and high half
  int32_t blockIndex;   // bytes held in block
  uint8_t block[64];
  int32_t computed;
  int32_t corrupted;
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
