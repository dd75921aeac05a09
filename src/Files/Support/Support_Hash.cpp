/*
 * Computes table-driven CRC-32 values and wraps libcrypto's incremental digests for MD5, SHA-1 and
 * HMAC-SHA1. MD5 and SHA-1 share StartDigest and FinishDigest, which own the library context: it
 * is made or reused at the start and freed at the finish, with the pointer set back to null. A
 * digest therefore runs start, input, finish, and a null pointer means none is in progress. SHA-1
 * also keeps its own bit count and flags, so a failure at any step sticks until the next
 * SHA1_Reset.
 */
#include "Files/Support/Support_Hash.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> CRC32_MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Bits leave at the low end, so each of the eight rounds shifts right and applies the
    // polynomial when a 1 drops out.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    table[i] = c;
  }
  return table;
}

std::array<uint32_t, 256> g_CRCTable = CRC32_MakeTable();

inline uint32_t CRC32_Step(uint32_t value, uint8_t byte) {
  // The low byte combined with the input picks the entry, which replaces eight single-bit rounds.
  return g_CRCTable[(value ^ byte) & 0xFF] ^ (value >> 8);
}

// A fresh digest of the kind in the context, made when there is none; false
// (and no context) when the library fails.
bool StartDigest(evp_md_ctx_st** digest, const EVP_MD* kind) {
  // A context left from an unfinished digest is reused; initialising it again discards the earlier
  // input.
  if (*digest == nullptr) *digest = EVP_MD_CTX_new();
  if (*digest != nullptr && EVP_DigestInit_ex(*digest, kind, nullptr) == 1) return true;
  EVP_MD_CTX_free(*digest);
  *digest = nullptr;
  return false;
}

// Writes the digest of a started context and releases the context; false
// when there was none or the library failed.
bool FinishDigest(evp_md_ctx_st** digest, uint8_t* out, unsigned int size) {
  unsigned int length = 0;
  // The length check rejects a digest whose size differs from what the caller expects.
  const bool done = *digest != nullptr && EVP_DigestFinal_ex(*digest, out, &length) == 1 && length == size;
  EVP_MD_CTX_free(*digest);
  *digest = nullptr;
  return done;
}

}  // namespace

void CRC32_InitTable() { g_CRCTable = CRC32_MakeTable(); }

uint32_t CRC32_String(const char* text) {
  uint32_t value = 0xFFFFFFFFu;
  if (text == nullptr) return value;
  for (const char* p = text; *p != '\0'; ++p) value = CRC32_Step(value, uint8_t(*p));
  return value;
}

uint32_t CRC32_Buffer(const void* data, size_t length) {
  uint32_t value = 0xFFFFFFFFu;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length; ++i) value = CRC32_Step(value, p[i]);
  return value;
}

MD5Context::~MD5Context() { EVP_MD_CTX_free(pDigest); }

void MD5_Init(MD5Context* context) { StartDigest(&context->pDigest, EVP_md5()); }

void MD5_Update(MD5Context* context, const void* data, size_t length) {
  // After a failed MD5_Init the pointer is null, so input is ignored and MD5_Final writes zeros.
  if (context->pDigest != nullptr && length > 0) EVP_DigestUpdate(context->pDigest, data, length);
}

void MD5_Final(uint8_t digest[16], MD5Context* context) {
  if (!FinishDigest(&context->pDigest, digest, 16)) std::memset(digest, 0, 16);
}

SHA1Context::~SHA1Context() { EVP_MD_CTX_free(pDigest); }

void SHA1_Reset(SHA1Context* context) {
  std::memset(context->state, 0, sizeof context->state);
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->computed = 0;
  context->corrupted = StartDigest(&context->pDigest, EVP_sha1()) ? 0 : 1;
}

void SHA1_Input(SHA1Context* context, const void* data, size_t length) {
  if (length == 0) return;
  if (context->computed) {
    context->corrupted = 1;
    return;
  }
  if (context->corrupted) return;
  // The length in bits must stay below 2^64.
  const uint64_t bits = (uint64_t(context->lengthHigh) << 32) | context->lengthLow;
  // Dividing the remaining room by 8 avoids overflow, which multiplying length by 8 first could
  // cause.
  if (uint64_t(length) > (UINT64_MAX - bits) / 8 || context->pDigest == nullptr ||
      EVP_DigestUpdate(context->pDigest, data, length) != 1) {
    context->corrupted = 1;
    return;
  }
  const uint64_t total = bits + uint64_t(length) * 8;
  context->lengthLow = uint32_t(total);
  context->lengthHigh = uint32_t(total >> 32);
}

int SHA1_Result(SHA1Context* context) {
  if (context->corrupted) return 0;
  // The library context is gone after the first success, so later calls return 1 and leave the
  // stored words as they are.
  if (!context->computed) {
    uint8_t digest[20];
    if (!FinishDigest(&context->pDigest, digest, 20)) {
      context->corrupted = 1;
      return 0;
    }
    for (int i = 0; i < 5; i++) {
      // Bytes 01 02 03 04 become the word 0x01020304, whatever the machine's byte order.
      context->state[i] = (uint32_t(digest[i * 4]) << 24) | (uint32_t(digest[i * 4 + 1]) << 16) |
                          (uint32_t(digest[i * 4 + 2]) << 8) | uint32_t(digest[i * 4 + 3]);
    }
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
  }
  return 1;
}

void SHA1_Digest(const SHA1Context* context, uint8_t digest[20]) {
  // Undoes that packing: byte 5 comes from word 1 shifted right by 16.
  for (int i = 0; i < 20; i++) digest[i] = uint8_t(context->state[i / 4] >> (24 - 8 * (i % 4)));
}

void HMAC_SHA1(const void* key, size_t keyLength, const void* message, size_t messageLength, uint8_t digest[20]) {
  constexpr size_t kBlock = 64;
  uint8_t block[kBlock] = {};
  SHA1Context context;
  // A key over 64 bytes is replaced by its 20-byte digest; the other 44 bytes of the block stay
  // zero, as does the tail of a short key.
  if (keyLength > kBlock) {
    SHA1_Reset(&context);
    SHA1_Input(&context, key, keyLength);
    SHA1_Result(&context);
    SHA1_Digest(&context, block);
  } else if (keyLength > 0) {
    std::memcpy(block, key, keyLength);
  }
  uint8_t pad[kBlock];
  for (size_t i = 0; i < kBlock; i++) pad[i] = block[i] ^ 0x36;
  SHA1_Reset(&context);
  SHA1_Input(&context, pad, kBlock);
  SHA1_Input(&context, message, messageLength);
  SHA1_Result(&context);
  uint8_t inner[20];
  SHA1_Digest(&context, inner);
  for (size_t i = 0; i < kBlock; i++) pad[i] = block[i] ^ 0x5C;
  // The same context serves every pass, and this reset is required because SHA1_Input marks a
  // computed context as corrupted.
  SHA1_Reset(&context);
  SHA1_Input(&context, pad, kBlock);
  SHA1_Input(&context, inner, sizeof inner);
  SHA1_Result(&context);
  SHA1_Digest(&context, digest);
}
