// Fuzz target: one input is a secure-saved map file, loaded as it stands
// (its signature almost never matches) and once more with its body signed,
// so that the Base64 and JSON readers behind the signature are reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Files/Support/DS/DS_Map.h"
#include "Files/Support/DS/DS_MapSecure.h"

static int SecureMap_FuzzOne(const uint8_t* data, size_t size) {
  static const char kDevice[] = "fuzz-machine\nfuzz-user";
  int32_t index = DS_Map_SecureLoadBytes(data, size, kDevice);
  if (index >= 0) DS_Map_Destroy(index);

  char signature[kSecureSignatureSize + 1];
  DS_Map_SecureSignature(kDevice, reinterpret_cast<const char*>(data), size, signature);
  std::string file(signature, kSecureSignatureSize);
  file.append(reinterpret_cast<const char*>(data), size);
  index = DS_Map_SecureLoadBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kDevice);
  if (index >= 0) DS_Map_Destroy(index);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SecureMap_FuzzOne(data, size); }
#endif
