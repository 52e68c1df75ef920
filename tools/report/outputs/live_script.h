// What the pages --serve answers with carry and a written page does not: the
// script that keeps them current in place, and an empty icon.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo::report {

// Declares the page's icon empty, so a browser asks for no /favicon.ico
// (a 404 there is an error in its console).
inline constexpr const char* kNoIcon = "<link rel=\"icon\" href=\"data:,\">\n";

// A <script> that about every 2 seconds fetches `probe` (empty: the page's
// own address) and, when its text changed, the page again, and puts the
// new page's element matching `selector` in place of the one shown: no
// reload, so a stream shows no flicker. A failed fetch (the server stopped)
// is tried again quietly at the next look.
std::string liveScript(std::string_view probe, std::string_view selector);

}  // namespace vantrelo::report
