// simhost: loads a plugin module through the operating system's loader, as
// the host does, and plays a scenario of match ends into it.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "log_files.h"
#include "log_summary.h"
#include "scenario.h"
#include "session.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // MinGW's C++ library defines it already
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kFailed = 1;   // the run itself went wrong (files, folders)
constexpr int kRefused = 2;  // bad command line, scenario or module

// The folder simhost runs from, where the module is built beside it.
fs::path executableDir(const char* argv0) {
#if defined(_WIN32)
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(),
                                          static_cast<DWORD>(buffer.size()));
  if (length > 0 && length < buffer.size()) {
    buffer.resize(length);
    return fs::path(buffer).parent_path();
  }
#else
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
#endif
  return fs::absolute(argv0).parent_path();
}

bool readFile(const fs::path& file, std::string& bytes) {
  // A folder opens as a stream on some systems and only fails on reading.
  std::error_code error;
  if (fs::is_directory(file, error)) return false;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.clear();
    char chunk[16384];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
  } catch (const std::exception&) {
    return false;
  }
}

// The module's log files in a folder, as the log writer names them, with
// their bytes.
simhost::LogFiles readLogs(const fs::path& dir) {
  simhost::LogFiles logs;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!it->is_regular_file(error) || !logfiles::parseName(name)) continue;
    std::string bytes;
    if (readFile(it->path(), bytes)) logs[name] = std::move(bytes);
  }
  return logs;
}

std::string clockText(double seconds) {
  const auto whole = static_cast<long long>(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600,
                whole / 60 % 60, whole % 60);
  return text;
}

void printSummary(const simhost::Session& session, const std::string& module,
                  const simhost::LogFiles& before) {
  std::ostream& out = std::cout;
  out << "module:     " << session.moduleName() << ' '
      << session.moduleVersion() << " (" << module << ")\n";
  out << "match ends: " << session.matchEnds() << " played, "
      << session.qualified() << " qualified\n";
  out << "game time:  " << clockText(session.virtualSeconds()) << '\n';
  if (session.reloads() > 0) {
    const std::size_t dropped = session.droppedCompletions();
    out << "reloads:    " << session.reloads() << " (" << dropped
        << " pending completion" << (dropped == 1 ? "" : "s") << " dropped)\n";
  }

  // The logs are wherever the data folder is at the end.
  const std::string dir =
      session.dataHidden() ? simhost::kHiddenDataDir : simhost::kDataDir;
  if (session.dataHidden()) {
    out << "note:       the scenario ended with " << simhost::kDataDir
        << " hidden as " << dir << '\n';
  }
  const simhost::LogSummary logs = simhost::summarizeLogs(
      session.qualifiedBySteamId(), before, readLogs(dir), dir);
  if (logs.lines.empty()) {
    out << "log files:  no match qualified, no log file changed\n";
  } else {
    out << "log files:\n";
    for (const std::string& line : logs.lines) out << line << '\n';
  }
  for (const std::string& warning : logs.warnings) {
    std::cerr << "simhost: " << warning << '\n';
  }
}

// The whole scenario, read and checked; false (and said why) when it cannot
// be, before anything else happens, so a bad one leaves no trace.
bool readScenario(const std::string& path, const std::string& name,
                  std::vector<simhost::Step>& steps) {
  std::string text = simhost::kBundledScenario;
  if (!path.empty() && !readFile(path, text)) {
    std::cerr << "simhost: " << path << ": cannot read the file\n";
    return false;
  }
  try {
    steps = simhost::parseScenario(text);
  } catch (const simhost::ScenarioError& error) {
    std::cerr << "simhost: " << name << ':' << error.line() << ": "
              << error.what() << '\n';
    return false;
  }
  return true;
}

// Moves into the run's folder and makes the data folder, as the host does.
bool enterWorkdir(const std::string& workdir) {
  std::error_code error;
  if (!workdir.empty()) {
    fs::create_directories(workdir, error);
    if (!error) fs::current_path(workdir, error);
    if (error) {
      std::cerr << "simhost: cannot work in " << workdir << ": "
                << error.message() << '\n';
      return false;
    }
  }
  fs::create_directories(simhost::kDataDir, error);
  if (error) {
    std::cerr << "simhost: cannot create " << simhost::kDataDir << ": "
              << error.message() << '\n';
    return false;
  }
  return true;
}

// Starts the module, plays the steps and stops it; the exit status.
int play(simhost::Session& session, const std::vector<simhost::Step>& steps,
         const std::string& scenarioName) {
  try {
    session.start();
    for (const simhost::Step& step : steps) {
      try {
        session.play(step);
      } catch (const simhost::ModuleError&) {
        throw;
      } catch (const std::exception& failure) {
        std::cerr << "simhost: " << scenarioName << ':' << step.line << ": "
                  << failure.what() << '\n';
        return kFailed;
      }
    }
    session.finish();
  } catch (const simhost::ModuleError& failure) {
    std::cerr << "simhost: " << failure.what() << '\n';
    return kRefused;
  }
  return 0;
}

int run(const std::string& modulePath, const std::string& workdir,
        bool realtime, const std::string& scenarioPath) {
  const std::string scenarioName =
      scenarioPath.empty() ? "<bundled scenario>" : scenarioPath;
  std::vector<simhost::Step> steps;
  if (!readScenario(scenarioPath, scenarioName, steps)) return kRefused;
  // Both paths are taken from where simhost was started, not from the run's
  // folder.
  const fs::path module = fs::absolute(modulePath);
  if (!enterWorkdir(workdir)) return kFailed;
  const auto logsBefore = readLogs(simhost::kDataDir);

  simhost::Session session(module.string(), realtime);
  const int status = play(session, steps, scenarioName);
  if (status == 0) printSummary(session, module.string(), logsBefore);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Loads a plugin module as the host does and plays a scenario of match "
      "ends into it on a virtual clock.\nWithout SCENARIO, plays the evening "
      "bundled into simhost.",
      "simhost");
  std::string modulePath;
  std::string workdir;
  bool realtime = false;
  std::string scenarioPath;
  app.add_option("--plugin", modulePath,
                 "The module to load (default: " SIMHOST_MODULE_FILE
                 " beside simhost)")
      ->type_name("PATH");
  app.add_option("--workdir", workdir,
                 "Run in this folder, created when missing; the module's log "
                 "path is relative to it (default: the current folder)")
      ->type_name("DIR");
  app.add_flag("--realtime", realtime,
               "Wait real seconds instead of advancing the virtual clock");
  app.add_option("SCENARIO", scenarioPath,
                 "A JSON Lines scenario file (default: the bundled one)");
  app.set_version_flag("--version", "simhost " SIMHOST_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);
  } catch (const CLI::ParseError& error) {
    std::cerr << "simhost: " << error.what()
              << "\nRun with --help for more information.\n";
    return kRefused;
  }

  if (modulePath.empty()) {
    modulePath = (executableDir(argv[0]) / SIMHOST_MODULE_FILE).string();
  }
  try {
    return run(modulePath, workdir, realtime, scenarioPath);
  } catch (const std::exception& failure) {
    std::cerr << "simhost: " << failure.what() << '\n';
    return kFailed;
  }
}
