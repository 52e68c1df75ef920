// Markup escaping, attributes and style elements.
#include "outputs/markup.h"

#include "text/numbers.h"

namespace vantrelo::report {

// Builds markup by joining strings, with escaping kept in one place. Both attr() overloads pass
// their value through escapeMarkup(), while attribute names, style sheets and colours go in as
// given, so callers must pass text valid there. Links differ: fragmentPart() percent-encodes the
// player's key before viewHref() adds the view's name.
std::string escapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up, which would compare as negative where char is
        // signed. Newlines are dropped too; only tab survives.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + escapeMarkup(value) + "\"";
}

std::string attr(std::string_view name, double value) {
  return attr(name, fixed(value, 1));
}

std::string styleElement(std::string_view sheet) {
  return "<style>" + std::string(sheet) + "</style>\n";
}

std::string colourProperties(std::span<const palette::Property> colours) {
  std::string rule = ":root {\n";
  for (const palette::Property& colour : colours) {
    rule += "  --" + std::string(colour.name) + ": " +
            std::string(colour.colour) + ";\n";
  }
  return styleElement(rule + "}\n");
}

namespace {

// A fragment's part as the views' script writes it with encodeURIComponent:
// a name of any bytes reaches the address as the same text.
std::string fragmentPart(std::string_view text) {
  constexpr std::string_view kKept = "-_.!~*'()";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      // Being unsigned, the byte gives two indexes from 0 to 15: a space, 0x20, becomes %20.
      out += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  return out;
}

}  // namespace

// A slash inside the key becomes %2F, so the first plain slash always ends the key.
std::string viewHref(std::string_view playerKey, const ViewKey& view) {
  return "#" + fragmentPart(playerKey) + "/" + view.name();
}

}  // namespace vantrelo::report
