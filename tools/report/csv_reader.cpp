// The CSV reader: a fast path for the plain lines most rows are, the
// general RFC 4180 parser, and the buffer it streams the file through.

#include "csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrelo::report {

namespace {

constexpr std::size_t kMinRead = std::size_t{64} << 10;
// Grows, up to twice the longest record, only when a record needs it.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
// Bytes after the data that the 32-byte reads may touch but never use.
constexpr std::size_t kPadding = 32;

}  // namespace

CsvReader::CsvReader(std::FILE* file, std::uint64_t limit, bool atFileStart)
    : file_(file),
      remaining_(limit),
      buffer_(kBufferBytes + kPadding),
      atStart_(atFileStart) {}

bool CsvReader::fill() {
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  std::size_t room = buffer_.size() - kPadding;
  if (room - end_ < kMinRead) {
    room *= 2;
    buffer_.resize(room + kPadding);
  }
  const std::size_t want = static_cast<std::size_t>(
      std::min<std::uint64_t>(room - end_, remaining_));
  const std::size_t read =
      want == 0 ? 0 : std::fread(buffer_.data() + end_, 1, want, file_);
  remaining_ -= read;
  if (read == 0) {
    eof_ = true;
    error_ = std::ferror(file_) != 0;
    return false;
  }
  end_ += read;
  return true;
}

std::size_t CsvReader::parsePlainLine() {
  const char* const data = buffer_.data();
  const std::size_t limit = std::min(end_, begin_ + kMaxRecordBytes);
  std::size_t fieldStart = begin_;
#if defined(__SSE2__)
  // 32 bytes at a time: where the commas, the line end and any quote are.
  // Locals throughout: stores through the views would otherwise make the
  // compiler reload the members after each one.
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  std::string_view* out = fields_.data() + count_;
  std::string_view* room = fields_.data() + fields_.size();
  const auto done = [&](std::size_t result) {
    count_ = static_cast<std::size_t>(out - fields_.data());
    return result;
  };
  // Adds the fields that end at the commas in `commas` (bits from `block`).
  const auto split = [&](unsigned commas, std::size_t block) {
    while (commas != 0) {
      const std::size_t at =
          block + static_cast<std::size_t>(std::countr_zero(commas));
      *out++ = std::string_view(data + fieldStart, at - fieldStart);
      fieldStart = at + 1;
      commas &= commas - 1;
    }
  };
  std::size_t block = begin_;
  while (block < limit) {
    const __m128i low =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block));
    const __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + 16));
    const auto mask = [&](__m128i c) {
      const auto lowBits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, c)));
      const auto highBits = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(high, c)));
      return static_cast<unsigned>(lowBits | highBits << 16);
    };
    unsigned valid = 0xFFFFFFFFu;
    if (limit - block < 32) valid = (1u << (limit - block)) - 1;
    // Room for a field per byte of the block, so adding needs no check.
    if (room - out < 33) {
      const auto used = static_cast<std::size_t>(out - fields_.data());
      fields_.resize(fields_.size() * 2 + 33);
      out = fields_.data() + used;
      room = fields_.data() + fields_.size();
    }
    unsigned commas = mask(comma) & valid;
    const unsigned ends = mask(newline) & valid;
    unsigned before = valid;
    if (ends != 0) before = (ends & (0u - ends)) - 1;  // below the first
    const unsigned quotes = mask(quote) & before;
    if (quotes != 0) {
      // The fields before the quote, then the quoted field, if it is a
      // simple one: opening its field, closing on the same line, no "".
      const std::size_t open =
          block + static_cast<std::size_t>(std::countr_zero(quotes));
      split(commas & ((quotes & (0u - quotes)) - 1), block);
      if (open != fieldStart) return done(fieldStart);
      const void* hit = std::memchr(data + open + 1, '"', limit - open - 1);
      if (hit == nullptr) return done(fieldStart);
      const auto close =
          static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (close + 2 >= limit ||
          std::memchr(data + open + 1, '\n', close - open - 1) != nullptr) {
        return done(fieldStart);
      }
      const char next = data[close + 1];
      std::size_t recordEnd = 0;
      if (next == '\n') {
        recordEnd = close + 2;
      } else if (next == '\r' && data[close + 2] == '\n') {
        recordEnd = close + 3;
      } else if (next != ',') {
        return done(fieldStart);  // "" or text after the quote
      }
      *out++ = std::string_view(data + open + 1, close - open - 1);
      if (recordEnd != 0) {
        recordEnd_ = recordEnd;
        recordLines_ = 1;
        return done(kRecordDone);
      }
      fieldStart = block = close + 2;
      continue;
    }
    split(commas & before, block);
    if (ends != 0) {
      const std::size_t at =
          block + static_cast<std::size_t>(std::countr_zero(ends));
      std::size_t length = at - fieldStart;
      if (length > 0 && data[at - 1] == '\r') --length;
      *out++ = std::string_view(data + fieldStart, length);
      recordEnd_ = at + 1;
      recordLines_ = 1;
      return done(kRecordDone);
    }
    block += 32;
  }
  return done(fieldStart);
#else
  return fieldStart;
#endif
}

CsvReader::Parse CsvReader::parseRecord() {
  count_ = 0;
  escaped_.clear();
  // The fields before any quote are read fast, the rest field by field.
  std::size_t p = parsePlainLine();
  if (p == kRecordDone) return Parse::kDone;
  const char* const data = buffer_.data();
  const std::size_t limit = end_;
  const std::size_t maxEnd = begin_ + kMaxRecordBytes;
  std::uint64_t lines = 1;
  for (;;) {
    if (p < limit && data[p] == '"') {
      // A quoted field, if it turns out to be a well-formed one.
      const std::size_t searchLimit = std::min(limit, maxEnd);
      std::size_t q = p + 1;
      std::size_t close = 0;
      bool closed = false;
      bool doubled = false;
      while (q < searchLimit) {
        const void* hit = std::memchr(data + q, '"', searchLimit - q);
        if (hit == nullptr) break;
        const std::size_t at =
            static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (at + 1 == limit) {
          if (!eof_) return Parse::kNeedMore;
          reachedEnd_ = true;
        }
        if (at + 1 < limit && data[at + 1] == '"') {
          doubled = true;
          q = at + 2;
          continue;
        }
        close = at;
        closed = true;
        break;
      }
      if (!closed && searchLimit == limit && limit < maxEnd) {
        if (!eof_) return Parse::kNeedMore;
        reachedEnd_ = true;
      }
      if (closed) {
        const std::size_t after = close + 1;
        std::size_t recordEnd = 0;  // 0: the record goes on after a comma
        bool wellFormed = true;
        if (after == limit) {
          reachedEnd_ = true;  // eof_, checked above
          recordEnd = limit;
        } else if (data[after] == ',') {
        } else if (data[after] == '\n') {
          recordEnd = after + 1;
        } else if (data[after] == '\r') {
          if (after + 1 == limit) {
            if (!eof_) return Parse::kNeedMore;
            reachedEnd_ = true;
            recordEnd = limit;
          } else if (data[after + 1] == '\n') {
            recordEnd = after + 2;
          } else {
            wellFormed = false;
          }
        } else {
          wellFormed = false;
        }
        if (wellFormed) {
          lines += static_cast<std::uint64_t>(
              std::count(data + p + 1, data + close, '\n'));
          if (doubled) escaped_.push_back(count_);
          add(data + p + 1, close - p - 1);
          if (recordEnd != 0) {
            recordEnd_ = recordEnd;
            recordLines_ = lines;
            return Parse::kDone;
          }
          p = after + 1;
          continue;
        }
      }
      // Not a well-formed quoted field: read it as an unquoted one.
    }
    const std::size_t scanLimit = std::min(limit, maxEnd);
    const char* q = data + p;
    const char* const stop = data + scanLimit;
    while (q < stop && *q != ',' && *q != '\n') ++q;
    const auto at = static_cast<std::size_t>(q - data);
    if (at == scanLimit) {
      if (scanLimit == maxEnd) return Parse::kTooLong;
      if (!eof_) return Parse::kNeedMore;
      reachedEnd_ = true;
      std::size_t length = at - p;
      if (length > 0 && data[at - 1] == '\r') --length;
      add(data + p, length);
      recordEnd_ = limit;
      recordLines_ = lines;
      return Parse::kDone;
    }
    if (*q == ',') {
      add(data + p, at - p);
      p = at + 1;
      continue;
    }
    std::size_t length = at - p;
    if (length > 0 && data[at - 1] == '\r') --length;
    add(data + p, length);
    recordEnd_ = at + 1;
    recordLines_ = lines;
    return Parse::kDone;
  }
}

void CsvReader::unescapeQuotedFields() {
  std::size_t bytes = 0;
  for (const std::size_t i : escaped_) bytes += fields_[i].size();
  // Sized once, so the views into it stay valid while it is filled.
  if (scratch_.size() < bytes) scratch_.resize(bytes);
  std::size_t used = 0;
  for (const std::size_t i : escaped_) {
    const std::string_view raw = fields_[i];
    const std::size_t start = used;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      scratch_[used++] = raw[k];
      if (raw[k] == '"') ++k;  // the second quote of ""
    }
    fields_[i] = std::string_view(scratch_.data() + start, used - start);
  }
}

CsvReader::Result CsvReader::next() {
  // The common case: a plain line, whole in the buffer.
  if (!skipping_ && !atStart_ && begin_ < end_) {
    recordStart_ = begin_;
    recordLine_ = nextLine_;
    count_ = 0;
    escaped_.clear();
    if (parsePlainLine() == kRecordDone) {
      begin_ = recordEnd_;
      nextLine_ += recordLines_;
      return Result::kRecord;
    }
  }
  for (;;) {
    if (skipping_) {
      const void* hit =
          std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
      if (hit == nullptr) {
        begin_ = end_;
        if (!fill()) {
          skipping_ = false;
          reachedEnd_ = true;
          return error_ ? Result::kReadError : Result::kEnd;
        }
        continue;
      }
      begin_ = static_cast<std::size_t>(static_cast<const char*>(hit) -
                                        buffer_.data()) +
               1;
      ++nextLine_;
      skipping_ = false;
    }
    if (begin_ == end_ && !fill()) {
      return error_ ? Result::kReadError : Result::kEnd;
    }
    if (atStart_) {
      // A UTF-8 byte order mark is no part of the first field.
      while (end_ - begin_ < 3 && fill()) {
      }
      if (end_ - begin_ >= 3 &&
          std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
        begin_ += 3;
      }
      atStart_ = false;
      continue;
    }
    recordStart_ = begin_;
    recordLine_ = nextLine_;
    switch (parseRecord()) {
      case Parse::kNeedMore:
        fill();
        continue;
      case Parse::kTooLong:
        skipping_ = true;
        return Result::kTooLong;
      case Parse::kDone:
        break;
    }
    if (!escaped_.empty()) unescapeQuotedFields();
    begin_ = recordEnd_;
    nextLine_ += recordLines_;
    return Result::kRecord;
  }
}

void CsvReader::restartAfterFirstLine() {
  const void* hit = std::memchr(buffer_.data() + recordStart_, '\n',
                                recordEnd_ - recordStart_);
  if (hit == nullptr) return;
  begin_ =
      static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data()) +
      1;
  nextLine_ = recordLine_ + 1;
}

}  // namespace vantrelo::report
