// The focus ring on Windows, where Tk draws a button's ring only around a
// default button (-default active), in the highlight colour, and paints the
// ring's place in the button's background on any other; on the focused
// button it draws a dotted rectangle of its own inside the ring.
#include "calculator_app/focus_ring.h"

namespace focus_ring {

// Every key is made with the focused ring's thickness, which shows nothing
// on a key that is not the default: all keys grow alike, so the grid shares
// the keypad out as before and the window looks as it did. The focused key
// becomes the default button, which draws the ring; Tk's paddings there are
// too small to give up the band, which is why the ring cannot grow only on
// focus, as on X.
Settings settings(KeySizes key, int band) {
    return {
        .made = {{"-highlightthickness", std::to_string(key.ring + band)}},
        .focused = {{"-default", "active"}},
        .unfocused = {{"-default", "disabled"}},
    };
}

}  // namespace focus_ring
