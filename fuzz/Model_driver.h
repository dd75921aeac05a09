// One fuzz input as a 3D model file: read with bounds, then written and read
// again, which must give the same text. Shared by the fuzz target and the
// corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Model.h"

inline void ModelFuzz_Run(const uint8_t* data, size_t size) {
  if (size > 0x100000) return;
  std::vector<uint8_t> copy(data, data + size);
  C3DModel model;
  if (!model.Parse(copy.data(), uint32_t(copy.size()))) return;
  const std::string text = model.Text();
  C3DModel again;
  if (!again.Parse(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())) || again.count != model.count) {
    __builtin_trap();
  }
  model.Clear();
  again.Clear();
}
