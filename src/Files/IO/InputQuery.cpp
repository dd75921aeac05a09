#include "Files/IO/InputQuery.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/HostInterface.h"

namespace {

enum DialogKind : int32_t { kDialogInput = 0, kDialogQuestion = 1, kDialogMessage = 2, kDialogLogin = 3 };

// A dialog request: the base request (id, state, status, the answer as its
// data) with the dialog's texts and kind.
class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
 public:
  DIALOG_REQ_CONTEXT(const char* first, const char* second, const char* third, int32_t kind,
                     HTTP_CompletionRoutine completion)
      : HTTP_REQ_CONTEXT(nullptr, 0, completion, nullptr, nullptr),
        m_pFirst(MemoryManager_StrDup(first, __FILE__, __LINE__)),
        m_pSecond(MemoryManager_StrDup(second, __FILE__, __LINE__)),
        m_pThird(MemoryManager_StrDup(third, __FILE__, __LINE__)),
        m_Kind(kind) {}
  ~DIALOG_REQ_CONTEXT() override {
    MemoryManager::Free(m_pFirst);
    MemoryManager::Free(m_pSecond);
    MemoryManager::Free(m_pThird);
  }

  DIALOG_REQ_CONTEXT* m_pNextDialog = nullptr;  // towards older requests
  char* m_pFirst;   // the caption (login: the user name)
  char* m_pSecond;  // the message, question or prompt (login: the password)
  char* m_pThird;   // the default text of an input dialog
  int32_t m_Kind;
};

// Newest first; the last one is the oldest, the one on screen.
DIALOG_REQ_CONTEXT* g_pDialogHead = nullptr;

// Hands the oldest dialog to the host.
void InputQuery_ShowNext() {
  DIALOG_REQ_CONTEXT* oldest = g_pDialogHead;
  if (oldest == nullptr) return;
  while (oldest->m_pNextDialog != nullptr) oldest = oldest->m_pNextDialog;
  switch (oldest->m_Kind) {
    case kDialogInput:
      Host_GetStringAsync(oldest->m_pFirst, oldest->m_pSecond, oldest->m_pThird, oldest->m_ID);
      break;
    case kDialogQuestion:
      Host_ShowQuestionAsync(oldest->m_pFirst, oldest->m_pSecond, oldest->m_ID);
      break;
    case kDialogMessage:
      Host_ShowMessageAsync(oldest->m_pFirst, oldest->m_pSecond, oldest->m_ID);
      break;
    default:
      Host_GetLoginAsync(oldest->m_pFirst, oldest->m_pSecond, oldest->m_ID);
      break;
  }
}

void InputQuery_Unlink(int32_t id) {
  for (DIALOG_REQ_CONTEXT** link = &g_pDialogHead; *link != nullptr; link = &(*link)->m_pNextDialog) {
    if ((*link)->m_ID == id) {
      *link = (*link)->m_pNextDialog;
      return;
    }
  }
}

// The answer's data as texts: the first runs to its NUL (or the end of the
// data), the second follows that NUL; neither reads past the data.
void InputQuery_AnswerTexts(const HTTP_REQ_CONTEXT* record, char** first, char** second) {
  const char* data = reinterpret_cast<const char*>(record->m_pData);
  const size_t size = data != nullptr && record->m_DataSize > 0 ? size_t(record->m_DataSize) : 0;
  const size_t firstLength = size > 0 ? strnlen(data, size) : 0;
  const size_t rest = firstLength < size ? firstLength + 1 : size;
  const size_t secondLength = rest < size ? strnlen(data + rest, size - rest) : 0;
  *first = static_cast<char*>(MemoryManager::Alloc(uint32_t(firstLength + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (firstLength > 0) std::memcpy(*first, data, firstLength);
  (*first)[firstLength] = '\0';
  if (second == nullptr) return;
  *second = static_cast<char*>(MemoryManager::Alloc(uint32_t(secondLength + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (secondLength > 0) std::memcpy(*second, data + rest, secondLength);
  (*second)[secondLength] = '\0';
}

// The last steps of every completion: the dialog leaves the queue and the next
// one goes on screen.
int32_t InputQuery_Finish(HTTP_REQ_CONTEXT* record, int32_t map, int32_t* mapIndex) {
  *mapIndex = map;
  InputQuery_Unlink(record->m_ID);
  InputQuery_ShowNext();
  return kAsyncEventDialog;
}

int32_t InputQuery_MessageDone(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  const char* const none = nullptr;
  const int32_t map =
      DS_Map_CreateFromPairs(2, "id", double(record->m_ID), none, "status", double(record->m_Status), none);
  return InputQuery_Finish(record, map, mapIndex);
}

// Questions and input dialogs answer the same way.
int32_t InputQuery_TextDone(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  const char* const none = nullptr;
  char* text = nullptr;
  InputQuery_AnswerTexts(record, &text, nullptr);
  const int32_t map = DS_Map_CreateFromPairs(4, "id", double(record->m_ID), none, "result", 0.0, text, "value",
                                             std::atof(text), none, "status", double(record->m_Status), none);
  MemoryManager::Free(text);
  return InputQuery_Finish(record, map, mapIndex);
}

int32_t InputQuery_LoginDone(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  const char* const none = nullptr;
  char* user = nullptr;
  char* password = nullptr;
  InputQuery_AnswerTexts(record, &user, &password);
  const int32_t map = DS_Map_CreateFromPairs(4, "id", double(record->m_ID), none, "username", 0.0, user, "password",
                                             0.0, password, "status", double(record->m_Status), none);
  MemoryManager::Free(user);
  // The password leaves no copy behind in freed memory.
  std::memset(password, 0, std::strlen(password));
  MemoryManager::Free(password);
  return InputQuery_Finish(record, map, mapIndex);
}

int32_t InputQuery_Push(const char* first, const char* second, const char* third, int32_t kind,
                        HTTP_CompletionRoutine completion) {
  DIALOG_REQ_CONTEXT* request = new DIALOG_REQ_CONTEXT(first, second, third, kind, completion);
  request->m_pNextDialog = g_pDialogHead;
  g_pDialogHead = request;
  const int32_t id = request->m_ID;
  if (request->m_pNextDialog == nullptr) InputQuery_ShowNext();
  return id;
}

}  // namespace

int32_t InputQuery_ShowMessageAsync(const char* caption, const char* message) {
  return InputQuery_Push(caption, message, nullptr, kDialogMessage, InputQuery_MessageDone);
}

int32_t InputQuery_QuestionAsync(const char* caption, const char* question) {
  return InputQuery_Push(caption, question, nullptr, kDialogQuestion, InputQuery_TextDone);
}

int32_t InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText) {
  return InputQuery_Push(caption, prompt, defaultText, kDialogInput, InputQuery_TextDone);
}

int32_t InputQuery_LoginAsync(const char* userName, const char* password) {
  return InputQuery_Push(userName, password, nullptr, kDialogLogin, InputQuery_LoginDone);
}

int32_t InputQuery_Pending() {
  int32_t count = 0;
  for (const DIALOG_REQ_CONTEXT* d = g_pDialogHead; d != nullptr; d = d->m_pNextDialog) count++;
  return count;
}

void InputQuery_Free() {
  while (g_pDialogHead != nullptr) {
    DIALOG_REQ_CONTEXT* request = g_pDialogHead;
    g_pDialogHead = request->m_pNextDialog;
    HTTP_Remove(request);
    delete request;
  }
}
