// The reference counting of the component's runtime classes: a new object holds
// one reference; Release at zero deletes it.
#pragma once

#include <atomic>
#include <cstdint>

namespace Scallenwick {

class RuntimeObject {
 public:
  uint32_t AddRef() { return m_refs.fetch_add(1) + 1; }
  uint32_t Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  RuntimeObject() = default;
  virtual ~RuntimeObject() = default;
  RuntimeObject(const RuntimeObject&) = delete;
  RuntimeObject& operator=(const RuntimeObject&) = delete;

 private:
  std::atomic<uint32_t> m_refs{1};
};

// Replaces a held reference: takes one on the new object (when not null) and
// releases the old one.
template <typename T>
void RuntimeObject_Assign(T** slot, T* object) {
  if (*slot == object) return;
  if (object != nullptr) object->AddRef();
  T* old = *slot;
  *slot = object;
  if (old != nullptr) old->Release();
}

}  // namespace Scallenwick
