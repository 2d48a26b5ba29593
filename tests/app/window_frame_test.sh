#!/usr/bin/env bash
# The settings window keeps its place under a real window manager, one that
# draws a title bar and borders around it (openbox), on a screen too short
# for twelve schedules (the window scrolls and is kept on screen): closed as
# a user closes it (WM_DELETE_WINDOW) and opened again five times, the frame
# written to windows.conf is the same each time, and the window comes back
# with its frame where the file says. Then, minimised (Ctrl+M), restored by
# the window manager and hidden (Ctrl+H), one more launch (as Settings...)
# shows the window, not minimised.
# Usage: window_frame_test.sh path/to/dawnlet
set -euo pipefail

DAWNLET="$(realpath "$1")"
# Generous: the machine may be small and busy, and the build sanitized.
TIMEOUT=90
source "$(dirname "$(realpath "$0")")/../support/display_session.sh"

STATE="$XDG_STATE_HOME/Dawnlet/windows.conf"
SESSION_SHOW_ON_FAIL=("$XDG_STATE_HOME/Dawnlet/Dawnlet.log" "$STATE")

session_start_x 1024x600
export QT_QPA_PLATFORM=xcb
wm_ready() { wmctrl -m >/dev/null 2>&1; }
session_launch openbox wm_ready openbox --sm-disable

mkdir -p "$XDG_STATE_HOME/Dawnlet"
# A size the window never has: until the program writes the file, it holds
# this line.
SEEDED="windowFrame%20Settings=299 180 520 400"
printf '[General]\n%s\n' "$SEEDED" >"$STATE"
mkdir -p "$XDG_CONFIG_HOME/Dawnlet"
schedules=""
for hour in 1 2 3 4 5 6 7 8 9 10 11 12; do
    schedules="$schedules${schedules:+,}{\"time\":{\"hour\":$hour,\"minute\":0}}"
done
printf '[General]\nschedules=[%s]\n' "$schedules" >"$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf"

# The settings window's id, in WINDOW.
settings_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Dawnlet$' 2>/dev/null); do
        if [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')" -ge 200 ] 2>/dev/null &&
            xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $APP_PID\$"; then
            WINDOW="$id"
            return 0
        fi
    done
    return 1
}
no_settings_window() { ! settings_window; }
# The top left corner of the window's frame on screen, "x y": the client's
# corner less the frame's left and top extents.
frame_corner() {
    local x y extents
    x=$(xwininfo -id "$WINDOW" | awk '/Absolute upper-left X:/ {print $4}')
    y=$(xwininfo -id "$WINDOW" | awk '/Absolute upper-left Y:/ {print $4}')
    extents=$(xprop -id "$WINDOW" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    set -- $extents
    echo "$((x - $1)) $((y - $3))"
}
saved_corner() { sed -n 's/^windowFrame%20Settings=\([-0-9]*\) \([-0-9]*\) .*/\1 \2/p' "$STATE"; }
framed() { xprop -id "$WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

APP_PID=""
session_launch dawnlet - "$DAWNLET"
APP_PID="$LAUNCHED_PID"
at_frame() { [ "$(frame_corner)" = "$1" ]; }
shown_where_saved() { ! grep -qx "$SEEDED" "$STATE" && at_frame "$(saved_corner)"; }
# The first opening may lift the window to keep it on screen; where it comes
# to rest is saved, and from then on it opens there.
wanted=""
for cycle in 1 2 3 4 5; do
    wait_for "the settings window ($cycle)" settings_window
    wait_for "the window's frame ($cycle)" framed
    if [ -z "$wanted" ]; then
        wait_for "the frame saved where it is shown" shown_where_saved
        wanted=$(saved_corner)
    else
        wait_for "the frame at the saved $wanted (opening $cycle)" at_frame "$wanted"
    fi
    wmctrl -i -c "$WINDOW"
    wait_for "the window to close ($cycle)" no_settings_window
    saved=$(saved_corner)
    [ "$saved" = "$wanted" ] || fail "closing $cycle saved the frame at $saved, shown at $wanted"
    echo "cycle $cycle: shown and saved at $saved"
    session_run reopen timeout "$TIMEOUT" "$DAWNLET" || fail "the launch that reopens the window failed"
done

window_state() { xprop -id "$WINDOW" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
in_state() { [ "$(window_state)" = "$1" ]; }
wait_for "the settings window" settings_window
xdotool windowactivate --sync "$WINDOW" key --clearmodifiers ctrl+m
wait_for "the window minimised" in_state Iconic
wmctrl -i -a "$WINDOW"
wait_for "the window manager to restore the window" in_state Normal
xdotool windowactivate --sync "$WINDOW" key --clearmodifiers ctrl+h
wait_for "the window hidden" no_settings_window
session_run reopen timeout "$TIMEOUT" "$DAWNLET" || fail "the launch that shows the window again failed"
wait_for "the window shown again, not minimised" in_state Normal
settings_window || fail "the window came back but not visible"
echo "minimised, restored, hidden: one more launch shows it"
echo "PASS"
