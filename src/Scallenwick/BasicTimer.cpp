#include "Scallenwick/BasicTimer.h"

#include "port/os/OS.h"

namespace Scallenwick {

BasicTimer::BasicTimer() {
  if (OS_QueryPerformanceFrequency(&m_frequency) == 0 || m_frequency <= 0) m_frequency = 1;
  Reset();
}

void BasicTimer::Reset() {
  Update();
  m_startTime = m_currentTime;
  m_total = 0.0f;
  m_delta = kDefaultDelta;
  m_firstUpdate = true;
}

void BasicTimer::Update() {
  int64_t now = 0;
  OS_QueryPerformanceCounter(&now);
  m_currentTime = now;
  m_total = float(double(m_currentTime - m_startTime) / double(m_frequency));
  // A clock that has not moved since the reset must not be taken for the
  // first update: only the update right after a reset reports the default.
  if (m_firstUpdate) {
    m_delta = kDefaultDelta;
    m_firstUpdate = false;
  } else {
    m_delta = float(double(m_currentTime - m_lastTime) / double(m_frequency));
  }
  m_lastTime = m_currentTime;
}

}  // namespace Scallenwick
