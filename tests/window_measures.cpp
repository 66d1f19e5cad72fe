// Builds the calculator's window on the X display named by its one argument,
// as the program does, and prints what the density tests compare, one
// measure a line: its name, then its figures in pixels.
//   window W H         the window's size
//   display X Y W H    the display's place and size in the window
//   border B           the display's border
//   ring R             the keys' focus ring
//   focus I U K W M    the focused key's ring as drawn, the least of the
//                      first and the fourth key: the pixels on every side
//                      that contrast 3:1 with the same pixels unfocused,
//                      that contrast, the ring's contrast with the key and
//                      with the window, and the pixels of the keypad
//                      outside the ring that the focus changed
//   columns W...       the keypad's columns, gaps around the keys included
//   rows H...          the keypad's rows, likewise
//   points P           pixels per point, Tk's scaling
//   text W H TW TH     for the display and then each key, in keypad
//                      order: its size, and the width and line height of
//                      its text in the font it draws with
//   digits N           the digits of 1 ÷ 3 = that show
//   size P             the size in points they are drawn at
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <tcl.h>

#include "calculator_app/calculator.h"
#include "tests/tk_support.h"

// After GoogleTest, whose names Xlib's macros would take.
#include "tests/pixels.h"
#include <tk.h>

namespace {

// Runs one Tcl command given as its words and returns its result.
std::string tk(Tcl_Interp* interp, std::initializer_list<Word> words) {
    if (run(interp, words) != TCL_OK) {
        throw std::runtime_error(Tcl_GetStringResult(interp));
    }
    return Tcl_GetStringResult(interp);
}

// The words of a Tcl list whose words hold no spaces.
std::vector<std::string> words(const std::string& list) {
    std::vector<std::string> result;
    std::istringstream stream(list);
    for (std::string word; stream >> word;) result.push_back(word);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    setenv("DISPLAY", argv[1], 1);
    try {
        Calculator calculator;
        Tcl_Interp* interp = calculator.interp();
        const std::string display = Tcl_GetString(calculator.display.get());
        const auto winfo = [&](std::string_view what, std::string_view window) {
            return tk(interp, {"winfo", what, window});
        };
        const std::vector<std::string> keys = words(tk(interp, {"winfo", "children", ".keypad"}));
        tk(interp, {"update"});

        std::cout << "window " << winfo("width", ".") << ' ' << winfo("height", ".") << '\n';
        std::cout << "display " << winfo("x", display) << ' ' << winfo("y", display) << ' '
                  << winfo("width", display) << ' ' << winfo("height", display) << '\n';
        std::cout << "border " << tk(interp, {display, "cget", "-borderwidth"}) << '\n';
        std::cout << "ring " << tk(interp, {keys.at(0), "cget", "-highlightthickness"}) << '\n';
        // grid bbox gives x, y, width and height of a cell.
        const auto cell = [&](int column, int row) {
            return words(tk(interp, {"grid", "bbox", ".keypad", std::to_string(column),
                                     std::to_string(row)}));
        };
        const std::vector<std::string> size = words(tk(interp, {"grid", "size", ".keypad"}));
        std::cout << "columns";
        for (int column = 0; column < std::stoi(size.at(0)); ++column)
            std::cout << ' ' << cell(column, 0).at(2);
        std::cout << "\nrows";
        for (int row = 0; row < std::stoi(size.at(1)); ++row)
            std::cout << ' ' << cell(0, row).at(3);
        std::cout << "\npoints " << tk(interp, {"winfo", "fpixels", ".", "1p"}) << '\n';
        std::vector<std::string> texts{display};
        texts.insert(texts.end(), keys.begin(), keys.end());
        for (const std::string& widget : texts) {
            const std::string font = tk(interp, {widget, "cget", "-font"});
            const std::string text = tk(interp, {widget, "cget", "-text"});
            std::cout << "text " << winfo("width", widget) << ' ' << winfo("height", widget) << ' '
                      << tk(interp, {"font", "measure", font, "-displayof", widget, text}) << ' '
                      << tk(interp, {"font", "metrics", font, "-displayof", widget, "-linespace"})
                      << '\n';
        }

        // The keypad with the focus off the keys and on one, as far as it
        // is on the screen (at the largest densities the window is taller
        // than the screen): Tk moves the focus at once, and the X server has
        // drawn it once it answers. The top row is always on the screen.
        Display* x = Tk_Display(Tk_MainWindow(interp));
        const ::Window keypad = std::stoul(winfo("id", ".keypad"), nullptr, 16);
        const auto on_screen = [&](std::string_view size, std::string_view place,
                                   std::string_view screen) {
            return std::min(std::stoi(winfo(size, ".keypad")),
                            std::stoi(winfo(screen, ".")) - std::stoi(winfo(place, ".keypad")));
        };
        const int width = on_screen("width", "rootx", "screenwidth");
        const int height = on_screen("height", "rooty", "screenheight");
        const auto picture_with_focus_on = [&](const std::string& window) {
            tk(interp, {"focus", "-force", window});
            tk(interp, {"update"});
            XSync(x, False);
            return pixels::picture_of(x, keypad, width, height);
        };
        pixels::Ring least;
        int moved = 0;
        // A neutral key and an operator key.
        for (const std::string& key : {keys.at(0), keys.at(3)}) {
            const pixels::Picture without_focus = picture_with_focus_on(".");
            const pixels::Picture with_focus = picture_with_focus_on(key);
            const pixels::Box box{std::stoi(winfo("x", key)), std::stoi(winfo("y", key)),
                                  std::stoi(winfo("width", key)), std::stoi(winfo("height", key))};
            const pixels::Ring ring = pixels::ring(with_focus, without_focus, box);
            least.indicator = std::min(least.indicator, ring.indicator);
            least.against_unfocused = std::min(least.against_unfocused, ring.against_unfocused);
            least.against_key = std::min(least.against_key, ring.against_key);
            least.against_window = std::min(least.against_window, ring.against_window);
            moved += pixels::changed_outside(with_focus, without_focus, box, ring.changed);
        }
        tk(interp, {"focus", "-force", "."});
        std::cout << "focus " << least.indicator << ' ' << least.against_unfocused << ' '
                  << least.against_key << ' ' << least.against_window << ' ' << moved << '\n';

        // 1 ÷ 3 =, pressed by the keys' labels. A text too wide for the
        // display shows through the label laid over it.
        for (std::string_view label : {"1", "\u00F7", "3", "="}) {
            for (const std::string& key : keys) {
                if (tk(interp, {key, "cget", "-text"}) == label) tk(interp, {key, "invoke"});
            }
        }
        tk(interp, {"update"});
        const std::string over = tk(interp, {"place", "slaves", display});
        const std::string drawing = over.empty() ? display : over;
        const std::string shown = tk(interp, {drawing, "cget", "-text"});
        std::cout << "digits " << std::ranges::count(shown, '3') << '\n';
        // The font is a list of the face, whose name has a space, and the size.
        std::cout << "size " << words(tk(interp, {drawing, "cget", "-font"})).back() << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "window_measures: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
