// The store's catalogue that the host stands in with (--store F.json): an
// object whose members are product ids, each an object of texts "title",
// "description", "price" and "type" (any may be left out).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessarine {

struct StoreProduct {
  std::string id;
  std::string title;
  std::string description;
  std::string price;
  std::string type;
};

// Reads a catalogue text of length bytes. False, with the reason in *error,
// when it is not such an object (not JSON, a product that is not an object, a
// field that is not a text, an empty id or a text with a NUL).
bool HostStore_Parse(const char* text, size_t length, std::vector<StoreProduct>* products, std::string* error);

// The product's details as the store gives them ("productId", "title", ...).
std::string HostStore_DetailsJSON(const StoreProduct& product);

}  // namespace tessarine
