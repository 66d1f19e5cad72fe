// ATK's AtkUtil as this toolkit fills it in: the root of the tree, the
// toolkit's name, and the key listeners, which ATK leaves to the toolkit.
#pragma once

#include <tk.h>

namespace accessibility::atk {

// Fills in AtkUtil, once for the process, and from then on offers every key
// event of the process's windows to the key listeners before Tk sees it.
void describe_toolkit(Tk_Window main);

}  // namespace accessibility::atk
