#!/usr/bin/python3
"""Capsotta's GTK 3 twin of the Orca tests as a start-up peer: the same window,
buttons and tooltips, on a background of the colour the start-up probe looks
for (the form's clBtnFace), so that its first frame is found like Capsotta's.
Without an accessibility bus, as the programs beside it run: GTK is told not
to look for one (NO_AT_BRIDGE), which it otherwise waits for on start."""

import os
import sys

os.environ["NO_AT_BRIDGE"] = "1"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..",
                                "tests", "accessibility"))

import orca_gtk_twin  # noqa: E402
from orca_gtk_twin import Gtk  # noqa: E402
from gi.repository import Gdk  # noqa: E402

css = Gtk.CssProvider()
css.load_from_data(b"window { background-color: #f0f0f0; background-image: none; }")
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                         Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
orca_gtk_twin.build_window()
Gtk.main()
