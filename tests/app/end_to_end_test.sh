#!/usr/bin/env bash
# The real dawnlet under Xvfb with trayer as the tray host, every per-user
# folder in a temporary place:
#   - a launch with the window kept closed gets its icon embedded in the tray
#     and logs "Launched" with the report, the item's creation and its first
#     "Show Menu Item: " line;
#   - a second launch exits at once, logs nothing, and the first copy opens
#     its settings window;
#   - SIGTERM ends the first copy with "Quit" in the log;
#   - a link in the place of the window state is neither read nor written
#     through (its target keeps every byte) and the log says so;
#   - copies of the settings and state files that killed writes left behind
#     are gone after the launch, and nothing else is.
# Usage: end_to_end_test.sh path/to/dawnlet
set -euo pipefail

DAWNLET="$(realpath "$1")"
# Generous: the machine may be small and busy, and the build sanitized.
TIMEOUT=90
source "$(dirname "$(realpath "$0")")/../support/display_session.sh"

LOG="$WORK/state/Dawnlet/Dawnlet.log"
SESSION_SHOW_ON_FAIL=("$LOG")

session_start_x 1280x800
# No session bus: the tray icon takes the XEmbed path to trayer.
export QT_QPA_PLATFORM=xcb
session_start_tray_host

mkdir -p "$XDG_CONFIG_HOME/Dawnlet" "$XDG_STATE_HOME/Dawnlet"
printf '[General]\nshowMenu=always\n' >"$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Ab12Cd"
printf '[General]\n' >"$XDG_STATE_HOME/Dawnlet/windows.conf.x9Y8z7"
# Copies left by a write killed a while ago; a fresh one may be another
# copy's write in progress and is kept.
touch -d '5 minutes ago' "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Ab12Cd" "$XDG_STATE_HOME/Dawnlet/windows.conf.x9Y8z7"
printf '[General]\n' >"$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Fr3shA"
# Not ours to clear: other names, and anything but a regular file.
printf 'mine\n' >"$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.backup"
printf 'mine\n' >"$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Backup"
mkdir "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Fo1dEr"
ln -s Dawnlet.conf.backup "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Link0a"

printf '; the frame I like\n[General]\nwindowFrame%%20Settings=10 10 300 200\n' >"$WORK/linked-windows.conf"
cp "$WORK/linked-windows.conf" "$WORK/linked-windows.orig"
ln -s "$WORK/linked-windows.conf" "$XDG_STATE_HOME/Dawnlet/windows.conf"

# The icon: a window of our process inside trayer's window tree.
embedded_icon() {
    local panel child
    for panel in $(session_tray_panels); do
        for child in $(xwininfo -tree -id "$panel" 2>/dev/null | awk '/"dawnlet" "Dawnlet"/ {print $1}'); do
            if xprop -id "$child" _NET_WM_PID 2>/dev/null | grep -q "= $LAUNCHED_PID\$"; then
                return 0
            fi
        done
    done
    return 1
}
session_launch dawnlet embedded_icon env XCTestConfigurationFilePath=1 "$DAWNLET"
APP_PID=$LAUNCHED_PID
kill -0 "$APP_PID" 2>/dev/null || fail "dawnlet ended early"

entry_line() { grep -n -E "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ [^ ]+ $1" "$LOG" 2>/dev/null | head -n 1 | cut -d: -f1; }
item_logged() { [ -n "$(entry_line 'Show Menu Item: ')" ]; }
wait_for "the first Show Menu Item line" item_logged

launched=$(entry_line 'Launched$')
created=$(entry_line 'Created the item, stored position ')
shown=$(entry_line 'Show Menu Item: ')
[ -n "$launched" ] || fail "no \"Launched\" entry"
[ -n "$created" ] || fail "no creation entry for the item"
[ "$launched" -lt "$created" ] && [ "$created" -lt "$shown" ] || fail "entries out of order"
grep -q -E '^[0-9-]+ [0-9:.]+ [^ ]+ Show Menu Item: Always, nothing to count down$' "$LOG" ||
    fail "unexpected first Show Menu Item line"
# The report follows "Launched" as indented detail lines.
sed -n "$((launched + 1))p" "$LOG" | grep -q -E "^    Dawnlet [^ ]+ \([^)]*\) at $DAWNLET\$" ||
    fail "the report's first line does not follow \"Launched\""
sed -n "$((launched + 1)),$((created - 1))p" "$LOG" | grep -q '^    Open at Login: off$' ||
    fail "no Open at Login line in the report"
sed -n "$((launched + 1)),$((created - 1))p" "$LOG" |
    grep -q '^    Show Menu Item: default, countdown from default to default before wake up$' ||
    fail "no settings line in the report"

[ ! -e "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Ab12Cd" ] || fail "a leftover copy of the settings stayed"
[ ! -e "$XDG_STATE_HOME/Dawnlet/windows.conf.x9Y8z7" ] || fail "a leftover copy of the window state stayed"
[ -f "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Fr3shA" ] || fail "a fresh copy, maybe another copy's write, was removed"
[ -f "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.backup" ] && [ -f "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Backup" ] && [ -d "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Fo1dEr" ] &&
    [ -L "$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf.Link0a" ] || fail "something not a leftover copy was removed"

settings_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Dawnlet$' 2>/dev/null); do
        # The tray icon carries the same name; the window is the wide one.
        local width
        width=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')
        if [ -n "$width" ] && [ "$width" -ge 200 ] &&
            xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $APP_PID\$"; then
            return 0
        fi
    done
    return 1
}
settings_window && fail "the settings window opened although the variable keeps it closed"

# The second launch hands over and exits on its own, writing nothing.
session_run second timeout "$TIMEOUT" "$DAWNLET" || fail "the second launch failed or hung"
wait_for "the settings window of the first copy" settings_window
[ "$(grep -c -E '^[0-9-]+ [0-9:.]+ [^ ]+ Launched' "$LOG")" -eq 1 ] || fail "the second launch logged"
kill -0 "$APP_PID" 2>/dev/null || fail "the first copy ended"

kill -TERM "$APP_PID"
deadline=$((SECONDS + TIMEOUT))
while kill -0 "$APP_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "dawnlet did not end on SIGTERM"
    sleep 0.2
done
status=0
wait "$APP_PID" || status=$?
session_forget "$APP_PID"
[ "$status" -eq 0 ] || fail "dawnlet ended with status $status on SIGTERM"
tail -n 1 "$LOG" | grep -q -E '^[0-9-]+ [0-9:.]+ [^ ]+ Quit$' || fail "the log does not end in \"Quit\""
[ ! -e "$XDG_RUNTIME_DIR/org.dawnlet.Dawnlet.socket" ] || fail "the socket was left behind"
cmp -s "$WORK/linked-windows.conf" "$WORK/linked-windows.orig" || fail "the window state was written through a link"
[ -L "$XDG_STATE_HOME/Dawnlet/windows.conf" ] || fail "the link in the window state's place was replaced"
grep -q -F "Can't read $XDG_STATE_HOME/Dawnlet/windows.conf: a symbolic link, not ours; left alone" "$LOG" ||
    fail "the log does not say the window state's link was refused"

echo "PASS"
