// The host's side of the game's asynchronous dialogs (message, question, text
// input, login). The runner hands over one dialog at a time; the host answers
// it later, from its own loop, through the component's request-result entry
// points: OnHttpResult (id, status, text) for a message, a question or an
// input, OnLoginResult (id, status, characters of the user name, user name
// followed by the password) for a login.
//
// Headless, the answers come from a file (--answers): line n answers the n-th
// dialog handed over, "STATUS TEXT" (STATUS a whole number, one blank, the
// rest of the line the text; a login's text is the user name, a tab, the
// password). With no line left the answer is status 0 and no text. In a
// window a presenter shows each dialog and gives its answer.
//
// Passwords are never written anywhere by this host: not to the terminal, the
// console file or the services log.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Scallenwick {
class Direct3DBackground;
}

namespace tessarine {

enum class DialogKind { Message, Question, Input, Login };

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  int32_t id = 0;
  std::string caption;  // a login: the user name offered
  std::string text;     // a login: the password offered
  std::string defaultText;
};

struct DialogAnswer {
  int32_t status = 0;
  std::string text;  // a login: user name, tab, password
};

class HostDialogs {
 public:
  // Shows a dialog and gives the person's answer (window host).
  using Presenter = std::function<DialogAnswer(const DialogRequest&)>;

  // Reads the answers file: false (with the line at fault in error) when a
  // line does not start with a whole number.
  bool ReadAnswers(const char* path, std::string* error);
  // Parses one answer line ("STATUS TEXT"); false when it has no status.
  static bool ParseAnswer(const std::string& line, DialogAnswer* answer);
  void SetAnswers(std::vector<DialogAnswer> answers);
  void SetPresenter(Presenter presenter);

  // Any thread: a dialog handed over by the runner, answered at the next
  // Deliver.
  void Ask(DialogRequest request);
  // The host's loop: answers every dialog asked so far, in order (from the
  // presenter when there is one, else from the answers) and hands each answer
  // to the component.
  void Deliver(Scallenwick::Direct3DBackground* background);
  // Hands one answer to the component through its request-result entry point.
  static void Answer(Scallenwick::Direct3DBackground* background, const DialogRequest& request,
                     const DialogAnswer& answer);
  // How many dialogs were handed over so far.
  int32_t Asked() const;

 private:
  DialogAnswer NextScripted();

  mutable std::mutex m_lock;
  std::deque<DialogRequest> m_waiting;
  std::vector<DialogAnswer> m_answers;
  size_t m_nextAnswer = 0;
  int32_t m_asked = 0;
  Presenter m_presenter;
};

}  // namespace tessarine
