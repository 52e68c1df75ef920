// --serve as it runs for a player: the watcher on a worker thread once a
// second, logs appended and new players' logs reaching /report.json, and a
// read that fails leaving the last good figures in place.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "read/shared_read.h"
#include "serve/http_server.h"
#include "serve/watch.h"
#include "serve/worker_loop.h"
#include "serve_test_util.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using vantrelo::report::Pages;
using vantrelo::report::Watcher;
using vantrelo::report::WatchList;

const fs::path kFolder = "data";
const fs::path kLog = kFolder / "Vantrelo-Matches-76561198000000001.csv";
const fs::path kOtherLog = kFolder / "Vantrelo-Matches-76561198000000002.csv";
const fs::path kPending =
    kFolder / "Vantrelo-Matches-76561198000000001.csv.pending";

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
  ASSERT_TRUE(out.flush()) << file;
}

// Stands in for the report: every watched file's bytes in order, or the
// failure of a read caught mid-merge while `held`.
std::shared_ptr<const Pages> build(const WatchList& list, bool held) {
  if (held) throw std::runtime_error("cannot read: held by another program");
  auto pages = std::make_shared<Pages>();
  for (const auto& seen : vantrelo::report::lookAt(list)) {
    if (seen.path != kFolder) {
      pages->views[vantrelo::report::ViewKey::all()].json.text +=
          vantrelo::report::readShared(seen.path);
    }
  }
  return pages;
}

class Live : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(kFolder);
    append(kLog, "row 1\r\n");
    loop.emplace(std::chrono::seconds(1),
                 [this](std::stop_token) { watcher.check(); });
  }

  std::string json() {
    servetest::Client client(serving.server.port());
    return client
        .exchange("GET /report.json HTTP/1.1\r\nHost: 127.0.0.1:" +
                  std::to_string(serving.server.port()) + "\r\n\r\n")
        .body();
  }
  bool jsonBecomes(const std::string& want) {
    return servetest::waitUntil([&] { return json() == want; });
  }

  testsupport::TempWorkdir workdir;
  WatchList list{{kFolder}, {}};
  std::atomic<bool> held{false};
  std::atomic<int> failures{0};
  Watcher watcher{list,
                  [this] {
                    serving.server.publish(build(list, held));
                    return true;
                  },
                  [this](const std::string&) { ++failures; }};
  servetest::Serving serving{std::make_shared<Pages>()};
  // Last, so it stops before the watcher and the server it calls are gone.
  std::optional<vantrelo::report::WorkerLoop> loop;
};

TEST_F(Live, RowsAndPlayersReachTheJsonAsTheyLand) {
  EXPECT_TRUE(jsonBecomes("row 1\r\n"));
  append(kLog, "row 2\r\n");
  EXPECT_TRUE(jsonBecomes("row 1\r\nrow 2\r\n"));
  append(kOtherLog, "other 1\r\n");
  EXPECT_TRUE(jsonBecomes("row 1\r\nrow 2\r\nother 1\r\n"));
  fs::remove(kOtherLog);
  EXPECT_TRUE(jsonBecomes("row 1\r\nrow 2\r\n"));
}

TEST_F(Live, AFailedReadKeepsTheLastGoodFiguresUntilARetryWorks) {
  ASSERT_TRUE(jsonBecomes("row 1\r\n"));
  held = true;
  append(kPending, "pending 1\r\n");
  ASSERT_TRUE(servetest::waitUntil([&] { return failures > 0; }));
  EXPECT_EQ(json(), "row 1\r\n");
  // Nothing changes on disk from here: only a retry at a later look brings
  // the pending row.
  held = false;
  EXPECT_TRUE(jsonBecomes("row 1\r\npending 1\r\n"));
  EXPECT_EQ(failures, 1);
}

}  // namespace
