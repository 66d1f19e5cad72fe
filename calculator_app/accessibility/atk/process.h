// What the ATK module holds for the whole process, whichever window's layer
// is on: ATK asks the toolkit for one root and one set of key listeners,
// and the bridge starts once.
#pragma once

#include <vector>

#include <atk/atk.h>

namespace accessibility::atk {

class AtkLayer;

// A key listener that one of ATK's users (the bridge, which forwards each
// key to the readers) has added, under the id ATK handed back for it.
struct KeyListener {
    guint id;
    AtkKeySnoopFunc function;
    gpointer data;
};

struct Process {
    // The layers that are on, in the order they came: their frames are the
    // application's children.
    std::vector<AtkLayer*> layers_on;
    // The key listeners, in the order they came, and the last id given.
    std::vector<KeyListener> key_listeners;
    guint last_key_listener = 0;
    // The root of the tree (application.cpp), made once.
    AtkObject* application = nullptr;
    // ATK's AtkUtil filled in for this toolkit (key_listeners.cpp).
    bool toolkit_described = false;
    // The bridge, started by the first layer turned on; it stays on.
    bool bridge_started = false;
};

Process& process();

}  // namespace accessibility::atk
