// The rating chart as a browser draws it: headless Chromium takes a
// screenshot of the SVG, and the PNG must show the chart, not a blank page
// or an error. Skips when /usr/bin/chromium is absent (scripts/setup.sh
// installs Debian's chromium). With VANTRELO_REPORT_KEEP=DIR set it leaves
// the log, the SVG and the screenshot in DIR.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chart.h"
#include "report_test_util.h"
#include "summary.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace vantrelo::report;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr unsigned kWindowWidth = 1000;
constexpr unsigned kWindowHeight = 700;

struct Image {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]))
             << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1]))
             << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2]))
             << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

// An 8-bit RGB or RGBA, non-interlaced PNG, as Chromium writes them.
Image decodePng(const std::string& png) {
  Image image;
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    ADD_FAILURE() << "not a PNG";
    return image;
  }
  std::string idat;
  unsigned channels = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = bigEndian(png, at);
    const std::string type = png.substr(at + 4, 4);
    const std::size_t data = at + 8;
    if (data + length > png.size()) break;
    if (type == "IHDR") {
      image.width = bigEndian(png, data);
      image.height = bigEndian(png, data + 4);
      const auto depth = static_cast<unsigned char>(png[data + 8]);
      const auto colour = static_cast<unsigned char>(png[data + 9]);
      const auto interlace = static_cast<unsigned char>(png[data + 12]);
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        ADD_FAILURE() << "unexpected PNG format: depth " << int{depth}
                      << " colour type " << int{colour};
        return {};
      }
      channels = colour == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      idat += png.substr(data, length);
    }
    at = data + length + 4;  // past the CRC
  }
  const std::size_t stride = std::size_t{image.width} * channels;
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (channels == 0 ||
      uncompress(raw.data(), &rawSize,
                 reinterpret_cast<const Bytef*>(idat.data()),
                 static_cast<uLong>(idat.size())) != Z_OK ||
      rawSize != raw.size()) {
    ADD_FAILURE() << "cannot inflate the PNG's image data";
    return {};
  }
  std::vector<std::uint8_t> pixels(stride * image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &pixels[y * stride];
    const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= channels ? out[x - channels] : 0;
      const int b = up != nullptr ? up[x] : 0;
      const int c = up != nullptr && x >= channels ? up[x - channels] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          predictor = 0;
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          predictor = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a);
          const int pb = std::abs(p - b);
          const int pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          ADD_FAILURE() << "bad PNG filter " << int{filter};
          return {};
      }
      out[x] = static_cast<std::uint8_t>(in[x] + predictor);
    }
  }
  image.rgb.reserve(std::size_t{image.width} * image.height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += channels) {
    image.rgb.insert(image.rgb.end(), &pixels[i], &pixels[i] + 3);
  }
  return image;
}

std::uint32_t colourOf(const std::string& hex) {
  return static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
}

TEST(ChartInBrowser, ChromiumDrawsTheChart) {
  if (!fs::exists(kChromium)) {
    GTEST_SKIP() << kChromium << " is not installed (scripts/setup.sh "
                 << "installs Debian's chromium)";
  }
  testsupport::TempWorkdir dir;
  const std::string log = reporttest::sampleLog();
  testsupport::writeFileBytes("sample.csv", log);
  MatchLog matches;
  readLogFiles({"sample.csv"}, matches, nullptr);
  const Summary summary = summarize(matches, 3600);
  testsupport::writeFileBytes("chart.svg", ratingChartSvg(matches, summary));

  const fs::path svg = dir.path() / "chart.svg";
  const fs::path png = dir.path() / "chart.png";
  const std::string command =
      std::string("timeout 120 ") + kChromium +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update"
      " --disable-sync --hide-scrollbars --user-data-dir='" +
      (dir.path() / "profile").string() + "' --screenshot='" + png.string() +
      "' --window-size=" + std::to_string(kWindowWidth) + "," +
      std::to_string(kWindowHeight) + " 'file://" + svg.string() +
      "' > chromium.log 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(fs::exists(png)) << "no screenshot (status " << status << "):\n"
                               << testsupport::readFileBytes("chromium.log");

  if (const char* keep = std::getenv("VANTRELO_REPORT_KEEP")) {
    fs::create_directories(keep);
    for (const char* name : {"sample.csv", "chart.svg", "chart.png"}) {
      fs::copy_file(name, fs::path(keep) / name,
                    fs::copy_options::overwrite_existing);
    }
  }

  const Image image = decodePng(testsupport::readFileBytes(png));
  ASSERT_EQ(image.width, kWindowWidth);
  ASSERT_EQ(image.height, kWindowHeight);
  std::set<std::uint32_t> colours;
  std::size_t dark = 0;
  std::size_t white = 0;
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    const std::uint32_t c = std::uint32_t{image.rgb[i]} << 16 |
                            std::uint32_t{image.rgb[i + 1]} << 8 |
                            image.rgb[i + 2];
    colours.insert(c);
    if (image.rgb[i] < 80 && image.rgb[i + 1] < 80 && image.rgb[i + 2] < 80) {
      ++dark;
    }
    if (c == 0xffffff) ++white;
  }
  const std::size_t total = std::size_t{image.width} * image.height;
  EXPECT_GT(colours.size(), 20u) << "a blank or nearly blank page";
  // A white page, with text and axes on it, but not an error page.
  EXPECT_GT(white, total / 2);
  EXPECT_GT(dark, 1000u) << "no text or axes";
  // Each ranked playlist's colour is drawn (the legend swatches are solid).
  for (std::size_t s = 0; s < 3; ++s) {
    const std::uint32_t want = colourOf(kSeriesColours[s]);
    EXPECT_TRUE(colours.count(want))
        << "series colour " << kSeriesColours[s] << " not on the screenshot";
  }
  EXPECT_FALSE(colours.count(colourOf(kSeriesColours[3])));
}

}  // namespace
