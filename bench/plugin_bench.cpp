// Cost of the capture and the completion on the game thread, each measured
// beside its floor in the same run: the host calls alone, and the job's own
// file work (open for appending, learn the size, one write, one close).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "Vantrelo.h"
#include "host/world.h"
#include "host/wrappers.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOwner = 1;
const char* const kLog =
    "bakkesmod/data/Vantrelo-Matches-76561198000000000.csv";

// A plugin started as the host starts it, in a fresh working directory.
struct Session {
  sim::World world;
  Vantrelo* plugin = nullptr;

  Session() {
    fs::remove_all("bakkesmod");
    fs::create_directories("bakkesmod/data");
    world.match.goals = 2;
    world.match.assists = 1;
    world.match.saves = 3;
    world.match.shots = 5;
    world.match.score = 512;
    world.setRating(world.match.steamId, world.match.playlistId, 1034.6f);
    auto* owner =
        reinterpret_cast<BakkesMod::Plugin::PluginOwner*>(getPlugin());
    (*owner)->gameHandle = world.makeGameWrapper(kOwner);
    (*owner)->onLoad();
    plugin = static_cast<Vantrelo*>(owner->get());
  }
  ~Session() {
    deleteMe();
    world.dropOwner(kOwner);
  }
};

// A typical data row, as the completion writes it.
std::string typicalRow() {
  return "1,0,2,1034,0,Ranked Doubles,11,1,3,512,5,2026-12-15 21:04:51,1\r\n";
}

// Every benchmark times only the work itself, by hand, so that the setup
// each iteration needs (a capture to complete, a completion to run) is not
// counted; every one of them pays the same two clock reads.
template <typename Work>
void timeOnly(benchmark::State& state, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  state.SetIterationTime(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count());
}

// The capture benchmarks time only the hook's work; the completion that the
// capture scheduled runs after it, untimed, so the match it holds is done
// with, as in the game.
void BM_CaptureQualifying(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    timeOnly(state, [&] { session.plugin->onMatchEnded(""); });
    session.world.advance(6.0);
  }
}
BENCHMARK(BM_CaptureQualifying)->UseManualTime();

// The host calls a qualifying capture makes, with nothing done with them.
void BM_CaptureHostCallsOnly(benchmark::State& state) {
  Session session;
  GameWrapper& game = *session.plugin->gameHandle;
  for (auto _ : state) {
    timeOnly(state, [&] {
      benchmark::DoNotOptimize(game.IsInOnlineGame());
      ServerWrapper server = game.GetOnlineGame();
      benchmark::DoNotOptimize(server.IsNull());
      GameSettingPlaylistWrapper playlist = server.GetPlaylist();
      benchmark::DoNotOptimize(playlist.IsLanMatch());
      benchmark::DoNotOptimize(playlist.IsPrivateMatch());
      PlayerControllerWrapper player = server.GetLocalPrimaryPlayer();
      benchmark::DoNotOptimize(player.IsNull());
      PriWrapper stats = player.GetPRI();
      benchmark::DoNotOptimize(stats.IsNull());
      TeamWrapper winner = server.GetMatchWinner();
      benchmark::DoNotOptimize(winner.IsNull());
      benchmark::DoNotOptimize(winner.GetTeamNum());
      benchmark::DoNotOptimize(stats.GetTeamNum());
      benchmark::DoNotOptimize(playlist.GetPlaylistId());
      UnrealStringWrapper title = playlist.GetTitle();
      benchmark::DoNotOptimize(title.ToString());
      benchmark::DoNotOptimize(playlist.GetbRanked());
      benchmark::DoNotOptimize(stats.GetMatchGoals());
      benchmark::DoNotOptimize(stats.GetMatchAssists());
      benchmark::DoNotOptimize(stats.GetMatchSaves());
      benchmark::DoNotOptimize(stats.GetMatchDemolishes());
      benchmark::DoNotOptimize(stats.GetMatchShots());
      benchmark::DoNotOptimize(stats.GetMatchScore());
      benchmark::DoNotOptimize(stats.GetbMatchMVP());
      benchmark::DoNotOptimize(game.GetSteamID());
      game.SetTimeout([](GameWrapper*) {}, 6.0f);
    });
    session.world.dropOwner(kOwner);
  }
}
BENCHMARK(BM_CaptureHostCallsOnly)->UseManualTime();

// Fills the log with `rows` data rows after its header.
void prefillLog(std::int64_t rows) {
  std::ofstream out(kLog, std::ios::binary | std::ios::trunc);
  out << "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
         "Shots,Timestamp,Win\r\n";
  const std::string row = typicalRow();
  for (std::int64_t i = 0; i < rows; ++i) out << row;
}

// The completion alone: rating, row built, one append. Arg: rows already in
// the log.
void BM_Completion(benchmark::State& state) {
  Session session;
  prefillLog(state.range(0));
  for (auto _ : state) {
    session.plugin->onMatchEnded("");
    timeOnly(state, [&] { session.world.advance(6.0); });
  }
  state.SetLabel(std::to_string(fs::file_size(kLog) >> 10) + " KiB log");
}
BENCHMARK(BM_Completion)->Arg(0)->Arg(10'000)->Arg(1'000'000)->UseManualTime();

// The log writer alone, one row on an existing log: what the completion
// costs beyond the rating and the timer.
void BM_WriterAppend(benchmark::State& state) {
  Session session;
  prefillLog(10'000);
  std::ofstream stream;
  LogWriter writer(stream);
  const std::string row = typicalRow();
  for (auto _ : state) {
    timeOnly(state, [&] {
      writer.add(76561198000000000ULL, row);
      writer.flush();
    });
  }
}
BENCHMARK(BM_WriterAppend)->UseManualTime();

// The floors, on a log of 10,000 rows. The job's floor is what appending a
// row needs at the least: open for appending, learn the size (for the header
// of a new or empty log), one write of the same bytes, close. The bare floor
// leaves out learning the size.
void BM_Floor(benchmark::State& state, bool learnSize) {
  Session session;
  prefillLog(10'000);
  const std::string row = typicalRow();
  for (auto _ : state) {
    timeOnly(state, [&] {
      const int fd = ::open(kLog, O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (learnSize) benchmark::DoNotOptimize(::lseek(fd, 0, SEEK_END));
      benchmark::DoNotOptimize(::write(fd, row.data(), row.size()));
      ::close(fd);
    });
  }
}
BENCHMARK_CAPTURE(BM_Floor, JobFloor, true)->UseManualTime();
BENCHMARK_CAPTURE(BM_Floor, BareAppend, false)->UseManualTime();

// For comparison, the straightforward stream-based way: a read test for the
// header, then a text-mode append with a flush for each row.
void BM_StraightforwardStreams(benchmark::State& state) {
  Session session;
  prefillLog(0);
  const std::string header =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win";
  const std::string row =
      "1,0,2,1034,0,Ranked Doubles,11,1,3,512,5,2026-12-15 21:04:51,1";
  std::ofstream out;
  for (auto _ : state) {
    timeOnly(state, [&] {
      std::ifstream test(kLog);
      const bool needHeader = test.fail();
      test.close();
      if (needHeader) {
        out.open(kLog, std::ios::app);
        out << header << '\n' << std::flush;
        out.close();
      }
      out.open(kLog, std::ios::app);
      out << row << '\n' << std::flush;
      out.close();
    });
  }
}
BENCHMARK(BM_StraightforwardStreams)->UseManualTime();

// A completion that finds a pending file of 1,000 rows beside a 10,000-row
// log (left by a game that exited while the log was held): the rename, the
// merge, the flush to disk and the removal, then the new row. Each iteration
// is a new game, as a merge happens once per pending file.
void BM_MergePending1000(benchmark::State& state) {
  Session session;
  const std::string header =
      "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
      "Shots,Timestamp,Win\r\n";
  std::string pending = header;
  for (int i = 0; i < 1'000; ++i) pending += typicalRow();
  const std::string pendingPath = std::string(kLog) + ".pending";
  for (auto _ : state) {
    prefillLog(10'000);
    std::ofstream(pendingPath, std::ios::binary) << pending;
    std::ofstream stream;
    LogWriter writer(stream);
    timeOnly(state, [&] {
      writer.add(76561198000000000ULL, typicalRow());
      writer.flush();
    });
    if (fs::exists(pendingPath)) state.SkipWithError("pending file left");
  }
}
BENCHMARK(BM_MergePending1000)->UseManualTime();

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident size after 1,000 and after 1,000,000 qualifying matches whose
// rows all wait (the data directory is gone): the waiting rows are bounded.
void BM_ResidentSizeWhileRowsWait(benchmark::State& state) {
  for (auto _ : state) {
    Session session;
    fs::remove_all("bakkesmod/data");
    long afterThousand = 0;
    for (int match = 1; match <= 1'000'000; ++match) {
      session.world.match.goals = match;
      session.world.fireEvent(sim::kMatchEndedEvent);
      session.world.advance(6.0);
      if (match == 1'000) afterThousand = residentKiB();
    }
    state.counters["rss_after_1k_KiB"] = static_cast<double>(afterThousand);
    state.counters["rss_after_1m_KiB"] = static_cast<double>(residentKiB());
    state.counters["waiting_rows"] =
        static_cast<double>(session.plugin->waitingRows());
  }
}
BENCHMARK(BM_ResidentSizeWhileRowsWait)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Work in a directory of our own, so the logs never land in the caller's.
  const fs::path previous = fs::current_path();
  const fs::path dir =
      fs::temp_directory_path() /
      ("vantrelo-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  fs::current_path(dir);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(previous);
  fs::remove_all(dir);
  return 0;
}
