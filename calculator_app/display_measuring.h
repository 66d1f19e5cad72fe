// The display's text measured as Tk draws it, for the rules of display_fit.h:
// the display's face at each size, and the advances of characters in it.
// Calculator::fit, which applies the rules to the display, is defined beside
// them (display_measuring.cpp).
#pragma once

#include "calculator_app/tcl_words.h"

// The display's face at a size in points, as Tk describes a font. Being
// in points, the sizes hold at every screen density.
Word display_font(int points);
