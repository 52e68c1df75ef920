// A stand-in for vantrelo-report.exe that only reports how it was started,
// in its exit code, so a test can start it as Explorer and as a terminal
// would and read what launch.h made of it.
#include <algorithm>
#include <cstddef>

#include "windows/launch.h"

// 1000 for a double-click, plus 100 when standard output is a console, plus
// the processes on the console (at most 99).
int main(int argc, char**) {
  using namespace vantrelo::report;
  const ConsoleFacts facts = readConsoleFacts();
  const bool doubleClick = thisLaunch(argc) == Launch::kDoubleClick;
  return (doubleClick ? 1000 : 0) + (facts.outputIsConsole ? 100 : 0) +
         static_cast<int>(std::min<std::size_t>(facts.processesOnConsole, 99));
}
