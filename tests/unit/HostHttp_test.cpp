// The host's HTTP worker against servers of the test on 127.0.0.1: requests
// run side by side, so one that is never answered holds back no other; a
// failed transfer reports status 0 and no body; Stop returns at once and drops
// what is under way, which then never reaches the sink.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../host/HostHttp.cpp"

namespace {

// A listening socket on a free port of 127.0.0.1.
int Listen(int* port) {
  const int handle = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(handle, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(handle, 8) != 0) return -1;
  getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return handle;
}

std::string Url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

struct Result {
  int32_t id, status;
  std::string body;
};

}  // namespace

TEST(HostHttp, RequestsRunSideBySideAndStopDropsWhatIsUnderWay) {
  int silentPort = 0, answerPort = 0, closedPort = 0;
  // Connections to this one wait in its backlog: it never reads or answers.
  const int silent = Listen(&silentPort);
  const int answer = Listen(&answerPort);
  const int closed = Listen(&closedPort);
  ASSERT_GE(silent, 0);
  ASSERT_GE(answer, 0);
  ASSERT_GE(closed, 0);
  close(closed);  // nothing listens there any more
  std::thread server([answer] {
    const int client = accept(answer, nullptr, nullptr);
    std::string request;
    char chunk[512];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, size_t(n));
    }
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    close(client);
  });

  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Result> results;
  tessarine::HostHttp http;
  http.SetSink([&](int32_t id, int32_t status, const std::string& body, const std::string&) {
    std::lock_guard<std::mutex> guard(lock);
    results.push_back({id, status, body});
    arrived.notify_all();
  });
  http.Start(Url(silentPort, "/never").c_str(), "GET", nullptr, nullptr, 0, 1);
  http.Start(Url(answerPort, "/page").c_str(), "GET", nullptr, nullptr, 0, 2);
  http.Start(Url(closedPort, "/gone").c_str(), "GET", nullptr, nullptr, 0, 3);
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(20), [&] { return results.size() == 2; }));
  }
  server.join();
  for (const Result& result : results) {
    if (result.id == 2) {
      EXPECT_EQ(result.status, 200);
      EXPECT_EQ(result.body, "ok");
    } else {
      EXPECT_EQ(result.id, 3);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.body, "");
    }
  }

  const auto start = std::chrono::steady_clock::now();
  http.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Stopped: the silent request never answers, and no new one starts.
  http.Start(Url(answerPort, "/late").c_str(), "GET", nullptr, nullptr, 0, 4);
  EXPECT_EQ(results.size(), 2u);
  close(silent);
  close(answer);
}
