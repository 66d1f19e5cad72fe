// The focus ring on X, where Tk draws a button's ring on every button, in
// the highlight colour while it has the focus and in the highlight
// background otherwise, and lays the button's paddings inside the ring.
#include "calculator_app/focus_ring.h"

namespace focus_ring {

// The focused key's ring grows by the band and its paddings shrink by as
// much: the key asks for the same size, so the grid leaves every key where
// it was, and its centred label does not move. The other keys keep the ring
// they have always had.
Settings settings(KeySizes key, int band) {
    const auto sizes = [](int ring, int padx, int pady) {
        return std::vector<Setting>{{"-highlightthickness", std::to_string(ring)},
                                    {"-padx", std::to_string(padx)},
                                    {"-pady", std::to_string(pady)}};
    };
    return {
        .made = {},
        .focused = sizes(key.ring + band, key.padx - band, key.pady - band),
        .unfocused = sizes(key.ring, key.padx, key.pady),
    };
}

}  // namespace focus_ring
