// The window under a long run of random key presses: each press goes
// through the real button's `invoke`, and after each one the display and
// the entry are checked against a small model of the editing keys' rules;
// for "=", against what the evaluator itself makes of the entry. Run in
// the sanitizer build, this also shows that nothing leaks or grows over
// thousands of presses.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "calculator_app/calculator.h"
#include "evaluator/evaluator.h"
#include "tests/tk_support.h"

namespace {

// Every key by its label, with what the model does for it: a character to
// append, or one of the other actions.
using Key = tk_support::KeyFacts;
using tk_support::kKeypad;

// The entry as the rules say it must be: `value`, and whether "Error" shows.
struct Model {
    std::string value;
    bool error = false;

    void press(const Key& key) {
        if (key.inserts != '\0') {
            if (error) value.clear();
            value += key.inserts;
            error = false;
        } else if (key.label == "AC") {
            value.clear();
            error = false;
        } else if (key.label == "\u232B") {
            if (!value.empty()) value.pop_back();
            error = false;
        } else {
            calculate();
        }
    }

    // "=" shows the evaluator's own text for the entry, or "Error" for an
    // entry it refuses: it refuses the empty entry and every result text
    // with letters itself, so nothing of the window's checks is copied here.
    void calculate() {
        try {
            value = evaluator::number_text(evaluator::evaluate(value));
            error = false;
        } catch (const evaluator::EvaluationFailure&) {
            value.clear();
            error = true;
        }
    }

    std::string display() const {
        if (error) return "Error";
        return value.empty() ? "0" : value;
    }
};

// Sequences that would make an evaluation slow (a power chain of long
// operands) are as likely as any other; the bounds keep them short, which
// is part of what this run shows. Like every window test, it fails
// without a display.
TEST(WindowLongRun, RandomKeyPressesFollowTheEntryRules) {
    Calculator calculator;
    Tcl_Interp* interp = calculator.interp();

    // The buttons are found by their labels, as a user finds them.
    std::map<std::string_view, std::string> button;
    for (const Key& key : kKeypad) {
        button[key.label] = tk_support::key_path(interp, key.label);
        ASSERT_NE(button[key.label], ".") << key.label;
    }

    // A fixed seed, so that a failure replays; "=" about one press in six.
    std::mt19937 random(20261215);
    std::vector<double> weights(std::size(kKeypad), 1.0);
    const auto equals = std::ranges::find(kKeypad, "=", &Key::label);
    ASSERT_NE(equals, std::end(kKeypad));
    weights[static_cast<std::size_t>(equals - std::begin(kKeypad))] = 3.4;
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    Model model;
    const std::string display = Tcl_GetString(calculator.display.get());
    std::string pressed;  // the latest keys, for the message of a failure
    constexpr int kPresses = 20000;
    for (int i = 0; i < kPresses; ++i) {
        const Key& key = kKeypad[pick(random)];
        pressed += ' ';
        pressed += key.label;
        if (pressed.size() > 200) pressed.erase(0, 100);
        model.press(key);
        tk_support::tcl(interp, {button.find(key.label)->second, "invoke"});
        ASSERT_EQ(tk_support::tcl(interp, {display, "cget", "-text"}), model.display())
            << "after press " << i << ", keys ..." << pressed;
        ASSERT_EQ(calculator.value, model.value) << "after press " << i << ", keys ..." << pressed;
        // Let Tk redraw now and then, as the event loop would.
        if (i % 64 == 0) tk_support::tcl(interp, {"update", "idletasks"});
    }
}

}  // namespace
