// Log rows to matches: header names to columns, old rows mended, every
// field checked, and each row that fails reported with its line.
#include "read/read_log.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/utf8.h"

namespace vantrelo::report {

namespace {

bool isHeader(std::span<const std::string_view> fields) {
  const auto has = [&](std::string_view name) {
    return std::find(fields.begin(), fields.end(), name) != fields.end();
  };
  return has(logcolumn::kWin) && has(logcolumn::kPlaylistId);
}

bool blank(std::span<const std::string_view> fields) {
  return fields.size() == 1 && fields[0].empty();
}

// The whole of `text` as a decimal number of the type.
template <typename Integer>
bool integer(std::string_view text, Integer& out) {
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
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (text.size() > kShown) shown += "...";
  return "'" + validUtf8(shown) + "'";
}

std::string_view nameOf(Field field) {
  for (const ColumnUse& use : kColumnUses) {
    if (use.field == field) return use.name;
  }
  return {};
}

// Where the layout keeps a field's column, and a statistic's (by its index
// in kStats).
constexpr std::size_t slotOf(Field field) {
  return static_cast<std::size_t>(field);
}
constexpr std::size_t statSlot(std::size_t stat) { return kFields + stat; }

std::string headerText() {
  std::string text = logHeader();
  text.erase(text.find_last_not_of("\r\n") + 1);
  return text;
}

}  // namespace

struct LogReader::Cells {
  std::span<const std::string_view> fields;
  const decltype(LogReader::layout_)* layout;
  std::size_t extra = 0;  // title pieces past the first, in an old row
  std::string prefix;     // what a message about a mended row starts with

  // Where a slot's column is in the row, -1 when the header lacks it.
  std::ptrdiff_t at(std::size_t slot) const {
    const int index = (*layout)[slot];
    const int title = (*layout)[slotOf(Field::kPlaylist)];
    if (index < 0) return -1;
    return index > title ? index + static_cast<std::ptrdiff_t>(extra) : index;
  }
  bool has(std::size_t slot) const { return at(slot) >= 0; }
  std::string_view text(std::size_t slot) const {
    return fields[static_cast<std::size_t>(at(slot))];
  }
  std::ptrdiff_t at(Field field) const { return at(slotOf(field)); }
  bool has(Field field) const { return has(slotOf(field)); }
  std::string_view text(Field field) const { return text(slotOf(field)); }
};

LogReader::LogReader(std::unique_ptr<std::istream> in, std::string name,
                     ProblemSink problems)
    : in_(std::move(in)),
      reader_(*in_),
      name_(std::move(name)),
      problems_(std::move(problems)) {}

void LogReader::skip(std::uint64_t line, std::string message) {
  ++skipped_;
  if (problems_) problems_({name_, line, std::move(message)});
}

void LogReader::setLayout(std::span<const std::string_view> header) {
  layout_.fill(-1);
  width_ = header.size();
  for (std::size_t i = header.size(); i-- > 0;) {  // first of repeated names
    const int column = static_cast<int>(i);
    for (const ColumnUse& use : kColumnUses) {
      if (use.field != Field::kIgnored && header[i] == use.name) {
        layout_[slotOf(use.field)] = column;
      }
    }
    for (std::size_t stat = 0; stat < std::size(kStats); ++stat) {
      if (header[i] == kStats[stat].column) layout_[statSlot(stat)] = column;
    }
  }
  haveHeader_ = true;
}

bool LogReader::fail(Row& row, std::string message) {
  row.problem = std::move(message);
  return false;
}

// Old logs wrote a playlist title with a comma unquoted: its pieces are
// joined back, provided the fields after it then read as they should.
std::optional<LogReader::Cells> LogReader::mendTitle(
    std::span<const std::string_view> fields, Row& row) {
  Cells cells{fields, &layout_, 0, {}};
  if (fields.size() == width_) return cells;
  const int title = layout_[slotOf(Field::kPlaylist)];
  if (fields.size() < width_ || title < 0) {
    fail(row, fieldCount(fields.size(), width_));
    return std::nullopt;
  }
  cells.extra = fields.size() - width_;
  // A half-written row with the next one run on after it also has too many
  // fields, and the run-on row's numbers would end up in the title.
  const auto first = static_cast<std::size_t>(title);
  for (std::size_t i = first; i <= first + cells.extra; ++i) {
    if (isInteger(fields[i])) {
      fail(row, fieldCount(fields.size(), width_) +
                    ", and the extra ones are not pieces of a playlist title");
      return std::nullopt;
    }
  }
  cells.prefix =
      fieldCount(fields.size(), width_) +
      ", and with the extra ones taken as part of the playlist title, ";
  return cells;
}

bool LogReader::readNumbers(const Cells& cells, Row& row) {
  Match& match = row.match;
  const auto badNumber = [&](std::size_t slot, std::string_view name) {
    return fail(row, cells.prefix + std::string(name) + " is " +
                         shownText(cells.has(slot) ? cells.text(slot) : "") +
                         ", not a number");
  };
  const auto badField = [&](Field field) {
    return badNumber(slotOf(field), nameOf(field));
  };
  const std::string_view win =
      cells.has(Field::kWin) ? cells.text(Field::kWin) : std::string_view();
  if (win != "0" && win != "1") {
    return fail(row,
                cells.prefix + "Win is " + shownText(win) + ", not 0 or 1");
  }
  match.win = win == "1";
  if (!cells.has(Field::kPlaylistId) ||
      !integer(cells.text(Field::kPlaylistId), match.playlistId)) {
    return badField(Field::kPlaylistId);
  }
  // A column the header lacks counts as 0.
  for (std::size_t stat = 0; stat < std::size(kStats); ++stat) {
    const std::size_t slot = statSlot(stat);
    std::int32_t value = 0;
    if (cells.has(slot) && !integer(cells.text(slot), value)) {
      return badNumber(slot, kStats[stat].column);
    }
    match.stats.*kStats[stat].value = value;
  }
  for (const auto& [field, flag] : {std::pair{Field::kRanked, &match.ranked},
                                    std::pair{Field::kMvp, &match.mvp}}) {
    std::uint32_t value = 0;
    if (cells.has(field) && !integer(cells.text(field), value)) {
      return badField(field);
    }
    *flag = value != 0;
  }
  if (cells.has(Field::kMmr) && !cells.text(Field::kMmr).empty() &&
      !integer(cells.text(Field::kMmr), match.rating)) {
    return badField(Field::kMmr);
  }
  return true;
}

bool LogReader::readTime(const Cells& cells, Row& row) {
  if (!cells.has(Field::kTimestamp) || cells.text(Field::kTimestamp).empty()) {
    return true;
  }
  const std::string_view text = cells.text(Field::kTimestamp);
  const Timestamp stamp = readTimestamp(text);
  switch (stamp.kind) {
    case Timestamp::Kind::kTime:
      row.match.time = stamp.time;
      return true;
    case Timestamp::Kind::kSlashed:
      row.slashed = stamp;
      row.stampText = text;
      return true;
    case Timestamp::Kind::kInvalid:
      break;
  }
  return fail(row, cells.prefix + "Timestamp is " + shownText(text) +
                       ", not a date and time (YYYY-MM-DD HH:MM:SS)");
}

void LogReader::readTitle(const Cells& cells, Match& match) {
  if (!cells.has(Field::kPlaylist)) return;
  const auto first = static_cast<std::size_t>(cells.at(Field::kPlaylist));
  std::string& title = match.playlistTitle;
  title.assign(cells.fields[first]);
  for (std::size_t i = first + 1; i <= first + cells.extra; ++i) {
    title += ',';
    title += cells.fields[i];
  }
  const bool ascii = std::all_of(title.begin(), title.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
  if (!ascii) title = validUtf8(title);
}

bool LogReader::readRow(std::span<const std::string_view> fields, Row& row) {
  const std::optional<Cells> cells = mendTitle(fields, row);
  if (!cells) return false;
  std::string title = std::move(row.match.playlistTitle);
  row.match = Match{};
  row.match.playlistTitle = std::move(title);  // its room, not its text
  row.match.playlistTitle.clear();
  row.slashed = Timestamp{};
  if (!readNumbers(*cells, row) || !readTime(*cells, row)) return false;
  readTitle(*cells, row.match);
  return true;
}

bool LogReader::readyMatch(Row& row) {
  if (row.problem) {
    skip(row.line, std::move(*row.problem));
    return false;
  }
  Match& match = row.match;
  if (row.slashed.kind == Timestamp::Kind::kSlashed) {
    std::string why;
    match.time = dates_.timeOf(row.slashed, why);
    if (!match.time) {
      skip(row.line, "Timestamp is " + shownText(row.stampText) + why);
      return false;
    }
  }
  if (match.time) lastSortTime_ = match.time;
  match.sortTime = lastSortTime_;
  return true;
}

// The next record into `row`; false at the end of the log.
bool LogReader::readRecord(Row& row) {
  for (;;) {
    row.problem.reset();
    switch (reader_.next()) {
      case CsvReader::Result::kEnd:
        return false;
      case CsvReader::Result::kReadError:
        throw LogError(name_ + ": cannot read the file");
      case CsvReader::Result::kTooLong:
        row.line = reader_.line();
        return !fail(row, "line longer than 1 MiB");
      case CsvReader::Result::kRecord:
        break;
    }
    const std::span<const std::string_view> fields = reader_.fields();
    if (blank(fields)) continue;
    if (isHeader(fields)) {
      setLayout(fields);
      continue;
    }
    row.line = reader_.line();
    if (!haveHeader_) return readHeaderless(fields, row);
    // A stray quote may have joined the lines after this one to it; they
    // are read again on their own.
    if (!readRow(fields, row) && reader_.spansLines()) {
      reader_.restartAfterFirstLine();
    }
    return true;
  }
}

// A log whose header was lost (the writer once remade a deleted log
// without one) still starts with one of its rows in the plugin's own
// column order: read that way, said once. Anything else is no log.
bool LogReader::readHeaderless(std::span<const std::string_view> fields,
                               Row& row) {
  if (fields.size() == kLogColumns.size()) {
    setLayout(kLogColumns);
    if (readRow(fields, row)) {
      if (problems_) {
        problems_(
            {name_, row.line,
             "its header row is missing; read in the plugin's column order (" +
                 headerText() + ")",
             Problem::Kind::kNote});
      }
      return true;
    }
  }
  throw LogError(name_ + ": no header row: line " + std::to_string(row.line) +
                 " should name the columns (" + headerText() + ")");
}

bool LogReader::next(Match& match) {
  for (;;) {
    // Rows held for the date order go out, in order, once it is known.
    while (!held_.empty() && (dates_.known() || ended_)) {
      Row row = std::move(held_.front());
      held_.pop_front();
      if (readyMatch(row)) {
        match = std::move(row.match);
        return true;
      }
    }
    if (ended_) return false;
    Row row;
    row.match = std::move(match);  // its title's room is used again
    if (!readRecord(row)) {
      ended_ = true;
      continue;
    }
    const bool slashed = row.slashed.kind == Timestamp::Kind::kSlashed;
    if (slashed) dates_.learn(row.slashed);
    if (!held_.empty() || (slashed && !dates_.canDate(row.slashed))) {
      held_.push_back(std::move(row));
      continue;
    }
    if (readyMatch(row)) {
      match = std::move(row.match);
      return true;
    }
  }
}

}  // namespace vantrelo::report
