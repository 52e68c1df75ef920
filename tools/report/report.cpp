// Reading logs into a summary, in one pass, or for one large log in two
// halves at once: the second half on another thread into a compact list of
// what depends on order (time, rating, playlist, result) and totals of what
// does not, added after the first half. Whatever the bytes past the middle
// could change (a quote left open there, another header) sends it back to
// the one pass, so both ways give the same figures.
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace vantrelo::report {

namespace {

class FileCloser {
 public:
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The start of the first line after the middle of the file, or 0.
std::uint64_t middleLine(const std::filesystem::path& path,
                         std::uint64_t size) {
  const std::unique_ptr<std::FILE, FileCloser> file(
      std::fopen(path.string().c_str(), "rb"));
  if (!file) return 0;
  const std::uint64_t middle = size / 2;
  if (std::fseek(file.get(), static_cast<long>(middle), SEEK_SET) != 0) {
    return 0;
  }
  std::vector<char> bytes(std::size_t{1} << 20);
  const std::size_t read =
      std::fread(bytes.data(), 1, bytes.size(), file.get());
  for (std::size_t i = 0; i < read; ++i) {
    if (bytes[i] == '\n') return middle + i + 1;
  }
  return 0;
}

// What a match of the second half leaves for the first to add in order.
struct Ordered {
  std::int64_t time;
  std::int32_t rating;
  std::uint16_t playlist;  // in the second half's Playlists
  std::uint8_t flags;
};
constexpr std::uint8_t kWin = 1;
constexpr std::uint8_t kRanked = 2;
constexpr std::uint8_t kTimeKnown = 4;

// A list that grows by blocks of 2 MiB, asked to be backed by huge pages
// where the system can: fresh small pages each cost a fault, and on some
// machines that is most of the time it takes to fill them.
template <typename T>
class BlockList {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
  static constexpr std::size_t kPerBlock = kBlockBytes / sizeof(T);

  void push_back(const T& value) {
    if (used_ == kPerBlock || blocks_.empty()) {
      blocks_.push_back(newBlock());
      used_ = 0;
    }
    blocks_.back().get()[used_++] = value;
  }

  template <typename Visit>
  void forEach(Visit visit) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::size_t count = b + 1 == blocks_.size() ? used_ : kPerBlock;
      for (std::size_t i = 0; i < count; ++i) visit(blocks_[b].get()[i]);
    }
  }

 private:
  struct Free {
    void operator()(T* block) const { std::free(block); }
  };
  using Block = std::unique_ptr<T, Free>;

  static Block newBlock() {
    void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (memory == nullptr) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(memory, kBlockBytes, MADV_HUGEPAGE);
#endif
    return Block(static_cast<T*>(memory));
  }

  std::vector<Block> blocks_;
  std::size_t used_ = 0;
};

struct SecondHalf {
  Playlists playlists;
  BlockList<Ordered> ordered;
  std::vector<Figures> totals;  // per playlist key
  std::vector<Problem> problems;
  std::uint64_t skipped = 0;
  bool tooManyPlaylists = false;
  std::exception_ptr error;
};

void readSecondHalf(const std::filesystem::path& path, const LogRange& range,
                    SecondHalf& half) {
  try {
    LogReader reader(
        path, half.playlists,
        [&half](const Problem& problem) { half.problems.push_back(problem); },
        range);
    Match match;
    while (reader.next(match)) {
      if (match.playlist > 0xFFFF) {
        half.tooManyPlaylists = true;
        return;
      }
      if (half.totals.size() <= match.playlist) {
        half.totals.resize(match.playlist + std::size_t{1});
      }
      Figures& totals = half.totals[match.playlist];
      totals.mvps += match.mvp ? 1u : 0u;
      totals.goals += match.goals;
      totals.assists += match.assists;
      totals.saves += match.saves;
      totals.shots += match.shots;
      totals.demos += match.demos;
      half.ordered.push_back(
          {match.time, match.rating, static_cast<std::uint16_t>(match.playlist),
           static_cast<std::uint8_t>((match.win ? kWin : 0) |
                                     (match.ranked ? kRanked : 0) |
                                     (match.timeKnown ? kTimeKnown : 0))});
    }
    half.skipped = reader.skippedRows();
  } catch (...) {
    half.error = std::current_exception();
  }
}

std::optional<Collected> collectInHalves(const std::filesystem::path& path,
                                         std::uint64_t size,
                                         std::int64_t gapSeconds,
                                         bool wantPoints,
                                         const ProblemSink& problems) {
  const std::uint64_t middle = middleLine(path, size);
  if (middle == 0 || middle >= size) return std::nullopt;

  std::vector<Problem> firstProblems;
  Playlists playlists;
  LogReader first(
      path, playlists,
      [&firstProblems](const Problem& p) { firstProblems.push_back(p); },
      LogRange{0, middle, {}});
  if (!first.readHeader()) return std::nullopt;

  SecondHalf second;
  const LogRange secondRange{middle, size - middle, first.firstHeader()};
  std::thread thread([&] { readSecondHalf(path, secondRange, second); });

  Collected collected;
  SummaryBuilder builder(gapSeconds);
  Match match;
  std::exception_ptr firstError;
  try {
    while (first.next(match)) {
      builder.add(match, playlists);
      if (wantPoints) addChartPoint(collected.points, match, playlists);
    }
  } catch (...) {
    firstError = std::current_exception();
  }
  thread.join();
  if (firstError) std::rethrow_exception(firstError);
  if (first.reachedEnd() || first.headerChanged() || second.tooManyPlaylists) {
    return std::nullopt;
  }
  if (second.error) std::rethrow_exception(second.error);

  if (problems) {
    for (const Problem& problem : firstProblems) problems(problem);
    for (Problem& problem : second.problems) {
      problem.line += first.linesRead();
      problems(problem);
    }
  }
  // The second half's playlists in the first half's table.
  std::vector<std::uint32_t> key(second.playlists.size());
  for (std::uint32_t k = 0; k < key.size(); ++k) {
    key[k] =
        playlists.intern(second.playlists[k].id, second.playlists[k].title);
  }
  // Rows without a time at the start of the second half take the first
  // half's last.
  const std::int64_t before = first.lastTime();
  second.ordered.forEach([&](const Ordered& row) {
    Match m;
    m.time = row.time == kNoTime && (row.flags & kTimeKnown) == 0 ? before
                                                                  : row.time;
    m.rating = row.rating;
    m.playlist = key[row.playlist];
    m.win = (row.flags & kWin) != 0;
    m.ranked = (row.flags & kRanked) != 0;
    m.timeKnown = (row.flags & kTimeKnown) != 0;
    builder.add(m, playlists);
    if (wantPoints) addChartPoint(collected.points, m, playlists);
  });
  for (std::uint32_t k = 0; k < second.totals.size(); ++k) {
    builder.addTotals(second.playlists[k].id, second.totals[k]);
  }
  collected.summary =
      builder.finish(playlists, first.skippedRows() + second.skipped);
  collected.inHalves = true;
  return collected;
}

}  // namespace

Collected collect(const std::vector<std::filesystem::path>& paths,
                  const Filter& filter, std::int64_t gapSeconds,
                  bool wantPoints, const ProblemSink& problems,
                  std::uint64_t parallelFrom) {
  MatchFilter matchFilter(filter);
  const bool filtering = matchFilter.active();
  if (paths.size() == 1 && !filtering &&
      std::thread::hardware_concurrency() >= 2) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(paths[0], error);
    const std::uint64_t size =
        regular ? std::filesystem::file_size(paths[0], error) : 0;
    if (!error && regular && size >= parallelFrom && size > 0) {
      if (auto collected = collectInHalves(paths[0], size, gapSeconds,
                                           wantPoints, problems)) {
        return std::move(*collected);
      }
    }
  }

  // One pass: the logs as one stream of matches, in time order; nothing is
  // kept per match but a chart's points.
  Collected collected;
  Playlists playlists;
  MergedLogs logs(paths, playlists, problems);
  SummaryBuilder builder(gapSeconds);
  Match match;
  while (logs.next(match)) {
    if (filtering && !matchFilter.keep(match, playlists)) {
      if (matchFilter.onlyEarlier(match, playlists)) {
        builder.addEarlier(match, playlists);
      }
      continue;
    }
    builder.add(match, playlists);
    if (wantPoints) addChartPoint(collected.points, match, playlists);
  }
  collected.unmatched = matchFilter.unmatched();
  collected.summary = builder.finish(playlists, logs.skippedRows());
  return collected;
}

}  // namespace vantrelo::report
