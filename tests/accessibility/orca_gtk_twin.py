#!/usr/bin/env python3
"""Capsotta's peer in GTK 3, for comparing what a screen reader says of each.

The window, the buttons' places, sizes, captions, tab order and hints are
Capsotta's design: a window "Form1" of 435 x 300 with three buttons of
65 x 24; the hints' line-end markers become line breaks as Capsotta makes them.
"""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

# (caption, left, top, hint) in tab order; the third button's caption
# repeats the first one's, as in Capsotta's design.
BUTTONS = [
    ("Button1", 123, 86, "Dies ist ein @zweizeiliger Hint"),
    ("Button2", 145, 23, None),
    ("Button1", 123, 127, "Dies ist @ausch ein @mehrzeiliger Hint"),
]


def build_window():
    window = Gtk.Window(title="Form1")
    window.set_default_size(435, 300)
    window.connect("destroy", Gtk.main_quit)
    fixed = Gtk.Fixed()
    buttons = []
    for caption, left, top, hint in BUTTONS:
        button = Gtk.Button(label=caption)
        button.set_size_request(65, 24)
        if hint:
            button.set_tooltip_text(hint.replace("@", "\n"))
        fixed.put(button, left, top)
        buttons.append(button)
    # GTK walks by place on the screen; Capsotta walks by its tab order.
    fixed.set_focus_chain(buttons)
    window.add(fixed)
    window.show_all()
    # Capsotta starts with the focus on the first button of its tab order.
    buttons[0].grab_focus()
    return window


if __name__ == "__main__":
    # The application's name on the bus, as Capsotta's: the screen reader may say it.
    GLib.set_prgname("Capsotta")
    build_window()
    Gtk.main()
