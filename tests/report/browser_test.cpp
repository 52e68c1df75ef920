// The page as a browser draws it: headless Chromium loads the page that
// vantrelo-report writes for six weeks of evenings, with no console message
// (a failed fetch or a script error would make one); the numbers it holds
// are those of --json; screenshots, decoded with libpng, show each ranked
// playlist's line, and at a phone's width nothing reaches past the page's
// edge. Skips when /usr/bin/chromium is absent (scripts/setup.sh installs
// Debian's chromium). With VANTRELO_REPORT_KEEP=DIR set it leaves the log,
// the page and the screenshots in DIR.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "figures/insights.h"
#include "outputs/chart.h"
#include "outputs/insights_chart.h"
#include "outputs/palette.h"
#include "report_test_util.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";
const std::string kLog = "Vantrelo-Matches-76561198000000000.csv";

struct Image {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row

  std::uint32_t at(unsigned x, unsigned y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 3;
    return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 |
           rgb[i + 2];
  }
};

Image decodePng(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  Image image;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << png.message;
    return image;
  }
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode the PNG: " << png.message;
    return {};
  }
  image.width = png.width;
  image.height = png.height;
  return image;
}

std::uint32_t colourOf(const std::string& hex) {
  return static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
}

std::string quote(const fs::path& path) { return "'" + path.string() + "'"; }

class PageInBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium)) {
      GTEST_SKIP() << kChromium << " is not installed (scripts/setup.sh "
                   << "installs Debian's chromium)";
    }
    fs::create_directories("bakkesmod/data");
    testsupport::writeFileBytes("bakkesmod/data/" + kLog,
                                reporttest::sampleLog());
    const std::string report = quote(REPORT_PATH) +
                               " --html report.html > report.txt 2>&1 && " +
                               quote(REPORT_PATH) + " --json > report.json";
    ASSERT_EQ(std::system(report.c_str()), 0)
        << testsupport::readFileBytes("report.txt");
    json_ = nlohmann::json::parse(testsupport::readFileBytes("report.json"));
  }

  // Runs Chromium on the page with `what` (--dump-dom, --screenshot=…);
  // returns its standard output, its log in `log`.
  std::string chromium(const std::string& what, const std::string& window,
                       std::string& log) {
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update"
        " --disable-sync --hide-scrollbars --enable-logging=stderr --v=0"
        " --user-data-dir=" +
        quote(dir_.path() / "profile") + " --window-size=" + window + " " +
        what + " " + quote("file://" + (dir_.path() / "report.html").string()) +
        " > chromium.out 2> chromium.log";
    const int status = std::system(command.c_str());
    log = testsupport::readFileBytes("chromium.log");
    EXPECT_EQ(status, 0) << log;
    return testsupport::readFileBytes("chromium.out");
  }

  void keep(const std::vector<std::string>& names) {
    if (const char* dir = std::getenv("VANTRELO_REPORT_KEEP")) {
      fs::create_directories(dir);
      for (const std::string& name : names) {
        fs::copy_file(name, fs::path(dir) / name,
                      fs::copy_options::overwrite_existing);
      }
    }
  }

  testsupport::TempWorkdir dir_;
  nlohmann::json json_;
};

TEST_F(PageInBrowser, LoadsWithoutConsoleMessagesAndShowsTheJsonFigures) {
  std::string log;
  const std::string dom = chromium("--dump-dom", "1000,800", log);
  keep({"report.html"});
  EXPECT_EQ(log.find("CONSOLE"), std::string::npos) << log;
  ASSERT_NE(dom.find("<h2>Steam ID 76561198000000000</h2>"), std::string::npos)
      << dom.substr(0, 2000);

  // Each playlist row of the all-playlists view (the page's first; each
  // playlist's view after it has that playlist's row again), as the browser
  // holds it, against the JSON's.
  const std::string panel = "class=\"view\" role=\"tabpanel\"";
  const std::size_t first = dom.find(panel);
  const std::string shown = first == std::string::npos
                                ? dom
                                : dom.substr(0, dom.find(panel, first + 1));
  const auto& player = json_["players"][0];
  std::size_t rows = 0;
  const std::regex row(R"re(<tr data-playlist="(-?\d+)">(.*?)</tr>)re");
  const auto field = [](const std::string& cells, const std::string& name) {
    std::smatch m;
    const std::regex cell("data-field=\"" + name + "\">([^<]*)<");
    return std::regex_search(cells, m, cell) ? m[1].str() : "(none)";
  };
  for (auto it = std::sregex_iterator(shown.begin(), shown.end(), row);
       it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[1];
    const std::string cells = (*it)[2];
    const nlohmann::json* expected = nullptr;
    for (const auto& p : player["playlists"]) {
      if (std::to_string(p["id"].get<int>()) == id) expected = &p;
    }
    ASSERT_NE(expected, nullptr) << "playlist " << id << " not in the JSON";
    SCOPED_TRACE("playlist " + id);
    const auto& p = *expected;
    EXPECT_EQ(field(cells, "matches"), std::to_string(p["matches"].get<int>()));
    EXPECT_EQ(field(cells, "wins"), std::to_string(p["wins"].get<int>()));
    EXPECT_EQ(field(cells, "losses"), std::to_string(p["losses"].get<int>()));
    EXPECT_EQ(field(cells, "mvps"), std::to_string(p["mvps"].get<int>()));
    if (p["rating"].is_null()) {
      EXPECT_EQ(field(cells, "rating-last"), "-");
    } else {
      EXPECT_EQ(field(cells, "rating-last"),
                std::to_string(p["rating"]["last"].get<int>()));
      EXPECT_EQ(field(cells, "rating-peak"),
                std::to_string(p["rating"]["peak"].get<int>()));
    }
    const auto& streak = p["streak"];
    EXPECT_EQ(field(cells, "streak"),
              (streak["result"] == "win" ? "W" : "L") +
                  std::to_string(streak["length"].get<int>()));
    ++rows;
  }
  EXPECT_EQ(rows, player["playlists"].size());
  const std::string all = "All playlists</td>";
  const std::size_t overall = dom.find(all);
  ASSERT_NE(overall, std::string::npos);
  EXPECT_EQ(field(dom.substr(overall), "matches"),
            std::to_string(player["matches"].get<int>()));
  EXPECT_EQ(field(dom.substr(overall), "wins"),
            std::to_string(player["overall"]["wins"].get<int>()));
}

// The win-rate tables as the browser holds them: a chart per table
// with a bar per group of the JSON, in its order, the small ones grey, and
// each table's finding where it has one.
TEST_F(PageInBrowser, ShowsTheInsightsOfTheJson) {
  std::string log;
  const std::string dom = chromium("--dump-dom", "390,800", log);
  EXPECT_EQ(log.find("CONSOLE"), std::string::npos) << log;
  const auto& insights = json_["players"][0]["insights"];
  ASSERT_EQ(insights.size(), vantrelo::report::kInsightTables.size());
  for (const auto& [name, table] : insights.items()) {
    SCOPED_TRACE(name);
    const std::size_t at = dom.find("data-insight=\"" + name + "\"");
    ASSERT_NE(at, std::string::npos);
    const std::string figure = dom.substr(at, dom.find("</figure>", at) - at);
    std::vector<std::string> shown;
    const std::regex group(
        R"re(<g class="group( small)?" data-group="([^"]*)")re");
    std::size_t small = 0;
    for (auto it = std::sregex_iterator(figure.begin(), figure.end(), group);
         it != std::sregex_iterator(); ++it) {
      shown.push_back((*it)[2]);
      small += (*it)[1].matched ? 1u : 0u;
    }
    std::vector<std::string> expected;
    std::size_t expectedSmall = 0;
    for (const auto& g : table["groups"]) {
      expected.push_back(g["group"]);
      expectedSmall += g["matches"].get<int>() < 10 ? 1u : 0u;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(small, expectedSmall);
    if (!table["finding"].is_null()) {
      std::string finding = table["finding"];
      EXPECT_NE(figure.find(finding), std::string::npos) << figure;
    }
  }
}

TEST_F(PageInBrowser, DrawsTheChartAndFitsAPhone) {
  std::string log;
  chromium("--screenshot=" + (dir_.path() / "wide.png").string(), "1000,1400",
           log);
  chromium("--screenshot=" + (dir_.path() / "phone.png").string(), "390,4000",
           log);
  keep({"report.html", "wide.png", "phone.png"});
  for (const char* name : {"wide.png", "phone.png"}) {
    SCOPED_TRACE(name);
    const Image image = decodePng(testsupport::readFileBytes(name));
    ASSERT_FALSE(image.rgb.empty());
    std::set<std::uint32_t> colours;
    for (unsigned y = 0; y < image.height; ++y) {
      for (unsigned x = 0; x < image.width; ++x) colours.insert(image.at(x, y));
    }
    EXPECT_GT(colours.size(), 20u) << "a blank or nearly blank page";
    // The three ranked playlists' lines; the casual one has none.
    for (std::size_t s = 0; s < 3; ++s) {
      EXPECT_TRUE(colours.count(
          colourOf(std::string(vantrelo::report::palette::kSeries[s]))))
          << "series colour " << vantrelo::report::palette::kSeries[s]
          << " not drawn";
    }
    EXPECT_FALSE(colours.count(
        colourOf(std::string(vantrelo::report::palette::kSeries[3]))));
  }
  // The win-rate bars, further down the page.
  const Image tall = decodePng(testsupport::readFileBytes("phone.png"));
  bool bars = false;
  for (unsigned y = 0; y < tall.height && !bars; ++y) {
    for (unsigned x = 0; x < tall.width && !bars; ++x) {
      bars = tall.at(x, y) ==
             colourOf(std::string(vantrelo::report::palette::kBar));
    }
  }
  EXPECT_TRUE(bars) << "no win-rate bar drawn";
  // At a phone's width the chart shrinks and the tables scroll inside the
  // page: the strip right of the page's box holds only the background.
  const Image phone = decodePng(testsupport::readFileBytes("phone.png"));
  ASSERT_EQ(phone.width, 390u);
  std::size_t painted = 0;
  for (unsigned y = 0; y < phone.height; ++y) {
    for (unsigned x = 380; x < phone.width; ++x) {
      if (phone.at(x, y) != 0xf6f6f6) ++painted;
    }
  }
  EXPECT_EQ(painted, 0u) << "something reaches past the page's edge";
}

}  // namespace
