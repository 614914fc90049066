# The same yardstick from Python's tkinter, as a Tk program written in Python starts: the
# interpreter, then a window with one label, shown and left.
import tkinter

root = tkinter.Tk()
label = tkinter.Label(root, text="Tarvo Studio")
label.pack()
label.wait_visibility()
root.update()
root.destroy()
