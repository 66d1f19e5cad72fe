// The window's icon as PNG images, compiled into the program (which opens
// no files) from the icon's renderings at the sizes window managers ask for.
// Only X11 takes them: there the program hands its icon to the window
// manager itself; on Windows the window takes the program's icon resource,
// and there are none.
#pragma once

#include <span>

std::span<const std::span<const unsigned char>> window_icons();
