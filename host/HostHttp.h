// The host's HTTP: requests run side by side on one worker thread through
// libcurl's multi interface (http and https only, certificates verified,
// redirects followed within those two), and each result goes to the sink
// from that thread as soon as its transfer ends, whatever the others do.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tessarine {

class HostHttp {
 public:
  // id, HTTP status (0 when the transfer failed), body bytes, header text.
  using Sink = std::function<void(int32_t id, int32_t status, const std::string& body, const std::string& headers)>;

  HostHttp();
  ~HostHttp();
  HostHttp(const HostHttp&) = delete;
  HostHttp& operator=(const HostHttp&) = delete;

  void SetSink(Sink sink);
  // Queues a request; bodyLength -1 takes body as a text.
  void Start(const char* url, const char* method, const char* headers, const char* body, int32_t bodyLength,
             int32_t id);
  // Ends the worker at once: the transfers under way and the queued
  // requests are dropped, and none of them reaches the sink. A request
  // queued after (the next game's) starts the worker again.
  void Stop();

 private:
  struct Job {
    std::string url, method, headers, body;
    bool hasBody = false;
    int32_t id = 0;
  };
  struct Transfer;
  void Run();
  // The transfer of a job (its handle null when none could be made).
  std::unique_ptr<Transfer> Begin(Job&& job);
  void Finish(Transfer& transfer, bool ok);

  std::mutex m_lock;
  std::deque<Job> m_jobs;
  Sink m_sink;
  bool m_stop = false;
  bool m_curlTried = false;  // libcurl's set-up tried (at the first request)
  bool m_curlReady = false;  // and it succeeded
  void* m_multi = nullptr;    // the CURLM of the worker, made at the first request
  std::thread m_worker;
};

}  // namespace tessarine
