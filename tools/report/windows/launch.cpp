// The double-click's decision, the console and browser calls it needs on
// Windows, and the lines it prints, in words for players.
#include "windows/launch.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "serve/routes.h"
#include "text/utf8.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>
#endif

namespace vantrelo::report {

Launch howStarted(bool noArguments, bool outputIsConsole,
                  std::size_t processesOnConsole) {
  return noArguments && outputIsConsole && processesOnConsole == 1
             ? Launch::kDoubleClick
             : Launch::kTerminal;
}

#if defined(_WIN32)

namespace {

std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size);
  return out;
}

}  // namespace

ConsoleFacts readConsoleFacts() {
  ConsoleFacts facts;
  DWORD mode = 0;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  facts.outputIsConsole = out != nullptr && out != INVALID_HANDLE_VALUE &&
                          GetConsoleMode(out, &mode) != 0;
  // Only the count matters: Windows returns it whole even when the ids do
  // not fit, and 0 when there is no console.
  DWORD ids[4];
  facts.processesOnConsole = GetConsoleProcessList(ids, 4);
  return facts;
}

Launch thisLaunch(int argc) {
  const ConsoleFacts facts = readConsoleFacts();
  return howStarted(argc <= 1, facts.outputIsConsole, facts.processesOnConsole);
}

bool openInBrowser(const std::string& url) {
  // The shell may hand the address to an extension that needs COM; it stays
  // initialised for the rest of the process, as the shell expects.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring address = wide(url);
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", address.c_str(),
                                         nullptr, nullptr, SW_SHOWNORMAL);
  // Above 32 is success, by ShellExecute's own old convention.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

#endif

void waitForEnter(std::istream& in) {
  std::string line;
  std::getline(in, line);
}

std::string closeToStop() {
  return "Keep this window open while you play; closing it stops the "
         "report.\n";
}

std::string alreadyRunning(std::uint16_t port, bool browserOpened) {
  return "vantrelo-report is already running at " + localUrl(port) +
         (browserOpened ? "; opened it in your browser.\n"
                        : "; open that address in your browser.\n");
}

std::string portInUse(std::uint16_t port) {
  return "Port " + std::to_string(port) +
         " is in use by another program, so the report cannot start.\n"
         "Close that program, then start vantrelo-report.exe again.\n";
}

std::string whereItLooked(const std::filesystem::path& dataFolder,
                          bool foundLogs) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(dataFolder, error);
  if (error) folder = dataFolder;
  const std::string where = pathText(folder.make_preferred());
  return (foundLogs ? "Reading the match logs in " + where + ".\n"
                    : "No match logs yet in " + where + ".\n") +
         "vantrelo-report.exe belongs in the game's folder (the one holding "
         "bakkesmod).\n";
}

std::string pressEnterToClose() {
  return "Press Enter to close this window.\n";
}

}  // namespace vantrelo::report
