// Text as UTF-8 everywhere the report shows it: bytes made valid UTF-8, the
// width of text on a terminal, and paths as UTF-8 text and back.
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

// A path's name as valid UTF-8 whatever the platform's own encoding (bytes
// that are no UTF-8, as a Linux name may hold, become U+FFFD), and a path
// from UTF-8 text, so non-ASCII names survive on Windows as elsewhere. Every
// path the report shows goes through pathText, which writes it with the
// platform's own separator throughout.
std::string pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(std::string_view text);

}  // namespace vantrelo::report
