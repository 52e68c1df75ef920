// The program as the player meets it on stderr and in scripts: the name
// every line it says there starts with, from the first stage that says
// anything (the read's notices), and the exit status for what the player
// must change.
#pragma once

namespace vantrelo::report {

inline constexpr const char* kProgram = "vantrelo-report";
// A log that cannot be used, no log found, an option that is wrong or a
// port that cannot be had.
inline constexpr int kUsageExit = 2;

}  // namespace vantrelo::report
