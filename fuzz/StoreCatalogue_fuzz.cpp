// Fuzz target: one input is the text of a store catalogue (the host's
// --store file), read as the host reads it; every product read is written
// back as its details JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../host/HostStore.cpp"

static int StoreCatalogue_FuzzOne(const uint8_t* data, size_t size) {
  std::vector<tessarine::StoreProduct> products;
  std::string error;
  if (tessarine::HostStore_Parse(reinterpret_cast<const char*>(data), size, &products, &error)) {
    for (const tessarine::StoreProduct& product : products) tessarine::HostStore_DetailsJSON(product);
  }
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return StoreCatalogue_FuzzOne(data, size);
}
#endif
