# The yardstick of bench_startup: a Tk window with one label, built, shown and left.
label .l -text "Tarvo Studio"
pack .l
tkwait visibility .l
update
exit
