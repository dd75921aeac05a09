// The frame timer: total and per-frame time from the performance counter.
#pragma once

#include <cstdint>

#include "Scallenwick/RuntimeObject.h"

namespace Scallenwick {

class BasicTimer : public RuntimeObject {
 public:
  // Reads the counter frequency and resets.
  BasicTimer();
  // Start count = current count, total 0, delta 1/60 s (after an Update).
  void Reset();
  // Reads the counter: total seconds since the reset; delta since the last
  // update, 1/60 s on the first update after a reset.
  void Update();

  float Total() const { return m_total; }
  float Delta() const { return m_delta; }

  static constexpr float kDefaultDelta = 1.0f / 60.0f;

  int64_t m_frequency = 1;
  int64_t m_currentTime = 0;
  int64_t m_startTime = 0;
  int64_t m_lastTime = 0;
  bool m_firstUpdate = true;  // the first Update after a reset reports the default step
  float m_total = 0.0f;
  float m_delta = kDefaultDelta;
};

}  // namespace Scallenwick
