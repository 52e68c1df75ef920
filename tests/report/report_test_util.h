// Helpers for the vantrelo-report tests: running the command line in the
// test's process, and a long, realistic match log made up on the spot.
#pragma once

#include <string>
#include <vector>

namespace reporttest {

inline constexpr const char* kHeader =
    "Assists,Demos,Goals,MMR,MVP,Playlist,Playlist ID,Ranked,Saves,Score,"
    "Shots,Timestamp,Win\r\n";

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// runReport with these arguments after the program name.
Outcome report(const std::vector<std::string>& args);

// Six weeks of evenings of play in three ranked playlists and one casual
// one, the same every time: the log the plugin would have written.
std::string sampleLog();

}  // namespace reporttest
