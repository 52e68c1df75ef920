// Running the --serve server: the port it gets or is refused, stopping from
// code and by signal, tasks on its thread, and logs that change while it
// serves reaching /report.json through the watcher.
#include <gtest/gtest.h>

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
//
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "read/shared_read.h"
#include "serve/http_server.h"
#include "serve/watch.h"
#include "serve/worker_loop.h"
#include "serve_test_util.h"
#include "support.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using servetest::Client;
using servetest::Serving;
using vantrelo::report::PortError;
using vantrelo::report::Server;

std::string get(const std::string& target, std::uint16_t port) {
  return "GET " + target +
         " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n";
}

void expectPortRefused(std::uint16_t port) {
  try {
    Server second(port, servetest::fixedPages());
    ADD_FAILURE() << "a second server listens on port " << port;
  } catch (const PortError& e) {
    EXPECT_EQ(e.port(), port);
    EXPECT_EQ(std::string(e.what()),
              "port " + std::to_string(port) +
                  " is in use or reserved by another program; choose another "
                  "with --port");
  }
}

TEST(ServePort, PortZeroGetsARealPortThatAnotherServerCannotTake) {
  Serving first(servetest::fixedPages());
  const std::uint16_t port = first.server.port();
  ASSERT_NE(port, 0);
  expectPortRefused(port);
  // The first is untouched by the attempt.
  Client client(port);
  EXPECT_EQ(client.exchange(get("/", port)).result_int(), 200u);
}

// Any program's listener holds the port, whether it asked to share its
// address or not, on the loopback address or on every address.
TEST(ServePort, APortAnotherProgramListensOnIsRefused) {
  struct Holder {
    const char* name;
    asio::ip::address_v4 address;
    bool reuseAddress;
  };
  const Holder holders[] = {
      {"Loopback", asio::ip::address_v4::loopback(), false},
      {"LoopbackSharing", asio::ip::address_v4::loopback(), true},
      {"AnyAddress", asio::ip::address_v4::any(), false},
      {"AnyAddressSharing", asio::ip::address_v4::any(), true},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    asio::io_context io;
    tcp::acceptor other(io);
    other.open(tcp::v4());
    other.set_option(tcp::acceptor::reuse_address(holder.reuseAddress));
    other.bind(tcp::endpoint(holder.address, 0));
    other.listen();
    expectPortRefused(other.local_endpoint().port());
  }
}

// Stopped with a connection it closed itself (left waiting on the server's
// side), the port can be served again at once.
TEST(ServePort, APortIsFreeAgainOnceTheServerIsGone) {
  std::uint16_t port = 0;
  {
    Serving first(servetest::fixedPages());
    port = first.server.port();
    Client client(port);
    const auto response = client.exchange(
        "GET / HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
        "\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(response.result_int(), 200u);
    ASSERT_TRUE(client.closedByServer());
  }
  Serving again(servetest::fixedPages());
  EXPECT_NO_THROW(Server(port, servetest::fixedPages()));
}

TEST(ServeStop, StopFromCodeEndsRunWithAConnectionOpen) {
  Serving serving(servetest::fixedPages());
  Client client(serving.server.port());
  ASSERT_EQ(client.exchange(get("/", serving.server.port())).result_int(),
            200u);
  serving.server.stop();
  EXPECT_TRUE(serving.ended());
}

TEST(ServeStop, StopBeforeRunMakesRunReturnAtOnce) {
  Server server(0, servetest::fixedPages());
  server.stop();
  auto done = std::async(std::launch::async,
                         [&] { server.run(Server::Signals::kIgnore); });
  EXPECT_EQ(done.wait_for(servetest::kPatience), std::future_status::ready);
  server.stop();
}

class ServeSignal : public ::testing::TestWithParam<int> {};

TEST_P(ServeSignal, EndsRun) {
  Serving serving(servetest::fixedPages(), Server::Signals::kStop);
  // An answer means run() is under way, its signal handling in place.
  Client client(serving.server.port());
  ASSERT_EQ(client.exchange(get("/", serving.server.port())).result_int(),
            200u);
  std::raise(GetParam());
  EXPECT_TRUE(serving.ended());
}

#if defined(SIGHUP)
INSTANTIATE_TEST_SUITE_P(Serve, ServeSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGINT    ? "Interrupt"
                                  : signal.param == SIGTERM ? "Terminate"
                                                            : "HangUp";
                         });
#else
INSTANTIATE_TEST_SUITE_P(Serve, ServeSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGINT ? "Interrupt"
                                                         : "Terminate";
                         });
#endif

TEST(WorkerLoop, RunsTheTaskOnAThreadOfItsOwnAgainAndAgain) {
  std::mutex mutex;
  std::vector<std::thread::id> ranOn;
  vantrelo::report::WorkerLoop loop(
      std::chrono::milliseconds(20), [&](std::stop_token) {
        const std::lock_guard lock(mutex);
        ranOn.push_back(std::this_thread::get_id());
      });
  EXPECT_TRUE(servetest::waitUntil([&] {
    const std::lock_guard lock(mutex);
    return ranOn.size() >= 3;
  }));
  const std::lock_guard lock(mutex);
  ASSERT_FALSE(ranOn.empty());
  EXPECT_NE(ranOn.front(), std::this_thread::get_id());
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, ranOn.front());
}

// Ending the loop reaches a task under way through its token, so a long
// read ends with the server instead of after it.
TEST(WorkerLoop, StoppingReachesTheTaskUnderWay) {
  std::promise<void> started;
  std::atomic<bool> sawStop{false};
  auto loop = std::make_unique<vantrelo::report::WorkerLoop>(
      std::chrono::milliseconds(1), [&](std::stop_token stop) {
        if (sawStop) return;
        started.set_value();
        servetest::waitUntil([&] { return stop.stop_requested(); });
        sawStop = stop.stop_requested();
      });
  ASSERT_EQ(started.get_future().wait_for(servetest::kPatience),
            std::future_status::ready);
  loop.reset();
  EXPECT_TRUE(sawStop);
}

}  // namespace
