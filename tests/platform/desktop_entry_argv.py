"""Prints, as a JSON list, the command GLib would run for a desktop entry.

GLib starts autostart programs for GNOME and many other desktops: it reads
the entry's Exec value with its key-file rules and splits it with its shell
rules, exactly as done here.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    sys.exit("GLib does not accept the entry (unreadable, or its program is missing)")
ok, argv = GLib.shell_parse_argv(info.get_commandline())
if not ok:
    sys.exit("GLib cannot split the command line")
print(json.dumps(argv))
