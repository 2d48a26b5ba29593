#!/usr/bin/env bash
# The real dawnlet and a real notification server (dunst, printing what it
# gets) on a private session bus, under Xvfb, every per-user folder in a
# temporary place:
#   - with the reminder switched on and a countdown that started a minute or
#     two ago, the launch sends exactly one notification: summary "Time to
#     Wind Down", the body with the time left and the wake-up, normal
#     urgency, the application's name and the one action "Settings…";
#   - after SIGTERM and a second launch inside the same countdown there is
#     still only that one, and the log holds one reminder line.
#   - with the reminder's state file made a link to a file of the user's, a
#     third launch sends nothing for the wake-up already due (what was kept
#     can't be read, and an earlier run may have sent it) and says why; a
#     wake-up whose countdown started is reminded of once the tray meets it
#     later in that run, and nothing is written through the link.
# Usage: wind_down_notification_test.sh path/to/dawnlet
set -euo pipefail

DAWNLET="$(realpath "$1")"
# Generous: the machine may be small and busy, and the build sanitized.
TIMEOUT=90

SESSION_TAIL=60
source "$(dirname "$(realpath "$0")")/../support/display_session.sh"

mkdir -p "$WORK/config/Dawnlet"
LOG="$WORK/state/Dawnlet/Dawnlet.log"
SESSION_SHOW_ON_FAIL=("$LOG")

# dunst draws its popups on a display.
session_start_x 1024x768
# Only the server started here can answer.
session_start_bus

# Our own configuration, so that no user's or system's rules change what it
# shows; -print writes each notification it takes to its output.
printf '[global]\n' >"$WORK/dunstrc"
server_up() { session_name_owned org.freedesktop.Notifications; }
session_launch dunst server_up dunst -conf "$WORK/dunstrc" -print

# The wake-up 7 h 59 min ahead, rounded down to the minute, in UTC: with the
# default window its countdown started one to two minutes ago, well inside
# the ten minutes in which a reminder still goes out however slow the launch.
export TZ=UTC
wake_up="$(date -u -d '+7 hours 59 minutes' +%H:%M)"
hour=$((10#${wake_up%:*}))
minute=$((10#${wake_up#*:}))
cat >"$WORK/config/Dawnlet/Dawnlet.conf" <<EOF
[General]
schedules="@ByteArray([{\"selectedFrequency\":\"Daily\",\"time\":{\"hour\":$hour,\"minute\":$minute}}])"
windDownReminder=true
EOF

launch() {
    XCTestConfigurationFilePath=1 QT_QPA_PLATFORM=offscreen "$DAWNLET" >>"$WORK/dawnlet.out" 2>&1 &
    APP_PID=$!
    session_track "$APP_PID"
}
TAB=$'\t'
# dunst prints each notification as a block of tab-indented "field: value"
# lines; one "summary:" line is one notification.
notifications() { grep -c "^${TAB}summary: " "$WORK/dunst.out" || true; }
entries() { grep -c -E "^[0-9-]+ [0-9:.]+ [^ ]+ $1" "$LOG" 2>/dev/null || true; }

launch
has_notification() { [ "$(notifications)" -ge 1 ]; }
wait_for "the reminder to reach dunst" has_notification
reminder_logged() { [ "$(entries 'Sent the wind-down reminder: ')" -ge 1 ]; }
wait_for "the reminder's log line" reminder_logged

grep -q "^${TAB}appname: 'Dawnlet'$" "$WORK/dunst.out" || fail "not sent as Dawnlet"
grep -q "^${TAB}summary: 'Time to Wind Down'$" "$WORK/dunst.out" || fail "wrong summary"
grep -q -E "^${TAB}body: 'Next wake up in 7:5[0-9], at $wake_up'$" "$WORK/dunst.out" || fail "wrong body"
grep -q "^${TAB}urgency: NORMAL$" "$WORK/dunst.out" || fail "urgency is not normal"
grep -q "^${TAB}icon: 'org.dawnlet.Dawnlet'$" "$WORK/dunst.out" || fail "not the application's icon"
actions="$(sed -n "/^${TAB}actions: {\$/,/^${TAB}}\$/p" "$WORK/dunst.out")"
[ "$(grep -c "^${TAB}${TAB}\"" <<<"$actions")" -eq 1 ] || fail "not exactly one action: $actions"
grep -q "^${TAB}${TAB}\"settings\": \"Settings…\"\$" <<<"$actions" || fail "no Settings… action: $actions"
[ -s "$XDG_STATE_HOME/Dawnlet/reminder.conf" ] || fail "the reminder was not kept in the state file"

kill -TERM "$APP_PID"
wait "$APP_PID" || fail "dawnlet ended with status $? on SIGTERM"
session_forget "$APP_PID"

# The second run looks at the reminder in the tick right after its first
# "Show Menu Item: " line; a notification sent then reaches dunst within
# moments.
launch
second_tick() { [ "$(entries 'Show Menu Item: ')" -ge 2 ]; }
wait_for "the second run's first tick" second_tick
sleep 3
[ "$(notifications)" -eq 1 ] || fail "$(notifications) notifications after the restart"
[ "$(entries 'Sent the wind-down reminder: ')" -eq 1 ] || fail "the restart logged another reminder"
kill -0 "$APP_PID" 2>/dev/null || fail "the second run ended early"

kill -TERM "$APP_PID"
wait "$APP_PID" || fail "dawnlet ended with status $? on SIGTERM"
session_forget "$APP_PID"

# Nobody links a state file of ours; one that is a link points at some
# other file, which must stay as it is.
REMINDER="$XDG_STATE_HOME/Dawnlet/reminder.conf"
NOTES="$WORK/notes.conf"
printf '; mine\n' >"$NOTES"
ln -sf "$NOTES" "$REMINDER"
launch
third_tick() { [ "$(entries 'Show Menu Item: ')" -ge 3 ]; }
wait_for "the third run's first tick" third_tick
grep -q -F "Can't read the wind-down reminder's state, so a reminder due at launch is not sent: $REMINDER: a symbolic link, not ours; left alone" "$LOG" ||
    fail "the refused state file was not logged"
sleep 3
[ "$(entries 'Sent the wind-down reminder: ')" -eq 1 ] ||
    fail "the third run reminded again of a wake-up it could not tell was reminded of"

# Another wake-up, a minute before the first: its countdown has started too,
# but only now, in this run, does the tray meet it.
earlier=$(( (hour * 60 + minute + 1439) % 1440 ))
cat >"$WORK/config/Dawnlet/Dawnlet.conf" <<EOF
[General]
schedules="@ByteArray([{\"selectedFrequency\":\"Daily\",\"time\":{\"hour\":$((earlier / 60)),\"minute\":$((earlier % 60))}}])"
windDownReminder=true
EOF
reminded_again() { [ "$(entries 'Sent the wind-down reminder: ')" -ge 2 ]; }
wait_for "the third run's reminder of the other wake-up" reminded_again
[ "$(cat "$NOTES")" = "; mine" ] || fail "the reminder was written through the link: $(cat "$NOTES")"
[ -L "$REMINDER" ] || fail "the link at reminder.conf was replaced"

echo "PASS"
