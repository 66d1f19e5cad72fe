# The calculator's window written for wish: the same widgets with the same
# options, in the same order, and no actions behind the keys. A fixture for
# the start-up measurement only (bench/README.md): what wish needs to show
# this window is what the program is compared against.   Run: wish window.tcl
wm title . Calculator
wm geometry . 330x475
wm resizable . 0 0
. configure -bg #1d1f28
pack [label .display -text 0 -anchor e -bg #10121a -fg white \
          -font {{Segoe UI} 26} -padx 18 -pady 20] -fill x -padx 15 -pady {15 10}
pack [frame .keypad -bg #1d1f28] -fill both -expand 1 -padx 15 -pady {0 15}
set i 0
foreach label {AC ⌫ ÷ × 7 8 9 − 4 5 6 + 1 2 3 . 0 =} {
    set operator [expr {$label in {÷ × − + =}}]
    button .keypad.key$i -text $label -command {} -bd 0 -fg white \
        -activeforeground white -font {{Segoe UI} 15 bold} \
        -bg [expr {$operator ? "#9b4be6" : "#353945"}] \
        -activebackground [expr {$operator ? "#b767ee" : "#4b5160"}]
    grid .keypad.key$i -row [expr {$i / 4}] -column [expr {$i % 4}] \
        -columnspan [expr {$label eq "=" ? 2 : 1}] -sticky nsew -padx 5 -pady 5
    incr i
}
foreach row {0 1 2 3 4} { grid rowconfigure .keypad $row -weight 1 }
foreach column {0 1 2 3} { grid columnconfigure .keypad $column -weight 1 }
