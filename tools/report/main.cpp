// vantrelo-report: summaries, a rating chart and a page from Vantrelo match
// logs. On Windows the command line is read wide and passed on as UTF-8, and
// the console is told to show UTF-8, so any path and title come through.
#include <iostream>
#include <string>
#include <vector>

#include "run.h"

#if defined(_WIN32)
#include "windows/double_click.h"
#include "windows/launch.h"
#endif

#if defined(_WIN32)
#include <windows.h>

namespace {

std::string utf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(utf8(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  std::ios::sync_with_stdio(false);
  // Players double-click the exe: a window that would print the summary and
  // close at once is no use to them.
  using vantrelo::report::Launch;
  if (vantrelo::report::thisLaunch(argc) == Launch::kDoubleClick) {
    return vantrelo::report::doubleClickReport(std::cout, std::cin);
  }
  return vantrelo::report::runReport(argc, pointers.data(), std::cout,
                                     std::cerr);
}
#else
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return vantrelo::report::runReport(argc, argv, std::cout, std::cerr);
}
#endif
