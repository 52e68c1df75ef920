// The script of the served page and card. Figures are compared as text and
// the element as the browser's own parse of both, so an unchanged page is
// never touched and a changed one is swapped whole.
#include "outputs/live_script.h"

namespace vantrelo::report {

namespace {

// Timers in a chain rather than an interval: a slow answer never has two
// looks in flight.
constexpr const char* kScript = R"(
(() => {
  const self = location.pathname + location.search;
  const probe = PROBE || self;
  let seen = null;
  async function text(url) {
    const answer = await fetch(url, {cache: "no-store"});
    if (!answer.ok) throw new Error(url + ": " + answer.status);
    return answer.text();
  }
  async function look() {
    const figures = await text(probe);
    if (figures === seen) return;
    const page = probe === self ? figures : await text(self);
    const parsed = new DOMParser().parseFromString(page, "text/html");
    const fresh = parsed.querySelector(SELECTOR);
    const shown = document.querySelector(SELECTOR);
    if (fresh && shown && fresh.innerHTML !== shown.innerHTML) {
      shown.replaceWith(fresh);
    }
    seen = figures;
  }
  function again() {
    look().catch(() => {}).finally(() => setTimeout(again, 2000));
  }
  again();
})();
)";

// A JavaScript string literal. The text is this program's own (a path, a
// CSS selector); what could end the literal or the script is escaped all
// the same.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '<' || c == '\n') {
      out += "\\u00" + std::string(c == '"'    ? "22"
                                   : c == '\\' ? "5c"
                                   : c == '<'  ? "3c"
                                               : "0a");
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void replaceAll(std::string& text, std::string_view name,
                const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
}

}  // namespace

std::string liveScript(std::string_view probe, std::string_view selector) {
  std::string script = kScript;
  replaceAll(script, "PROBE", literal(probe));
  replaceAll(script, "SELECTOR", literal(selector));
  return "<script>" + script + "</script>\n";
}

}  // namespace vantrelo::report
