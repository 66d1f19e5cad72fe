// Builds the calculator's window on the X display named by its one argument,
// as the program does, and prints what the density tests compare, one
// measure a line: its name, then its figures in pixels.
//   window W H         the window's size
//   display X Y W H    the display's place and size in the window
//   border B           the display's border
//   ring R             the keys' focus ring
//   columns W...       the keypad's columns, gaps around the keys included
//   rows H...          the keypad's rows, likewise
//   points P           pixels per point, Tk's scaling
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
