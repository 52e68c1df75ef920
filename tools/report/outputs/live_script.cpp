// The <script> element of the served page and card: outputs/page/live.js as
// built in, told what to watch and how often by its data attributes, so its
// text is the same on every page and every build.
#include "outputs/live_script.h"

#include "outputs/markup.h"
#include "outputs/page_files.h"

namespace vantrelo::report {

std::string liveScript(std::string_view probe, std::string_view selector,
                       std::string_view charts) {
  std::string element =
      "<script" + attr("data-probe", probe) + attr("data-selector", selector) +
      attr("data-every", std::to_string(kFiguresAskedEvery.count()));
  if (!charts.empty()) {
    element +=
        attr("data-chart", charts) +
        attr("data-chart-every", std::to_string(kChartsAskedEvery.count()));
  }
  return element + ">" + std::string(liveScriptFile()) + "</script>\n";
}

}  // namespace vantrelo::report
