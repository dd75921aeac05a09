#include "Files/Support/Support_Hash.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> CRC32_MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    table[i] = c;
  }
  return table;
}

std::array<uint32_t, 256> g_CRCTable = CRC32_MakeTable();

inline uint32_t CRC32_Step(uint32_t value, uint8_t byte) {
  return g_CRCTable[(value ^ byte) & 0xFF] ^ (value >> 8);
}

// ---- MD5 (RFC 1321) ----

inline uint32_t RotL(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kMD5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void MD5_Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
           (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    uint32_t f;
    int g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); g = (7 * i) & 15; break;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + RotL(a + f + kMD5Sine[i] + x[g], kMD5Shift[round][i & 3]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// ---- SHA-1 (RFC 3174) ----

void SHA1_ProcessBlock(SHA1Context* context) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = (uint32_t(context->block[t * 4]) << 24) | (uint32_t(context->block[t * 4 + 1]) << 16) |
           (uint32_t(context->block[t * 4 + 2]) << 8) | uint32_t(context->block[t * 4 + 3]);
  }
  for (int t = 16; t < 80; ++t) w[t] = RotL(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = context->state[0], b = context->state[1], c = context->state[2],
           d = context->state[3], e = context->state[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const uint32_t temp = RotL(a, 5) + f + e + w[t] + k;
    e = d;
    d = c;
    c = RotL(b, 30);
    b = a;
    a = temp;
  }
  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
  context->state[4] += e;
  context->blockIndex = 0;
}

void SHA1_PadMessage(SHA1Context* context) {
  // 0x80, zeros, then the 64-bit length; a block too full for the length
  // is finished first and a new one started.
  context->block[context->blockIndex++] = 0x80;
  if (context->blockIndex > 56) {
    while (context->blockIndex < 64) context->block[context->blockIndex++] = 0;
    SHA1_ProcessBlock(context);
  }
  while (context->blockIndex < 56) context->block[context->blockIndex++] = 0;
  const uint32_t hi = context->lengthHigh, lo = context->lengthLow;
  const uint8_t length[8] = {uint8_t(hi >> 24), uint8_t(hi >> 16), uint8_t(hi >> 8), uint8_t(hi),
                             uint8_t(lo >> 24), uint8_t(lo >> 16), uint8_t(lo >> 8), uint8_t(lo)};
  std::memcpy(context->block + 56, length, 8);
  SHA1_ProcessBlock(context);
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

void MD5_Init(MD5Context* context) {
  context->bitCount = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void MD5_Update(MD5Context* context, const void* data, size_t length) {
  const auto* input = static_cast<const uint8_t*>(data);
  size_t index = size_t((context->bitCount >> 3) & 63);
  context->bitCount += uint64_t(length) << 3;
  const size_t room = 64 - index;
  size_t i = 0;
  if (length >= room) {
    std::memcpy(context->buffer + index, input, room);
    MD5_Transform(context->state, context->buffer);
    for (i = room; i + 64 <= length; i += 64) MD5_Transform(context->state, input + i);
    index = 0;
  }
  if (length > i) std::memcpy(context->buffer + index, input + i, length - i);
}

void MD5_Final(uint8_t digest[16], MD5Context* context) {
  uint8_t bits[8];
  for (int i = 0; i < 8; ++i) bits[i] = uint8_t(context->bitCount >> (8 * i));
  // Pad to 56 bytes mod 64: one 0x80 then zeros.
  static const uint8_t kPadding[64] = {0x80};
  const size_t index = size_t((context->bitCount >> 3) & 63);
  const size_t padLength = (index < 56) ? (56 - index) : (120 - index);
  MD5_Update(context, kPadding, padLength);
  MD5_Update(context, bits, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(context->state[i] >> (8 * j));
  }
}

void SHA1_Reset(SHA1Context* context) {
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->blockIndex = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xEFCDAB89;
  context->state[2] = 0x98BADCFE;
  context->state[3] = 0x10325476;
  context->state[4] = 0xC3D2E1F0;
  std::memset(context->block, 0, sizeof context->block);
  context->computed = 0;
  context->corrupted = 0;
}

void SHA1_Input(SHA1Context* context, const void* data, size_t length) {
  if (length == 0) return;
  if (context->computed) {
    context->corrupted = 1;
    return;
  }
  if (context->corrupted) return;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < length && !context->corrupted; ++i) {
    context->block[context->blockIndex++] = p[i];
    context->lengthLow += 8;
    if (context->lengthLow == 0) {
      context->lengthHigh += 1;
      if (context->lengthHigh == 0) context->corrupted = 1;  // over 2^64 bits
    }
    if (context->blockIndex == 64) SHA1_ProcessBlock(context);
  }
}

int SHA1_Result(SHA1Context* context) {
  if (context->corrupted) return 0;
  if (!context->computed) {
    SHA1_PadMessage(context);
    // The message is not needed any more.
    std::memset(context->block, 0, sizeof context->block);
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
  }
  return 1;
}

void SHA1_Digest(const SHA1Context* context, uint8_t digest[20]) {
  for (int i = 0; i < 20; i++) digest[i] = uint8_t(context->state[i / 4] >> (24 - 8 * (i % 4)));
}

void HMAC_SHA1(const void* key, size_t keyLength, const void* message, size_t messageLength, uint8_t digest[20]) {
  constexpr size_t kBlock = 64;
  uint8_t block[kBlock] = {};
  SHA1Context context;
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
  SHA1_Reset(&context);
  SHA1_Input(&context, pad, kBlock);
  SHA1_Input(&context, inner, sizeof inner);
  SHA1_Result(&context);
  SHA1_Digest(&context, digest);
}
