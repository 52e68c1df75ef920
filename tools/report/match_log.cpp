// Log rows to matches: header names to columns, old rows mended, every
// field checked, and each row that fails reported with its line.

#include "match_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "csv_reader.h"

namespace vantrelo::report {

namespace {

enum Column {
  kAssists,
  kDemos,
  kGoals,
  kMmr,
  kMvp,
  kPlaylist,
  kPlaylistId,
  kRanked,
  kSaves,
  kShots,
  kTimestamp,
  kWin,
  kColumnCount
};

constexpr std::string_view kColumnText[kColumnCount] = {
    "Assists",     "Demos",  "Goals", "MMR",   "MVP",       "Playlist",
    "Playlist ID", "Ranked", "Saves", "Shots", "Timestamp", "Win"};

// Where each known column sits in the rows under one header; -1 if absent.
struct Layout {
  int index[kColumnCount];
  std::size_t width = 0;
};

bool isHeader(std::span<const std::string_view> fields) {
  bool win = false;
  bool playlistId = false;
  for (const std::string_view field : fields) {
    win = win || field == "Win";
    playlistId = playlistId || field == "Playlist ID";
  }
  return win && playlistId;
}

Layout layoutOf(std::span<const std::string_view> header) {
  Layout layout{};
  std::fill(std::begin(layout.index), std::end(layout.index), -1);
  layout.width = header.size();
  for (std::size_t i = header.size(); i-- > 0;) {  // first of repeated names
    for (int c = 0; c < kColumnCount; ++c) {
      if (header[i] == kColumnText[c]) layout.index[c] = static_cast<int>(i);
    }
  }
  return layout;
}

bool blank(std::span<const std::string_view> fields) {
  return fields.size() == 1 && fields[0].empty();
}

// Decimal text as from_chars reads it (an optional "-", digits), faster for
// the short numbers of a log. (A bool and an out-parameter: an optional
// returned in a register costs a stall on every field.)
template <typename Integer>
bool integer(std::string_view text, Integer& out) {
  constexpr bool kSigned = std::numeric_limits<Integer>::is_signed;
  std::size_t i = 0;
  const bool negative = kSigned && !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size() || text.size() - i > 19) return false;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const auto digit = static_cast<unsigned>(text[i]) - unsigned{'0'};
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  constexpr auto kMax =
      static_cast<std::uint64_t>(std::numeric_limits<Integer>::max());
  if (value > kMax + (negative ? 1 : 0)) return false;
  // Modulo 2^64, then to the type: exact for every value in range.
  out = static_cast<Integer>(negative ? std::uint64_t{0} - value : value);
  return true;
}

#if defined(__GNUC__)
#define REPORT_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define REPORT_ALWAYS_INLINE inline
#endif

// integer(), with the short unsigned numbers most fields hold read without
// a loop.
template <typename Integer>
REPORT_ALWAYS_INLINE bool smallInteger(std::string_view text, Integer& out) {
  const auto digit = [&](std::size_t i) {
    return static_cast<unsigned>(text[i]) - unsigned{'0'};
  };
  // Each digit, as an unsigned, is at most 9 exactly when it is one.
  if (text.size() == 1) {
    const unsigned a = digit(0);
    out = static_cast<Integer>(a);
    return a <= 9;
  }
  if (!text.empty() && text[0] == '-') return integer(text, out);
  switch (text.size()) {
    case 2: {
      const unsigned a = digit(0);
      const unsigned b = digit(1);
      out = static_cast<Integer>(a * 10 + b);
      return (a <= 9) & (b <= 9);
    }
    case 3: {
      const unsigned a = digit(0);
      const unsigned b = digit(1);
      const unsigned c = digit(2);
      out = static_cast<Integer>(a * 100 + b * 10 + c);
      return (a <= 9) & (b <= 9) & (c <= 9);
    }
    case 4: {
      const unsigned a = digit(0);
      const unsigned b = digit(1);
      const unsigned c = digit(2);
      const unsigned d = digit(3);
      out = static_cast<Integer>(a * 1000 + b * 100 + c * 10 + d);
      return (a <= 9) & (b <= 9) & (c <= 9) & (d <= 9);
    }
    default:
      return integer(text, out);
  }
}

bool isInteger(std::string_view text) {
  std::int64_t ignored = 0;
  return integer(text, ignored);
}

bool isSigned32(std::string_view text) {
  std::int32_t ignored = 0;
  return integer(text, ignored);
}

bool isUnsigned32(std::string_view text) {
  std::uint32_t ignored = 0;
  return integer(text, ignored);
}

// "HH:MM:SS" as seconds into the day, as parseClock reads it.
inline bool clockField(std::string_view text, std::int64_t& out) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  const auto digit = [&](std::size_t i) {
    return static_cast<unsigned>(text[i]) - unsigned{'0'};
  };
  const unsigned h1 = digit(0), h0 = digit(1), m1 = digit(3), m0 = digit(4),
                 s1 = digit(6), s0 = digit(7);
  const unsigned hours = h1 * 10 + h0;
  const unsigned minutes = m1 * 10 + m0;
  const unsigned seconds = s1 * 10 + s0;
  const bool digits =
      (h1 <= 9) & (h0 <= 9) & (m1 <= 9) & (m0 <= 9) & (s1 <= 9) & (s0 <= 9);
  if (!digits || hours > 23 || minutes > 59 || seconds > 60) {
    return false;
  }
  out = hours * 3600 + minutes * 60 + seconds;
  return true;
}

std::string fieldCount(std::size_t have, std::size_t want) {
  return std::to_string(have) + (have == 1 ? " field" : " fields") +
         " where the header has " + std::to_string(want);
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (text.size() > kShown) shown += "...";
  return "'" + shown + "'";
}

class FileCloser {
 public:
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Reads one file's rows as matches.
class LogReader::Impl {
 public:
  Impl(const std::filesystem::path& path, Playlists& playlists,
       ProblemSink problems, const LogRange& range)
      : name_(path.string()),
        playlists_(playlists),
        problems_(std::move(problems)) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      throw LogError(name_ + ": cannot read: it is a directory");
    }
    errno = 0;
    file_.reset(std::fopen(name_.c_str(), "rb"));
    if (!file_) {
      throw LogError(name_ + ": cannot open: " +
                     (errno != 0 ? std::strerror(errno) : "unknown error"));
    }
    if (range.offset > 0 &&
        std::fseek(file_.get(), static_cast<long>(range.offset), SEEK_SET) !=
            0) {
      throw LogError(name_ + ": cannot read the file: " + std::strerror(errno));
    }
    reader_ = std::make_unique<CsvReader>(file_.get(), range.length,
                                          range.offset == 0);
    if (!range.header.empty()) {
      firstHeader_ = range.header;
      const std::vector<std::string_view> fields(range.header.begin(),
                                                 range.header.end());
      setLayout(fields);
    }
  }

  bool readHeader() {
    Match ignored;
    headerOnly_ = true;
    const bool found = next(ignored);
    headerOnly_ = false;
    return found;
  }

  const std::vector<std::string>& firstHeader() const { return firstHeader_; }
  bool headerChanged() const { return headerChanged_; }
  bool reachedEnd() const { return reader_->reachedEnd(); }
  std::uint64_t linesRead() const { return reader_->linesRead(); }
  std::int64_t lastTime() const { return lastTime_; }

  bool next(Match& match) {
    for (;;) {
      switch (reader_->next()) {
        case CsvReader::Result::kEnd:
          return false;
        case CsvReader::Result::kReadError:
          throw LogError(name_ +
                         ": cannot read the file: " + std::strerror(errno));
        case CsvReader::Result::kTooLong:
          skip(reader_->line(), "line longer than 1 MiB");
          continue;
        case CsvReader::Result::kRecord:
          break;
      }
      const std::span<const std::string_view> fields = reader_->fields();
      if (blank(fields)) continue;
      if (mayBeHeader(fields) && isHeader(fields)) {
        if (firstHeader_.empty()) {
          firstHeader_.assign(fields.begin(), fields.end());
        } else if (!std::equal(fields.begin(), fields.end(),
                               firstHeader_.begin(), firstHeader_.end())) {
          headerChanged_ = true;
        }
        setLayout(fields);
        if (headerOnly_) return true;
        continue;
      }
      if (!haveHeader_) {
        throw LogError(
            name_ + ": no header row: line " + std::to_string(reader_->line()) +
            " should name the columns (Assists,Demos,Goals,MMR,MVP,Playlist,"
            "Playlist ID,Ranked,Saves,Score,Shots,Timestamp,Win)");
      }
      if (readRow(fields, match)) return true;
      skip(reader_->line(), error_);
      // A stray quote may have joined the lines after this one to it; read
      // them again on their own.
      if (reader_->spansLines()) reader_->restartAfterFirstLine();
    }
  }

  std::uint64_t skippedRows() const { return skipped_; }

 private:
  void skip(std::uint64_t line, const std::string& why) {
    ++skipped_;
    if (problems_) problems_({name_, line, why});
  }

  bool fail(std::string message) {
    if (extra_ > 0) {
      message = fieldCount(width_, layout_.width) +
                ", and with the extra ones taken as part of the playlist "
                "title, " +
                message;
    }
    error_ = std::move(message);
    return false;
  }

  bool badNumber(Column column, std::string_view text) {
    return fail(std::string(kColumnText[column]) + " is " + quoted(text) +
                ", not a number");
  }

  // Where each column's field is in a row with `extra` fields more than the
  // header; -1 for a column the header lacks.
  struct Positions {
    std::ptrdiff_t at[kColumnCount];
  };
  Positions positionsFor(std::size_t extra) const {
    Positions positions;
    for (int c = 0; c < kColumnCount; ++c) {
      const int at = layout_.index[c];
      positions.at[c] = at < 0 ? -1
                        : at > layout_.index[kPlaylist]
                            ? static_cast<std::ptrdiff_t>(at) +
                                  static_cast<std::ptrdiff_t>(extra)
                            : at;
    }
    return positions;
  }

  void setLayout(std::span<const std::string_view> header) {
    layout_ = layoutOf(header);
    plain_ = positionsFor(0);
    haveHeader_ = true;
  }

  // A data row has 0 or 1 where Win is; only a row without may be a header
  // (a header holds names, never a bare 0 or 1), and only it needs the
  // closer look.
  bool mayBeHeader(std::span<const std::string_view> fields) const {
    if (!haveHeader_ || fields.size() < layout_.width) return true;
    std::ptrdiff_t at = plain_.at[kWin];
    if (layout_.index[kWin] > layout_.index[kPlaylist]) {
      at += static_cast<std::ptrdiff_t>(fields.size() - layout_.width);
    }
    const std::string_view win = fields[static_cast<std::size_t>(at)];
    return !(win.size() == 1 && (win[0] == '0' || win[0] == '1'));
  }

  // The row as a match, or false with error_ set.
  bool readRow(std::span<const std::string_view> fields, Match& match) {
    const std::size_t width = layout_.width;
    width_ = fields.size();
    extra_ = 0;
    // Old logs wrote a playlist title with a comma unquoted: its pieces are
    // joined back, provided the fields after it then read as they should.
    if (fields.size() != width) {
      if (fields.size() < width || layout_.index[kPlaylist] < 0) {
        return fail(fieldCount(fields.size(), width));
      }
      const std::size_t extra = fields.size() - width;
      // A half-written row with the next one run on after it also has too
      // many fields, and the run-on row's numbers would end up in the title.
      const auto first = static_cast<std::size_t>(layout_.index[kPlaylist]);
      for (std::size_t i = first; i <= first + extra; ++i) {
        if (isInteger(fields[i])) {
          return fail(fieldCount(fields.size(), width) +
                      ", and the extra ones are not pieces of a playlist "
                      "title");
        }
      }
      extra_ = extra;
    }

    Positions shifted;
    if (extra_ > 0) shifted = positionsFor(extra_);
    const Positions& at = extra_ > 0 ? shifted : plain_;
    const auto text = [&](Column column) {
      return fields[static_cast<std::size_t>(at.at[column])];
    };

    match = Match{};
    const std::string_view win = text(kWin);
    if (win.size() == 1 && (win[0] == '0' || win[0] == '1')) {
      match.win = win[0] == '1';
    } else {
      return fail("Win is " + quoted(win) + ", not 0 or 1");
    }
    std::int32_t id = 0;
    if (!smallInteger(text(kPlaylistId), id)) {
      return badNumber(kPlaylistId, text(kPlaylistId));
    }
    // The counts and flags, each nearly always one digit; a column the
    // header lacks counts as 0. All are read, then a failure looked into.
    std::uint32_t ranked = 0;
    std::uint32_t mvp = 0;
    std::int32_t* const counts[] = {&match.goals, &match.assists, &match.saves,
                                    &match.shots, &match.demos};
    static constexpr Column kCounts[] = {kGoals, kAssists, kSaves, kShots,
                                         kDemos};
    std::uint32_t* const flags[] = {&ranked, &mvp};
    static constexpr Column kFlags[] = {kRanked, kMvp};
    bool ok = true;
    for (std::size_t i = 0; i < std::size(kCounts); ++i) {
      if (at.at[kCounts[i]] >= 0)
        ok &= smallInteger(text(kCounts[i]), *counts[i]);
    }
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
      if (at.at[kFlags[i]] >= 0) ok &= smallInteger(text(kFlags[i]), *flags[i]);
    }
    if (!ok) {
      for (const Column column : kCounts) {
        if (at.at[column] >= 0 && !isSigned32(text(column))) {
          return badNumber(column, text(column));
        }
      }
      for (const Column column : kFlags) {
        if (at.at[column] >= 0 && !isUnsigned32(text(column))) {
          return badNumber(column, text(column));
        }
      }
    }
    match.ranked = ranked != 0;
    match.mvp = mvp != 0;
    if (at.at[kMmr] >= 0 && !text(kMmr).empty() &&
        !smallInteger(text(kMmr), match.rating)) {
      return badNumber(kMmr, text(kMmr));
    }
    match.time = lastTime_;
    if (at.at[kTimestamp] >= 0 && !text(kTimestamp).empty()) {
      if (!timestamp(text(kTimestamp), match.time)) {
        return fail("Timestamp is " + quoted(text(kTimestamp)) +
                    ", not YYYY-MM-DD HH:MM:SS");
      }
      match.timeKnown = true;
      lastTime_ = match.time;
    }

    std::string_view title;
    if (layout_.index[kPlaylist] >= 0) {
      const auto first = static_cast<std::size_t>(layout_.index[kPlaylist]);
      title = fields[first];
      if (extra_ > 0) {
        title_.assign(fields[first]);
        for (std::size_t i = first + 1; i <= first + extra_; ++i) {
          title_ += ',';
          title_ += fields[i];
        }
        title = title_;
      }
    }
    match.playlist = playlists_.intern(id, title);
    return true;
  }

  // parseTimestamp, with the day of the row before remembered: rows of one
  // evening share it, and "YYYY-MM-DD " is compared as two words.
  bool timestamp(std::string_view text, std::int64_t& time) {
    std::int64_t clock = 0;
    if (text.size() == 19 && lastDayStart_ != kNoTime) {
      std::uint64_t head = 0;
      std::uint32_t tail = 0;
      std::memcpy(&head, text.data(), sizeof head);
      std::memcpy(&tail, text.data() + 7, sizeof tail);
      if (head == lastDayHead_ && tail == lastDayTail_) {
        if (!clockField(text.substr(11), clock)) return false;
        time = lastDayStart_ + clock;
        return true;
      }
    }
    const auto parsed = parseTimestamp(text);
    if (!parsed) return false;
    time = *parsed;
    clockField(text.substr(11), clock);
    std::memcpy(&lastDayHead_, text.data(), sizeof lastDayHead_);
    std::memcpy(&lastDayTail_, text.data() + 7, sizeof lastDayTail_);
    lastDayStart_ = time - clock;
    return true;
  }

  std::string name_;
  Playlists& playlists_;
  ProblemSink problems_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::unique_ptr<CsvReader> reader_;
  Layout layout_{};
  Positions plain_{};  // of the columns in a row as wide as the header
  std::vector<std::string> firstHeader_;
  bool headerChanged_ = false;
  bool headerOnly_ = false;  // readHeader(): stop at the header
  bool haveHeader_ = false;
  std::uint64_t skipped_ = 0;
  std::size_t width_ = 0;  // of the row at hand
  std::size_t extra_ = 0;  // its fields beyond the header's
  std::string error_;
  std::int64_t lastTime_ = kNoTime;
  // "YYYY-MM-DD " of lastDayStart_: bytes 0 to 7, and 7 to 10.
  std::uint64_t lastDayHead_ = 0;
  std::uint32_t lastDayTail_ = 0;
  std::int64_t lastDayStart_ = kNoTime;
  std::string title_;
};

LogReader::LogReader(const std::filesystem::path& path, Playlists& playlists,
                     ProblemSink problems, const LogRange& range)
    : impl_(std::make_unique<Impl>(path, playlists, std::move(problems),
                                   range)) {}
LogReader::LogReader(LogReader&&) noexcept = default;
LogReader& LogReader::operator=(LogReader&&) noexcept = default;
LogReader::~LogReader() = default;

bool LogReader::next(Match& match) { return impl_->next(match); }

std::uint64_t LogReader::skippedRows() const { return impl_->skippedRows(); }
bool LogReader::readHeader() { return impl_->readHeader(); }
const std::vector<std::string>& LogReader::firstHeader() const {
  return impl_->firstHeader();
}
bool LogReader::headerChanged() const { return impl_->headerChanged(); }
bool LogReader::reachedEnd() const { return impl_->reachedEnd(); }
std::uint64_t LogReader::linesRead() const { return impl_->linesRead(); }
std::int64_t LogReader::lastTime() const { return impl_->lastTime(); }

namespace {

// a == b for the short texts titles are, without a call for each row.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8 && n <= 16) {
    std::uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  return a == b;
}

}  // namespace

std::uint32_t Playlists::intern(std::int32_t id, std::string_view title) {
  // Each small id remembers its latest key: an id nearly always comes with
  // the same title.
  const bool small = id >= 0 && id < kSmallIds;
  if (small) {
    const std::uint32_t known = byId_[static_cast<std::size_t>(id)];
    if (known != kNone && sameText(keys_[known].title, title)) return known;
  }
  std::string key = std::to_string(id) + '\n' + std::string(title);
  const auto found = index_.find(key);
  std::uint32_t at = 0;
  if (found != index_.end()) {
    at = found->second;
  } else {
    at = static_cast<std::uint32_t>(keys_.size());
    keys_.push_back({id, std::string(title)});
    index_.emplace(std::move(key), at);
  }
  if (small) byId_[static_cast<std::size_t>(id)] = at;
  return at;
}

MergedLogs::MergedLogs(const std::vector<std::filesystem::path>& paths,
                       Playlists& playlists, const ProblemSink& problems) {
  for (const auto& path : paths) {
    readers_.emplace_back(path, playlists, problems);
  }
  heads_.resize(readers_.size());
  live_.resize(readers_.size(), false);
}

bool MergedLogs::next(Match& match) {
  if (readers_.size() == 1) return readers_[0].next(match);
  if (!started_) {
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      live_[i] = readers_[i].next(heads_[i]);
    }
    started_ = true;
  }
  std::size_t pick = readers_.size();
  for (std::size_t i = 0; i < readers_.size(); ++i) {
    if (live_[i] &&
        (pick == readers_.size() || heads_[i].time < heads_[pick].time)) {
      pick = i;
    }
  }
  if (pick == readers_.size()) return false;
  match = heads_[pick];
  live_[pick] = readers_[pick].next(heads_[pick]);
  return true;
}

std::uint64_t MergedLogs::skippedRows() const {
  std::uint64_t skipped = 0;
  for (const LogReader& reader : readers_) skipped += reader.skippedRows();
  return skipped;
}

void readLogFiles(const std::vector<std::filesystem::path>& paths,
                  MatchLog& log, const ProblemSink& problems) {
  MergedLogs logs(paths, log.playlists, problems);
  Match match;
  while (logs.next(match)) log.matches.push_back(match);
  log.skippedRows += logs.skippedRows();
}

}  // namespace vantrelo::report
