/*
 * Performs HTTP requests on a worker thread and reports each finished one to the sink. Start
 * queues a Job and wakes the worker; Run turns queued jobs into transfers with Begin, drives them
 * through one multi handle and passes each ended one to Finish. The queue, the sink and the stop
 * flag are shared under m_lock, while the list of running transfers belongs to Run alone. Stop
 * clears the sink too, so SetSink has to be called again before the next requests if their results
 * are wanted.
 */
#include "HostHttp.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tessarine {

namespace {

size_t HostHttp_Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  // Any other count than the one received makes libcurl abort the transfer.
  return size * count;
}

}  // namespace

// One request under way: its easy handle and what it sends and receives.
struct HostHttp::Transfer {
  // Held for the whole transfer, because libcurl reads the request body from it in place.
  Job job;
  CURL* curl = nullptr;
  curl_slist* lines = nullptr;
  std::string body, headers;

  ~Transfer() {
    // The handle goes first, since it refers to the header list until it is cleaned up.
    if (curl != nullptr) curl_easy_cleanup(curl);
    curl_slist_free_all(lines);
  }
};

HostHttp::HostHttp() = default;

HostHttp::~HostHttp() {
  // The worker uses the multi handle, so it must be joined before the handle and then libcurl
  // itself are taken down.
  Stop();
  if (m_multi != nullptr) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
  if (m_curlReady) curl_global_cleanup();
}

void HostHttp::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_sink = std::move(sink);
}

void HostHttp::Start(const char* url, const char* method, const char* headers, const char* body, int32_t bodyLength,
                     int32_t id) {
  Job job;
  job.url = url != nullptr ? url : "";
  job.method = method != nullptr ? method : "GET";
  job.headers = headers != nullptr ? headers : "";
  if (body != nullptr) {
    // Tells an empty body, which is still sent, from no body at all.
    job.hasBody = true;
    job.body.assign(body, bodyLength >= 0 ? size_t(bodyLength) : std::strlen(body));
  }
  job.id = id;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stop) return;
    // libcurl is set up at the first request: a game that never asks pays
    // nothing for it at start.
    if (!m_curlTried) {
      // Set before the outcome is known: a failed set-up is not tried again, and later requests
      // are dropped at the check below.
      m_curlTried = true;
      m_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      if (m_curlReady) m_multi = curl_multi_init();
    }
    if (m_multi == nullptr) return;
    m_jobs.push_back(std::move(job));
    if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
  }
  // A wake-up sent while the worker is not yet polling is kept by libcurl and ends its next poll
  // at once.
  curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

void HostHttp::Stop() {
  void* multi = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
    m_jobs.clear();
    // Cleared under the lock Finish takes, so a result ending from here on finds no sink.
    m_sink = nullptr;
    multi = m_multi;
  }
  if (multi != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi));
  // Joined without m_lock, which Run needs to see m_stop. The sink must not call Stop, as the
  // worker would then wait for itself.
  if (m_worker.joinable()) m_worker.join();
  std::lock_guard<std::mutex> lock(m_lock);
  m_stop = false;
}

void HostHttp::Run() {
  CURLM* const multi = static_cast<CURLM*>(m_multi);
  std::vector<std::unique_ptr<Transfer>> running;
  for (;;) {
    std::deque<Job> jobs;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_stop) break;
      // Takes the whole queue in one step, so Start is not held up while the handles are made.
      jobs.swap(m_jobs);
    }
    for (Job& job : jobs) {
      std::unique_ptr<Transfer> transfer = Begin(std::move(job));
      if (transfer->curl != nullptr && curl_multi_add_handle(multi, transfer->curl) == CURLM_OK) {
        running.push_back(std::move(transfer));
      } else {
        // A transfer that could not begin is still answered, with status 0.
        Finish(*transfer, false);
      }
    }
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The handle and result are copied first, because removing the handle invalidates the
      // message.
      CURL* const done = message->easy_handle;
      const bool ok = message->data.result == CURLE_OK;
      curl_multi_remove_handle(multi, done);
      for (auto it = running.begin(); it != running.end(); ++it) {
        if ((*it)->curl != done) continue;
        Finish(**it, ok);
        running.erase(it);
        break;
      }
    }
    // Sleeps until a transfer can go on, a request is queued or Stop wakes it.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Stopped: what is still under way is dropped unanswered.
  for (const std::unique_ptr<Transfer>& transfer : running) curl_multi_remove_handle(multi, transfer->curl);
}

std::unique_ptr<HostHttp::Transfer> HostHttp::Begin(Job&& job) {
  auto transfer = std::make_unique<Transfer>();
  transfer->job = std::move(job);
  const Job& j = transfer->job;
  CURL* const curl = curl_easy_init();
  transfer->curl = curl;
  if (curl == nullptr) return transfer;
  curl_easy_setopt(curl, CURLOPT_URL, j.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HostHttp_Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer->body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HostHttp_Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer->headers);
  // The header text: one "key: value" a line.
  size_t start = 0;
  while (start < j.headers.size()) {
    size_t end = j.headers.find_first_of("\r\n", start);
    if (end == std::string::npos) end = j.headers.size();
    // Skips empty pieces: in "A: 1", CR, LF, "B: 2" the LF is found right at start and adds no
    // line.
    if (end > start) transfer->lines = curl_slist_append(transfer->lines, j.headers.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (transfer->lines != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, transfer->lines);
  if (j.hasBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(j.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, j.body.data());
  }
  // POSTFIELDS turns the request into a POST; naming the method restores another one, such as a
  // GET with a body.
  if (j.method != "GET" || j.hasBody) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, j.method.c_str());
  return transfer;
}

void HostHttp::Finish(Transfer& transfer, bool ok) {
  long status = 0;
  if (ok) {
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  } else {
    transfer.body.clear();
  }
  std::lock_guard<std::mutex> lock(m_lock);
  // The sink runs with m_lock held, so it must not call Start or SetSink.
  if (m_sink) m_sink(transfer.job.id, int32_t(status), transfer.body, transfer.headers);
}

}  // namespace tessarine
