/*
 * Queues the dialogs the game asks for and hands each answer back to the component. Ask only adds
 * to m_waiting under m_lock; Deliver takes the requests off in order, gives them to the presenter
 * or pairs them with a scripted answer, and Answer makes the call to the component. The presenter,
 * m_showing and m_shown are used without the lock, so Deliver, SetPresenter and EndGame have to
 * stay on one thread.
 */
#include "HostDialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "Files/Support/Support_UTF8.h"
#include "Scallenwick/Direct3DBackground.h"

namespace tessarine {

bool HostDialogs::ParseAnswer(const std::string& line, DialogAnswer* answer) {
  const char* start = line.c_str();
  char* end = nullptr;
  errno = 0;
  const long status = std::strtol(start, &end, 10);
  // No digits leave end at start, and errno catches what a long cannot hold; the explicit range
  // matters where a long has 64 bits.
  if (end == start || errno != 0 || status < INT32_MIN || status > INT32_MAX) return false;
  // Just one blank is taken as the separator: "1 yes" gives 1 and "yes", a bare "1" gives no text,
  // "12x" is refused.
  if (*end != '\0' && *end != ' ') return false;
  answer->status = int32_t(status);
  answer->text = *end == ' ' ? std::string(end + 1) : std::string();
  return true;
}

bool HostDialogs::ReadAnswers(const char* path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::string("cannot open ") + path;
    return false;
  }
  // Collected aside, so that a bad line leaves the answers set before as they were.
  std::vector<DialogAnswer> answers;
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    DialogAnswer answer;
    if (!ParseAnswer(line, &answer)) {
      *error = std::string(path) + ":" + std::to_string(number) + ": expected STATUS TEXT";
      return false;
    }
    answers.push_back(std::move(answer));
  }
  SetAnswers(std::move(answers));
  return true;
}

void HostDialogs::SetAnswers(std::vector<DialogAnswer> answers) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_answers = std::move(answers);
  m_nextAnswer = 0;
}

void HostDialogs::SetPresenter(DialogPresenter* presenter) {
  // Has to come first, while m_presenter is still the one that has the dialog up.
  EndGame();
  m_presenter = presenter;
}

void HostDialogs::Ask(DialogRequest request) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_waiting.push_back(std::move(request));
  m_asked++;
}

int32_t HostDialogs::Asked() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_asked;
}

// The caller holds m_lock; taking it here again would deadlock.
DialogAnswer HostDialogs::NextScripted() {
  if (m_nextAnswer >= m_answers.size()) return DialogAnswer{};
  return m_answers[m_nextAnswer++];
}

void HostDialogs::Deliver(Scallenwick::Direct3DBackground* background) {
  for (;;) {
    DialogAnswer answer;
    if (m_showing) {
      // The dialog up stays until the person answers it; the loop goes on.
      if (!m_presenter->Answered(&answer)) return;
      m_showing = false;
      Answer(background, m_shown, answer);
      continue;
    }
    DialogRequest request;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_waiting.empty()) return;
      request = std::move(m_waiting.front());
      m_waiting.pop_front();
      // With a presenter no line is used up; if its Show fails, answer keeps its defaults, status
      // 0 and no text.
      if (m_presenter == nullptr) answer = NextScripted();
    }
    if (m_presenter != nullptr && m_presenter->Show(request)) {
      m_shown = std::move(request);
      m_showing = true;
      return;
    }
    // Answered from the file, or a dialog that could not be shown: dismissed.
    Answer(background, request, answer);
  }
}

void HostDialogs::EndGame() {
  if (m_showing) m_presenter->Close();
  m_showing = false;
  std::lock_guard<std::mutex> lock(m_lock);
  m_waiting.clear();
}

void HostDialogs::Answer(Scallenwick::Direct3DBackground* background, const DialogRequest& request,
                         const DialogAnswer& answer) {
  if (request.kind != DialogKind::Login) {
    background->OnHttpResult(request.id, answer.status, answer.text.c_str());
    return;
  }
  // The user name runs to the first tab; the password is the rest.
  const size_t tab = answer.text.find('\t');
  const std::string name = answer.text.substr(0, tab);
  const std::string password = tab == std::string::npos ? std::string() : answer.text.substr(tab + 1);
  // "ann", a tab and "key" give the length 3 and "annkey": the length alone marks where the
  // password begins.
  const std::string joined = name + password;
  background->OnLoginResult(request.id, answer.status, UTF8_Length(name.c_str()), joined.c_str());
}

}  // namespace tessarine
