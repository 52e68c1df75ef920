// The double-click path: the default settings served, the browser opened,
// and a window that stays until read when something stands in the way.
#include "windows/double_click.h"

#include <sstream>

#include "read/find_logs.h"
#include "serve/routes.h"
#include "serve/serve_report.h"
#include "windows/launch.h"

namespace vantrelo::report {

#if defined(_WIN32)
int doubleClickReport(std::ostream& out, std::istream& in) {
  const ServeSettings settings;  // the default folder and port
  const std::filesystem::path folder = defaultDataFolder();
  const bool found = !findPlayers(folder).empty();
  // No logs is no reason not to serve: the first match will come.
  if (!found) out << whereItLooked(folder, false);
  ServeHooks hooks;
  hooks.quiet = true;  // a click into a window that prints pauses it
  hooks.brief = true;
  hooks.listening = [&out](const std::string& url) {
    out << closeToStop() << std::flush;
    openInBrowser(url);
  };
  std::ostringstream notices;
  const ServeResult result = serveReport(settings, out, notices, hooks);
  switch (result.end) {
    case ServeEnd::kStopped:
      return 0;
    case ServeEnd::kPortHeldByUs:
      out << alreadyRunning(settings.port,
                            openInBrowser(localUrl(settings.port)));
      break;
    case ServeEnd::kPortHeldByOther:
      out << portInUse(settings.port);
      break;
    case ServeEnd::kFailed:
      out << result.why << "\n";
      break;
  }
  out << whereItLooked(folder, found) << pressEnterToClose() << std::flush;
  waitForEnter(in);
  // The page it opened is the one the player wanted.
  return result.end == ServeEnd::kPortHeldByUs ? 0 : exitStatus(result);
}
#endif

}  // namespace vantrelo::report
