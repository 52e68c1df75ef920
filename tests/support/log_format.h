// What every test knows of the match log's format, written out once and
// independently of the plugin's code: the header row and the timestamp.
#pragma once

#include <regex>
#include <string>

namespace testsupport {

inline constexpr const char* kLogHeader =
    "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
    "Shots,Timestamp,Win\r\n";

// A capture time as the log writes it, "YYYY-MM-DD HH:MM:SS".
inline constexpr const char* kTimestampPattern =
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

// `bytes` with every capture time replaced by `mask`: the wall clock's are
// the only values a test cannot know.
inline std::string maskTimestamps(const std::string& bytes,
                                  const std::string& mask) {
  static const std::regex timestamp(kTimestampPattern);
  return std::regex_replace(bytes, timestamp, mask);
}

}  // namespace testsupport
