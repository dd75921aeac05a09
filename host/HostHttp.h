// The host's HTTP: requests run one after another on a worker thread through
// libcurl (http and https only, certificates verified, redirects followed
// within those two), and each result goes to the sink from that thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
  // Finishes the request under way, drops the rest and ends the worker.
  void Stop();

 private:
  struct Job {
    std::string url, method, headers, body;
    bool hasBody = false;
    int32_t id = 0;
  };
  void Run();
  void Perform(const Job& job);

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  Sink m_sink;
  bool m_stop = false;
  std::thread m_worker;
};

}  // namespace tessarine
