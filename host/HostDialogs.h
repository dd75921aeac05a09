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
// window a presenter shows each dialog, and the game plays on while it is up:
// the answer goes back once the person gave it, and reaches the game in the
// asynchronous stage of a later step.
//
// Passwords are never written anywhere by this host: not to the terminal, the
// console file or the services log.
#pragma once

#include <cstdint>
#include <deque>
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

// Shows one dialog at a time to a person without holding the host's loop
// (the window host): Show puts it up, Answered tells, at each turn of the
// loop, whether the person has answered it (the dialog is then gone), and
// Close takes a dialog still up away unanswered.
class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // False when the dialog cannot be shown: it counts as dismissed.
  virtual bool Show(const DialogRequest& request) = 0;
  virtual bool Answered(DialogAnswer* answer) = 0;
  virtual void Close() = 0;
};

class HostDialogs {
 public:

  // Reads the answers file: false (with the line at fault in error) when a
  // line does not start with a whole number.
  bool ReadAnswers(const char* path, std::string* error);
  // Parses one answer line ("STATUS TEXT"); false when it has no status.
  static bool ParseAnswer(const std::string& line, DialogAnswer* answer);
  void SetAnswers(std::vector<DialogAnswer> answers);
  // The presenter that shows the dialogs from now on (null: the answers
  // answer them); the host's loop only.
  void SetPresenter(DialogPresenter* presenter);

  // Any thread: a dialog handed over by the runner, answered at a later
  // Deliver.
  void Ask(DialogRequest request);
  // The host's loop, at every turn; returns at once. Without a presenter,
  // answers every dialog asked so far from the answers, in order; with one,
  // hands over the answer the person gave to the dialog up, and puts the next
  // one asked up. Each answer goes to the component.
  void Deliver(Scallenwick::Direct3DBackground* background);
  // The game's run is over: the dialog up is taken away, and those still
  // waiting are dropped with it (their game can no longer hear the answer).
  void EndGame();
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
  // The host's loop's own: the presenter and the dialog it has up.
  DialogPresenter* m_presenter = nullptr;
  bool m_showing = false;
  DialogRequest m_shown;
};

}  // namespace tessarine
