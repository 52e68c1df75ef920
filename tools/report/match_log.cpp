// Log rows to matches: header names to columns, old rows mended, every
// field checked, and each row that fails reported with its line.
#include "match_log.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <span>

#include "text.h"

namespace vantrelo::report {

namespace {

// Each value is a slot in Layout::index and a position in kColumnText, so the three keep one order
// and one length (kColumns, 12): a column added here needs its text at the same place and a larger
// kColumns.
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
};

constexpr std::string_view kColumnText[] = {
    "Assists",     "Demos",  "Goals", "MMR",   "MVP",       "Playlist",
    "Playlist ID", "Ranked", "Saves", "Shots", "Timestamp", "Win"};

// Names are matched exactly and in any order. Since a header must have Win and Playlist ID, both
// have a place in every layout, and readRow can quote their fields in a message without first
// asking whether they exist.
bool isHeader(std::span<const std::string_view> fields) {
  const auto has = [&](std::string_view name) {
    return std::find(fields.begin(), fields.end(), name) != fields.end();
  };
  return has("Win") && has("Playlist ID");
}

bool blank(std::span<const std::string_view> fields) {
  return fields.size() == 1 && fields[0].empty();
}

// The whole of `text` as a decimal number of the type.
template <typename Integer>
bool integer(std::string_view text, Integer& out) {
  // from_chars skips no spaces and takes no plus sign, and the end check turns away trailing text:
  // "12a" parses as 12 but stops short of `end`, so it fails. A number too large for the type
  // fails through `error`.
  const char* const end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && ptr == end && !text.empty();
}

bool isInteger(std::string_view text) {
  std::int64_t ignored = 0;
  return integer(text, ignored);
}

std::string fieldCount(std::size_t have, std::size_t want) {
  return std::to_string(have) + (have == 1 ? " field" : " fields") +
         " where the header has " + std::to_string(want);
}

std::string shownText(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& c : shown) {
    // The cast matters where char is signed: bytes of 0x80 and up, which make up UTF-8 letters,
    // would otherwise be negative and turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (text.size() > kShown) shown += "...";
  // Mended only after the cut, since 40 bytes may end in the middle of a character.
  return "'" + validUtf8(shown) + "'";
}

}  // namespace

std::uint32_t Playlists::intern(std::int32_t id, std::string_view title) {
  // A log names a handful of playlists: looking through them is quicker
  // than the index. Titles are kept as valid UTF-8, so a title that was not
  // is found through the index.
  constexpr std::size_t kLookThrough = 32;
  for (std::size_t k = 0; k < keys_.size() && k < kLookThrough; ++k) {
    if (keys_[k].id == id && keys_[k].title == title) {
      return static_cast<std::uint32_t>(k);
    }
  }
  const std::string valid = validUtf8(title);
  // The new index is the size of keys_ before the push_back below, so it is the position the key
  // then takes. Both containers must grow together, and keys_ must never be reordered, because
  // matches hold these indices.
  const auto [at, added] =
      index_.try_emplace({id, valid}, static_cast<std::uint32_t>(keys_.size()));
  if (added) keys_.push_back({id, valid});
  return at->second;
}

// reader_ is built on *in_, so in_ has to stay declared before it in the class: members are
// initialised in that order, not in this list's.
LogReader::LogReader(std::unique_ptr<std::istream> in, std::string name,
                     Playlists& playlists, ProblemSink problems)
    : in_(std::move(in)),
      reader_(*in_),
      name_(std::move(name)),
      playlists_(playlists),
      problems_(std::move(problems)) {}

// Counts the row even when there is no sink to tell.
void LogReader::skip(std::uint64_t line, std::string message) {
  ++skipped_;
  if (problems_) problems_({name_, line, std::move(message)});
}

// Called for every header row met, so a file may change its columns partway. Rows already held
// keep what was read under their own header, and names not in kColumnText are passed over.
void LogReader::setLayout(std::span<const std::string_view> header) {
  std::fill(std::begin(layout_.index), std::end(layout_.index), -1);
  layout_.width = header.size();
  for (std::size_t i = header.size(); i-- > 0;) {  // first of repeated names
    for (int c = 0; c < kColumns; ++c) {
      if (header[i] == kColumnText[c]) layout_.index[c] = static_cast<int>(i);
    }
  }
  haveHeader_ = true;
}

// Only notes the problem; place() counts and reports it later, so that problems come out in row
// order even when rows are being held. The false it returns lets readRow end with `return
// fail(...)`.
bool LogReader::fail(Row& row, std::string message) {
  row.skipped = true;
  row.problem = {name_, reader_.line(), std::move(message)};
  return false;
}

// Stops at the first field that does not read. The playlist is interned last, so a row that fails
// here adds none to playlists_.
bool LogReader::readRow(std::span<const std::string_view> fields, Row& row) {
  const std::size_t width = layout_.width;
  const int playlistAt = layout_.index[kPlaylist];
  std::size_t extra = 0;
  std::string prefix;  // for a row mended from pieces
  // Old logs wrote a playlist title with a comma unquoted: its pieces are
  // joined back, provided the fields after it then read as they should.
  if (fields.size() != width) {
    if (fields.size() < width || playlistAt < 0) {
      return fail(row, fieldCount(fields.size(), width));
    }
    // With Playlist at 5 and Playlist ID at 6 under a header of 13, a row of 14 fields has one
    // extra: fields 5 and 6 are the title's pieces, and the id is read from field 7.
    extra = fields.size() - width;
    // A half-written row with the next one run on after it also has too
    // many fields, and the run-on row's numbers would end up in the title.
    const auto first = static_cast<std::size_t>(playlistAt);
    // Checks all extra + 1 pieces. A title with a piece of digits alone, such as "1,000", is
    // therefore skipped rather than mended.
    for (std::size_t i = first; i <= first + extra; ++i) {
      if (isInteger(fields[i])) {
        return fail(row, fieldCount(fields.size(), width) +
                             ", and the extra ones are not pieces of a "
                             "playlist title");
      }
    }
    prefix = fieldCount(fields.size(), width) +
             ", and with the extra ones taken as part of the playlist title, ";
  }
  // Where a column's field is, -1 when the header lacks it.
  const auto at = [&](Column column) -> std::ptrdiff_t {
    const int index = layout_.index[column];
    if (index < 0) return -1;
    // Only columns to the right of the title move; those before it stay where the header has them.
    return index > playlistAt ? index + static_cast<std::ptrdiff_t>(extra)
                              : index;
  };
  const auto text = [&](Column column) {
    return fields[static_cast<std::size_t>(at(column))];
  };
  const auto badNumber = [&](Column column) {
    return fail(row, prefix + std::string(kColumnText[column]) + " is " +
                         shownText(text(column)) + ", not a number");
  };

  Match& match = row.match;
  match = Match{};
  const std::string_view win = at(kWin) >= 0 ? text(kWin) : "";
  if (win != "0" && win != "1") {
    return fail(row, prefix + "Win is " + shownText(win) + ", not 0 or 1");
  }
  match.win = win == "1";
  std::int32_t id = 0;
  if (at(kPlaylistId) < 0 || !integer(text(kPlaylistId), id)) {
    return badNumber(kPlaylistId);
  }
  // A column the header lacks counts as 0.
  const std::pair<Column, std::int32_t*> counts[] = {{kGoals, &match.goals},
                                                     {kAssists, &match.assists},
                                                     {kSaves, &match.saves},
                                                     {kShots, &match.shots},
                                                     {kDemos, &match.demos}};
  for (const auto& [column, value] : counts) {
    if (at(column) >= 0 && !integer(text(column), *value)) {
      return badNumber(column);
    }
  }
  for (const auto& [column, flag] :
       {std::pair{kRanked, &match.ranked}, std::pair{kMvp, &match.mvp}}) {
    // Unsigned, so a negative flag is not a number here, while any value above 0 counts as set.
    std::uint32_t value = 0;
    if (at(column) >= 0 && !integer(text(column), value)) {
      return badNumber(column);
    }
    *flag = value != 0;
  }
  // An empty rating is allowed and leaves kNoRating in place, unlike an empty count or flag, which
  // fails the row.
  if (at(kMmr) >= 0 && !text(kMmr).empty() &&
      !integer(text(kMmr), match.rating)) {
    return badNumber(kMmr);
  }
  row.slashed = Timestamp{};
  if (at(kTimestamp) >= 0 && !text(kTimestamp).empty()) {
    const std::string_view stamp = text(kTimestamp);
    const Timestamp read = stamps_.read(stamp);
    switch (read.kind) {
      case Timestamp::Kind::kTime:
        match.time = read.time;
        match.timeKnown = true;
        break;
      case Timestamp::Kind::kSlashed:
        row.slashed = read;
        // Copied, because the row may be held while the reader goes on to later records, and
        // place() may still need the text for a message.
        row.stampText = stamp;
        match.timeKnown = true;
        break;
      case Timestamp::Kind::kInvalid:
        return fail(row, prefix + "Timestamp is " + shownText(stamp) +
                             ", not a date and time (YYYY-MM-DD HH:MM:SS)");
    }
  }

  std::string_view title;
  if (playlistAt >= 0) {
    const auto first = static_cast<std::size_t>(playlistAt);
    title = fields[first];
    if (extra > 0) {
      // Joined in a member because `title` is only a view: the text has to last until intern() has
      // copied it.
      title_.assign(fields[first]);
      for (std::size_t i = first + 1; i <= first + extra; ++i) {
        title_ += ',';
        title_ += fields[i];
      }
      title = title_;
    }
  }
  match.playlist = playlists_.intern(id, title);
  return true;
}

// One number above 12 settles it: 13/5 means day first, 5/13 month first, while 4/5 or 13/14 tells
// nothing. The first answer stands for the rest of the file.
void LogReader::learnOrder(const Timestamp& stamp) {
  if (order_ != Order::kUnknown) return;
  if (stamp.first > 12 && stamp.second <= 12) order_ = Order::kDayFirst;
  if (stamp.second > 12 && stamp.first <= 12) order_ = Order::kMonthFirst;
}

// Must be called in file order, since lastTime_ passes from each placed row to the next ones
// without a time. A skipped row leaves lastTime_ as it was.
bool LogReader::place(Row& row) {
  if (row.skipped) {
    skip(row.problem.line, std::move(row.problem.message));
    return false;
  }
  Match& match = row.match;
  if (row.slashed.kind == Timestamp::Kind::kSlashed) {
    const Timestamp& stamp = row.slashed;
    std::optional<std::int64_t> time;
    if (order_ != Order::kUnknown) {
      time = slashedTime(stamp, order_ == Order::kMonthFirst);
    } else if (stamp.first == stamp.second) {
      // Equal numbers, as in 7/7, give the same date either way, so the order need not be known.
      time = slashedTime(stamp, true);
    } else {
      // Reached only once the file has ended, as next() holds such rows until then or until the
      // order is learnt.
      skip(row.problem.line,
           "Timestamp is " + shownText(row.stampText) +
               ": which number is the month is unknown, since no date in "
               "this file has a day above 12");
      return false;
    }
    if (!time) {
      skip(row.problem.line,
           "Timestamp is " + shownText(row.stampText) + ", not a date (read " +
               (order_ == Order::kMonthFirst ? "month" : "day") +
               " first, as other dates in this file show)");
      return false;
    }
    match.time = *time;
  }
  if (match.timeKnown) {
    lastTime_ = match.time;
  } else {
    match.time = lastTime_;
  }
  return true;
}

// Each record is read, then placed at once or queued in held_. The queue empties from the front
// when the order is learnt or the file ends, one match per call, before anything more is read.
bool LogReader::next(Match& match) {
  for (;;) {
    // Rows held for the date order go out, in order, once it is known.
    while (!held_.empty() && (order_ != Order::kUnknown || ended_)) {
      Row row = std::move(held_.front());
      held_.pop_front();
      if (place(row)) {
        match = row.match;
        return true;
      }
    }
    if (ended_) return false;

    Row row;
    switch (reader_.next()) {
      case CsvReader::Result::kEnd:
        ended_ = true;
        // Goes round once more, so that rows still held are placed or reported before the end is
        // returned.
        continue;
      case CsvReader::Result::kReadError:
        throw LogError(name_ + ": cannot read the file");
      case CsvReader::Result::kTooLong:
        fail(row, "line longer than 1 MiB");
        break;
      case CsvReader::Result::kRecord: {
        const std::span<const std::string_view> fields = reader_.fields();
        if (blank(fields)) continue;
        if (isHeader(fields)) {
          setLayout(fields);
          continue;
        }
        if (!haveHeader_) {
          throw LogError(name_ + ": no header row: line " +
                         std::to_string(reader_.line()) +
                         " should name the columns (Assists,Demos,Goals,MMR,"
                         "MVP,Playlist,Playlist ID,Ranked,Saves,Score,Shots,"
                         "Timestamp,Win)");
        }
        if (!readRow(fields, row)) {
          // A stray quote may have joined the lines after this one to it;
          // read them again on their own.
          if (reader_.spansLines()) reader_.restartAfterFirstLine();
        }
        break;
      }
    }
    // Set for good rows too: place() may yet skip one for its date, after the reader has moved on.
    row.problem.line = reader_.line();
    if (row.slashed.kind == Timestamp::Kind::kSlashed) learnOrder(row.slashed);
    const bool waits = row.slashed.kind == Timestamp::Kind::kSlashed &&
                       order_ == Order::kUnknown &&
                       row.slashed.first != row.slashed.second;
    // Once one row waits, all later ones queue behind it, which keeps matches in order and
    // lastTime_ right. With 3/4 held, a 13/4 teaches day first but is queued as well; the next
    // round gives out 3/4 as 3 April, and 13/4 follows.
    if (!held_.empty() || waits) {
      held_.push_back(std::move(row));
      continue;
    }
    if (place(row)) {
      match = row.match;
      return true;
    }
  }
}

// The sizes come from readers_, not from the parameter, which has been moved from; readers_ must
// stay declared first for this to work.
MergedLogs::MergedLogs(std::vector<LogReader> readers)
    : readers_(std::move(readers)),
      heads_(readers_.size()),
      live_(readers_.size(), false) {}

bool MergedLogs::next(Match& match) {
  // A single log needs no merging, so its matches go straight through and heads_ stays unused.
  if (readers_.size() == 1) return readers_[0].next(match);
  if (!started_) {
    // Every log's first match must be in heads_ before any two can be compared.
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      live_[i] = readers_[i].next(heads_[i]);
    }
    started_ = true;
  }
  std::size_t pick = readers_.size();
  for (std::size_t i = 0; i < readers_.size(); ++i) {
    // The strict < leaves a tie with the log given first. Only heads are compared: with times 10
    // then 5 in one log and 7 in another, the result is 7, 10, 5.
    if (live_[i] &&
        (pick == readers_.size() || heads_[i].time < heads_[pick].time)) {
      pick = i;
    }
  }
  if (pick == readers_.size()) return false;
  match = heads_[pick];
  // Refills only the log just taken from; when it has ended, its live_ turns false and it is not
  // asked again.
  live_[pick] = readers_[pick].next(heads_[pick]);
  return true;
}

// Grows as the logs are read, so it is the full count only after next() has returned false.
std::uint64_t MergedLogs::skippedRows() const {
  std::uint64_t skipped = 0;
  for (const LogReader& reader : readers_) skipped += reader.skippedRows();
  return skipped;
}

}  // namespace vantrelo::report
