// The byte image of the packer: little-endian writers, chunk framing and the
// text fix-ups that STRG resolves.
#include <cstring>

#include "Pack_Game.h"

void PackImage::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void PackImage::U32(uint32_t v) {
  for (int i = 0; i < 4; i++) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void PackImage::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}

void PackImage::F32(float v) {
  uint32_t bits;
  // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules: 1.0f
  // becomes 0x3F800000, which U32 stores as 00 00 80 3F.
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void PackImage::Raw(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

// The alignment must not be zero, as it is a divisor. At position 13 an alignment of 8 adds three
// zero bytes; at 16 it adds none.
void PackImage::Align(uint32_t alignment) {
  while (Pos() % alignment != 0) U8(0);
}

uint32_t PackImage::OffsetTable(size_t count) {
  U32(static_cast<uint32_t>(count));
  // Taken after the count word, so that PatchOffset can reach entry i at table + 4 * i: with the
  // table at 104, entry 2 lies at 112.
  const uint32_t table = Pos();
  Zero(4 * count);
  return table;
}

void PackImage::PatchU32(uint32_t at, uint32_t v) {
  if (static_cast<size_t>(at) + 4 > bytes.size()) throw PackError("internal: patch outside the image");
  for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t PackImage::ReadU32(uint32_t at) const {
  if (static_cast<size_t>(at) + 4 > bytes.size()) throw PackError("internal: read outside the image");
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// A text's index is its position in strings, so the vector and the map must grow together; a
// repeated text gets its first index back.
uint32_t PackImage::Intern(const std::string& text) {
  const auto it = stringIndex.find(text);
  if (it != stringIndex.end()) return it->second;
  const uint32_t index = static_cast<uint32_t>(strings.size());
  strings.push_back(text);
  stringIndex.emplace(text, index);
  return index;
}

void PackImage::StringRef(const std::string& text) {
  if (text.find('\0') != std::string::npos) throw PackError("a text holds a NUL character");
  Intern(text);
  // The position is recorded before the placeholder is written, so the fix-up points at the
  // placeholder itself.
  stringFixups.emplace_back(Pos(), text);
  U32(0);
}

void PackImage::StringRefOrNone(const std::string& text) {
  if (text.empty())
    U32(0);
  else
    StringRef(text);
}

uint32_t PackImage::BeginChunk(const char* tag) {
  if (std::strlen(tag) != 4) throw PackError("internal: chunk tag must have four characters");
  const uint32_t start = Pos();
  Raw(tag, 4);
  U32(0);
  return start;
}

// The length leaves out the tag and the length word: a chunk from 100 to 120 stores 12 at 104.
void PackImage::EndChunk(uint32_t start) { PatchU32(start + 4, Pos() - start - 8); }
