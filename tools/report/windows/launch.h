// How vantrelo-report was started (a double-click on Windows, or anything
// else), and what the double-click path does and says: for players who
// never open a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

namespace vantrelo::report {

enum class Launch { kTerminal, kDoubleClick };

// A double-click only when all three say so: no arguments, standard output
// a console, and this program the only process on that console. A terminal
// or a script shares its console, a redirect is no console: both keep the
// behaviour they rely on.
Launch howStarted(bool noArguments, bool outputIsConsole,
                  std::size_t processesOnConsole);

#if defined(_WIN32)
struct ConsoleFacts {
  bool outputIsConsole = false;
  std::size_t processesOnConsole = 0;  // 0 without a console
};

// This process's standard output and console, as Windows reports them.
ConsoleFacts readConsoleFacts();

// howStarted with this process's own facts; `argc` as main got it.
Launch thisLaunch(int argc);

// Opens `url` (UTF-8) in the default browser; false when Windows could not.
bool openInBrowser(const std::string& url);
#endif

// Blocks until a line (or the end of input) is read, so a window opened by
// a double-click stays until the player has read it.
void waitForEnter(std::istream& in);

// What the double-click path prints, each a line or two ending in a line
// end. While it serves: the line under "Serving …".
std::string closeToStop();
// The port held by our own report: the browser opened at it, or not.
std::string alreadyRunning(std::uint16_t port, bool browserOpened);
// The port held by some other program.
std::string portInUse(std::uint16_t port);
// Where it looked for logs (made absolute) and where the exe belongs: when
// it found none, or could not serve.
std::string whereItLooked(const std::filesystem::path& dataFolder,
                          bool foundLogs);
// The last line before waitForEnter.
std::string pressEnterToClose();

}  // namespace vantrelo::report
