#include "HostHttp.h"

#include <curl/curl.h>

#include <cstring>

namespace tessarine {

namespace {

size_t HostHttp_Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

HostHttp::HostHttp() { curl_global_init(CURL_GLOBAL_DEFAULT); }

HostHttp::~HostHttp() {
  Stop();
  curl_global_cleanup();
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
    job.hasBody = true;
    job.body.assign(body, bodyLength >= 0 ? size_t(bodyLength) : std::strlen(body));
  }
  job.id = id;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_stop) return;
  m_jobs.push_back(std::move(job));
  if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
  m_wake.notify_one();
}

void HostHttp::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
    m_jobs.clear();
    m_sink = nullptr;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void HostHttp::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
      if (m_stop) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    Perform(job);
  }
}

void HostHttp::Perform(const Job& job) {
  std::string body, headers;
  long status = 0;
  CURL* curl = curl_easy_init();
  curl_slist* lines = nullptr;
  if (curl != nullptr) {
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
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
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HostHttp_Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    // The header text: one "key: value" a line.
    size_t start = 0;
    while (start < job.headers.size()) {
      size_t end = job.headers.find_first_of("\r\n", start);
      if (end == std::string::npos) end = job.headers.size();
      if (end > start) lines = curl_slist_append(lines, job.headers.substr(start, end - start).c_str());
      start = end + 1;
    }
    if (lines != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
    if (job.hasBody) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.data());
    }
    if (job.method != "GET" || job.hasBody) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, job.method.c_str());
    if (curl_easy_perform(curl) == CURLE_OK) {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    } else {
      body.clear();
    }
    curl_slist_free_all(lines);
    curl_easy_cleanup(curl);
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_sink) m_sink(job.id, int32_t(status), body, headers);
}

}  // namespace tessarine
