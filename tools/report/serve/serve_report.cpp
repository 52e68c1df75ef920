// --serve: the server listening first, then the logs read and the pages
// rendered on the calling thread, then a look every second on a worker
// thread (refresh.h) while the calling thread answers requests from the
// pages published before.
#include "serve/serve_report.h"

#include <filesystem>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "figures/program.h"
#include "read/find_logs.h"
#include "serve/our_server.h"
#include "serve/refresh.h"
#include "serve/served_figures.h"
#include "serve/worker_loop.h"
#include "text/utf8.h"

namespace vantrelo::report {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kLookEvery{1};

std::string shownPath(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return pathText(error ? path : absolute.lexically_normal());
}

void printServing(std::ostream& out, std::uint16_t port,
                  const std::vector<fs::path>& folders,
                  const std::vector<std::string>& files, bool brief) {
  out << "Serving " << localUrl(port) << " (Ctrl+C stops)\n";
  if (brief) {
    out.flush();
    return;
  }
  out << "Stream overlay: " << localUrl(port, Route::kOverlay) << "\n";
  for (const fs::path& folder : folders) {
    std::error_code error;
    out << "Watching " << shownPath(folder) << " for match logs"
        << (fs::is_directory(folder, error) ? "" : " (not there yet)") << "\n";
  }
  for (const std::string& file : files) {
    out << "Watching " << shownPath(pathFromText(file)) << "\n";
  }
  out.flush();
}

// What one read frees, the next one uses. The reads run on two threads (the
// first on this one, the rest on the worker), which by default get an arena
// each, so neither reuses what the other freed; and a buffer as long as a
// career's column is carved from an arena, where it stays a hole once
// freed, rather than mapped and given back. Measured on a long log, the
// process held about 1.8 times what the same figures need without this.
void shareFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// The port taken: by another vantrelo-report, or by anything else.
ServeResult portTaken(const PortError& error) {
  if (ourServerAnswers(error.port())) {
    return {ServeEnd::kPortHeldByUs, error.what()};
  }
  return {ServeEnd::kPortHeldByOther, error.what()};
}

}  // namespace

int exitStatus(const ServeResult& result) {
  switch (result.end) {
    case ServeEnd::kStopped:
      return 0;
    case ServeEnd::kPortHeldByUs:
    case ServeEnd::kPortHeldByOther:
      return kUsageExit;
    case ServeEnd::kFailed:
      break;
  }
  return 1;
}

ServeResult serveReport(const ServeSettings& settings, std::ostream& out,
                        std::ostream& err, const ServeHooks& hooks) {
  shareFreedMemory();
  try {
    const std::vector<fs::path> folders =
        searchFolders(settings.files, settings.dataDir, true);
    ReadNotices notices(err, ReadNotices::Repeat::kOnce, hooks.quiet);
    ServedFigures figures(settings.files, folders, settings.read, notices);
    // Listening first: a port that cannot be had is said before anything.
    Server server(settings.port, figures.render(localNow()), settings.limits);
    Refresh refresh(
        figures,
        WatchList{watchedFolders(settings.files, folders),
                  namedPaths(settings.files)},
        [&server](std::shared_ptr<const Pages> pages) {
          server.publish(std::move(pages));
        },
        [&notices](const std::string& line) { notices.say(line); });
    refresh.look({});
    printServing(out, server.port(), folders, settings.files, hooks.brief);
    if (hooks.listening) hooks.listening(localUrl(server.port()));
    // Last, so it ends first: a read under way stops before what it uses.
    WorkerLoop worker(kLookEvery,
                      [&refresh](std::stop_token stop) { refresh.look(stop); });
    server.run(Server::Signals::kStop);
    return {ServeEnd::kStopped, {}};
  } catch (const PortError& e) {
    return portTaken(e);
  } catch (const std::exception& e) {
    return {ServeEnd::kFailed, e.what()};
  }
}

}  // namespace vantrelo::report
