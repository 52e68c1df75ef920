// Text helpers every output of the report shares: UTF-8 made safe to print,
// the width of text on a terminal, paths as UTF-8 and back, HTML escaping.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrelo::report {

// `text` with each byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, so a title of stray bytes prints, and goes into JSON
// and HTML, as something readable.
std::string validUtf8(std::string_view text);

// Columns on a terminal (or characters in a layout): one per UTF-8
// character.
std::size_t textWidth(std::string_view text);

// A path's name as UTF-8 whatever the platform's own encoding, and a path
// from UTF-8 text, so non-ASCII names survive on Windows as elsewhere.
std::string pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(std::string_view text);

// Text for HTML and SVG content and attribute values; control characters,
// which XML does not allow, are dropped.
std::string escapeMarkup(std::string_view text);

}  // namespace vantrelo::report
