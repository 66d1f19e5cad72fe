// The window at screens of other densities: each case gets an X server of
// its own, of the screen's density and with or without the Xft.dpi resource
// that desktops set for the user's scale, and the window built on it is
// measured (window_measures) against the window at 96 dots per inch.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/processes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Generous: the waits poll and end as soon as the state is reached.
constexpr auto patience = 30s;
// Longer than the X server script's own deadline, so that the script is the
// one to say what it waited for.
constexpr auto server_patience = 90s;

// The lines of window_measures: each measure's name and figures.
using Measures = std::map<std::string, std::vector<double>>;

Measures parse(const std::string& text) {
    Measures measures;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        for (double figure; words >> figure;) measures[name].push_back(figure);
    }
    return measures;
}

// Screen, Xft.dpi (0 for none), and the window's size that follows.
struct Case {
    int screen_dpi;
    int xft_dpi;
    int width, height;
};

// The first case is the window at 96 dots per inch, as it has always been;
// each other is measured against it, scaled by the density the fonts use.
constexpr Case cases[] = {
    {96, 0, 330, 475},    {96, 120, 413, 594},  {96, 144, 495, 713},  {96, 192, 660, 950},
    {96, 288, 990, 1425}, {192, 0, 660, 950},   {192, 96, 330, 475},
};

class Density : public ::testing::Test {
protected:
    // Starts an X server whose screen has `dpi` dots per inch and, when
    // xft_dpi is not empty, the resource Xft.dpi with that text; runs
    // window_measures on it. The screen's 1920 rows are a whole number of
    // millimetres at 96 and at 192 dots per inch, so that its density is
    // exact, and hold the window at 288.
    std::optional<std::string> measure(int dpi, std::string_view xft_dpi) {
        const pid_t server =
            processes.start(X_SERVER, {"--screen", "2560x1920x24", "--dpi", std::to_string(dpi)});
        if (server <= 0) return std::nullopt;
        const auto stop = [&] {
            kill(server, SIGTERM);
            EXPECT_EQ(processes.exit_status(server, patience), 128 + SIGTERM)
                << "the X server's script did not end when told to";
        };
        // The script prints the display once its server accepts connections,
        // or ends and says why, within a deadline of its own that this one
        // only backs up.
        std::string display;
        std::optional<int> ended;
        const auto deadline = std::chrono::steady_clock::now() + server_patience;
        while ((display = processes.read("stdout")).find('\n') == std::string::npos &&
               !(ended = processes.exit_status(server, 10ms)) &&
               std::chrono::steady_clock::now() < deadline) {
        }
        display = display.substr(0, display.find('\n'));
        std::unique_ptr<Display, int (*)(Display*)> x(
            display.empty() ? nullptr : XOpenDisplay(display.c_str()), XCloseDisplay);
        if (!x) {
            ADD_FAILURE() << "no X server at \"" << display << "\": " << processes.read("stderr");
            if (!ended) stop();
            return std::nullopt;
        }
        if (!xft_dpi.empty()) {
            const std::string resources = "Xft.dpi:\t" + std::string(xft_dpi) + "\n";
            XChangeProperty(x.get(), DefaultRootWindow(x.get()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources.data()),
                            static_cast<int>(resources.size()));
            XSync(x.get(), False);
        }
        const pid_t program = processes.start(WINDOW_MEASURES, {display});
        const std::optional<int> status = processes.exit_status(program, patience);
        const std::string output = processes.read("stdout");
        EXPECT_EQ(status, 0) << processes.read("stderr");
        x.reset();
        stop();
        if (status != 0) return std::nullopt;
        return output;
    }

    tk_support::Processes processes;
};

// Every pixel size follows the fonts' density by the same factor: the
// window's size exactly (each size rounded half up), the display and the
// keypad's columns and rows the factor times their size at 96 dots per inch
// to a pixel and a half at that size (font heights do not scale exactly),
// the rows equal, and the display shows as many digits of 1 ÷ 3 as at 96,
// drawn at the same size in points.
TEST_F(Density, TheWindowScalesWithTheFontsAndKeepsItsProportions) {
    std::optional<Measures> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen_dpi << " dpi, Xft.dpi "
                                        << (c.xft_dpi ? std::to_string(c.xft_dpi) : "none"));
        const std::optional<std::string> output =
            measure(c.screen_dpi, c.xft_dpi ? std::to_string(c.xft_dpi) : "");
        ASSERT_TRUE(output);
        SCOPED_TRACE(*output);
        Measures m = parse(*output);
        if (!reference) reference = m;
        const Measures& base = *reference;
        const double factor = (c.xft_dpi ? c.xft_dpi : c.screen_dpi) / 96.0;
        // Within a pixel and a half at 96 dots per inch, scaled.
        const auto near = [&](const char* name, std::size_t i) {
            ASSERT_GT(m[name].size(), i) << name;
            EXPECT_NEAR(m[name][i], factor * base.at(name).at(i), 1.5 * factor) << name << " " << i;
        };

        EXPECT_EQ(m["window"], (std::vector<double>{double(c.width), double(c.height)}));
        for (std::size_t i = 0; i < 4; ++i) near("display", i);
        // A toolkit default of one pixel becomes two at 1.5 times.
        EXPECT_EQ(m["border"].at(0), std::floor(factor * base.at("border").at(0) + 0.5));
        EXPECT_EQ(m["ring"].at(0), std::floor(factor * base.at("ring").at(0) + 0.5));
        // The focused key's ring as drawn: two pixels at 96 dots per inch,
        // scaled, that stand out 3:1 from themselves unfocused, from the key
        // and from the window, and nothing else moves.
        ASSERT_EQ(m["focus"].size(), 5U);
        EXPECT_GE(m["focus"].at(0), std::floor(factor * 2 + 0.5));
        for (std::size_t i = 1; i < 4; ++i) EXPECT_GE(m["focus"].at(i), 3.0) << "focus " << i;
        EXPECT_EQ(m["focus"].at(4), 0);
        EXPECT_EQ(m["columns"].size(), base.at("columns").size());
        for (std::size_t i = 0; i < base.at("columns").size(); ++i) near("columns", i);
        EXPECT_EQ(m["rows"].size(), base.at("rows").size());
        for (std::size_t i = 0; i < base.at("rows").size(); ++i) {
            near("rows", i);
            EXPECT_NEAR(m["rows"].at(i), m["rows"].at(0), 1) << "row " << i;
        }
        // Points and pixels agree inside Tk as in the fonts.
        EXPECT_NEAR(m["points"].at(0), factor * 96 / 72, 0.01);
        EXPECT_NEAR(m["digits"].at(0), base.at("digits").at(0), 1);
        EXPECT_EQ(m["size"].at(0), base.at("size").at(0));
    }
    // The measures compare the proportions, not equal columns: at 96 dots
    // per inch the keys' labels make them unequal.
    EXPECT_NE(reference->at("columns").front(), reference->at("columns").back());
}

// The screen, and the text of the Xft.dpi resource ("" for none).
struct Setting {
    int screen_dpi;
    std::string_view xft_dpi;
};

// Settings no real screen has: densities too low or too high for any
// screen, and Xft.dpi texts that are no density at all.
constexpr Setting settings[] = {
    {96, "1"},    {96, "7"},    {96, "0"},    {96, "-96"},    {96, "nan"}, {96, "abc"},
    {96, "1000"}, {96, "9600"}, {96, "100000"}, {10, ""},     {2000, ""},
};

// Whatever the setting, the window is one a user can use: no larger than
// the screen, no smaller than at the coarsest density of real screens
// (72 dots per inch: 248 by 356 pixels), and the display's text and every
// key's label fit the widget that shows them, in the same proportion to
// it as at 96 dots per inch, give or take a third: neither dots nor a text
// that overflows.
TEST_F(Density, AnySettingGivesAUsableWindowWhoseTextsFitTheirWidgets) {
    const std::optional<std::string> reference = measure(96, "");
    ASSERT_TRUE(reference);
    const std::vector<double> base = parse(*reference)["text"];
    ASSERT_EQ(base.size(), 4 * 19U) << *reference;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(testing::Message() << "screen " << setting.screen_dpi << " dpi, Xft.dpi \""
                                        << setting.xft_dpi << '"');
        const std::optional<std::string> output = measure(setting.screen_dpi, setting.xft_dpi);
        EXPECT_TRUE(output) << "no window to measure";
        if (!output) continue;
        SCOPED_TRACE(*output);
        Measures m = parse(*output);
        ASSERT_EQ(m["window"].size(), 2U);
        EXPECT_LE(m["window"][0], 2560);
        EXPECT_LE(m["window"][1], 1920);
        EXPECT_GE(m["window"][0], 248);
        EXPECT_GE(m["window"][1], 356);
        const std::vector<double>& text = m["text"];
        ASSERT_EQ(text.size(), base.size());
        std::ostringstream misfits;
        for (std::size_t i = 0; i < text.size(); i += 4) {
            const double width = text[i], height = text[i + 1];
            const double text_width = text[i + 2], line = text[i + 3];
            const double base_width = base[i + 2] / base[i], base_line = base[i + 3] / base[i + 1];
            const auto near = [](double a, double b) { return std::abs(a - b) <= b / 3; };
            if (text_width > width || line > height || !near(text_width / width, base_width) ||
                !near(line / height, base_line)) {
                misfits << (i == 0 ? std::string("display") : "key " + std::to_string(i / 4 - 1))
                        << ": text " << text_width << "x" << line << " in " << width << "x"
                        << height << "; ";
            }
        }
        EXPECT_EQ(misfits.str(), "");
    }
}

}  // namespace
