#!/usr/bin/env bash
# Idle cost of dawnlet beside two floors of the toolkit (bench-tray-floor):
# one that wakes every second and redraws once a minute, as a countdown
# right to the second would, and one that wakes only to redraw once a
# minute. All three sit in the tray of one trayer under one Xvfb and are
# measured over the same spans:
#   1. SECONDS from 10 s after dawnlet's launch, while it counts down (a
#      daily wake-up five hours ahead, so the badge changes once a minute,
#      like the floors' pill): what start-up leaves running,
#   2. SECONDS more of counting down, from a minute after launch at the
#      earliest: the settled cost,
#   3. SECONDS while it shows the symbol (the settings file edited by hand
#      to hold no schedules),
# giving CPU time over all threads, wake-ups a minute (voluntary context
# switches, of the main thread and of all threads), and the ratio of
# dawnlet's figures to the ticking floor's.
# Then, counting down again, it watches dawnlet's icon from outside (its
# pixels, read some 30 times a second) for MINUTES minutes and prints when,
# around each minute boundary, the text changed. Also: time to embed, memory
# (resident, and the part of it that is the program's own rather than
# mapped files), and the X server's CPU time.
#
# Usage: idle_bench.sh path/to/dawnlet path/to/bench-tray-floor [SECONDS [MINUTES]]
# Takes about 3 * SECONDS + MINUTES minutes + 30 seconds. Not part of the
# test suite.
set -euo pipefail

DAWNLET="$(realpath "$1")"
FLOOR="$(realpath "$2")"
IDLE="${3:-60}"
WATCH_MINUTES="${4:-3}"

# Looks often: the time to embed is read off these waits.
SESSION_POLL=0.02
source "$(dirname "$(realpath "$0")")/../../tests/support/display_session.sh"

# Time on CPU in microseconds, summed over the threads that run now (the
# scheduler's nanosecond count; the tick-based counters are 10 ms coarse).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n / 1000 }'; }
voluntary_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
# The main thread's alone: the program's own wake-ups, without the X
# connection's reader thread answering the server.
main_switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
# Resident memory the process owns (heap, stacks, written pages), and the
# share of the mapped files (libraries, fonts) it has touched.
anon_kb() { awk '/^RssAnon/ { print $2 }' "/proc/$1/status"; }
file_kb() { awk '/^RssFile/ { n += $2 } /^RssShmem/ { n += $2 } END { print n }' "/proc/$1/status"; }
threads() { ls "/proc/$1/task" | wc -l; }

mkdir -p "$WORK/config/Dawnlet"
export QT_QPA_PLATFORM=xcb TZ=UTC
SETTINGS="$WORK/config/Dawnlet/Dawnlet.conf"
# Written elsewhere and renamed into place, as an editor would.
write_settings() {
    printf '%s' "$1" >"$SETTINGS.new"
    mv "$SETTINGS.new" "$SETTINGS"
}
counting_settings() {
    local hour minute json
    hour=$((10#$(date -u -d '+5 hours' +%H)))
    minute=$((10#$(date -u -d '+5 hours' +%M)))
    json="[{\\\"id\\\":\\\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\\\",\\\"selectedFrequency\\\":\\\"Daily\\\",\\\"selectedDays\\\":[],\\\"date\\\":{\\\"year\\\":2026,\\\"month\\\":1,\\\"day\\\":1},\\\"time\\\":{\\\"hour\\\":$hour,\\\"minute\\\":$minute},\\\"isChecked\\\":true}]"
    printf '[General]\nschedules="@ByteArray(%s)"\n' "$json"
}
write_settings "$(counting_settings)"

session_start_x 1280x800
XVFB=$SESSION_X_PID
session_start_tray_host

# embedded_window PID INSTANCE: prints the window of PID with that WM_CLASS
# instance inside trayer's tree.
embedded_window() {
    local panel child
    for panel in $(session_tray_panels); do
        for child in $(xwininfo -tree -id "$panel" 2>/dev/null | awk -v c="(\"$2\"" 'index($0, c) {print $1}'); do
            if xprop -id "$child" _NET_WM_PID 2>/dev/null | grep -q "= $1\$"; then
                echo "$child"
                return 0
            fi
        done
    done
    return 1
}

# embedded_quietly PID INSTANCE: whether that window is there.
embedded_quietly() { embedded_window "$@" >/dev/null; }

# start_client NAME COMMAND...: starts a client and waits for its icon; sets
# STARTED_PID and STARTED_MS.
start_client() {
    local name="$1"
    shift
    CLIENT_INSTANCE="$(basename "$1")"
    session_launch "$name" client_embedded "$@"
    STARTED_PID=$LAUNCHED_PID
    STARTED_MS=$LAUNCHED_MS
}
client_embedded() { embedded_quietly "$LAUNCHED_PID" "$CLIENT_INSTANCE"; }

# Both floors are one program; trayer's tree tells them apart by process id.
start_client tick-floor "$FLOOR" --tick
TICK_PID=$STARTED_PID
start_client minute-floor "$FLOOR"
MINUTE_PID=$STARTED_PID
embed_floor=$STARTED_MS
# As under the test runner: no settings window at launch.
export XCTestConfigurationFilePath=1
LAUNCH_MS=$(date +%s%3N)
start_client dawnlet "$DAWNLET"
APP_PID=$STARTED_PID
embed_app=$STARTED_MS
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "n/a" }'; }
per_minute() { awk -v n="$1" -v s="$IDLE" 'BEGIN { printf "%.1f", n * 60 / s }'; }

# Seconds since dawnlet was launched, to the millisecond.
since_launch() { awk -v now="$(date +%s%3N)" -v at="$LAUNCH_MS" 'BEGIN { printf "%.1f", (now - at) / 1000 }'; }

# measure TITLE [FROM]: SECONDS of idling, starting FROM seconds after
# dawnlet's launch (at once when that has passed) or, without FROM, 3 s
# from now; then a table of the three clients.
measure() {
    local pid i cpu0=() cpu1=() sw0=() sw1=() main0=() main1=() x0 x1 wait_s began
    local pids=("$APP_PID" "$TICK_PID" "$MINUTE_PID")
    wait_s=3
    if [ -n "${2:-}" ]; then
        wait_s=$(awk -v from="$2" -v now="$(since_launch)" 'BEGIN { w = from - now; printf "%.3f", (w > 0 ? w : 0) }')
    fi
    sleep "$wait_s"
    began=$(since_launch)
    for pid in "${pids[@]}"; do
        cpu0+=("$(cpu_us "$pid")"); sw0+=("$(voluntary_switches "$pid")"); main0+=("$(main_switches "$pid")")
    done
    x0=$(cpu_us "$XVFB")
    sleep "$IDLE"
    for pid in "${pids[@]}"; do
        cpu1+=("$(cpu_us "$pid")"); sw1+=("$(voluntary_switches "$pid")"); main1+=("$(main_switches "$pid")")
    done
    x1=$(cpu_us "$XVFB")
    printf '\n%s, %s s idle from %s s after launch, under Xvfb + trayer\n' "$1" "$IDLE" "$began"
    printf '%-34s %10s %12s %12s %8s\n' "" dawnlet "tick floor" "minute floor" "vs tick"
    local cpu=() wakes=() mains=()
    for i in 0 1 2; do
        cpu+=($((cpu1[i] - cpu0[i])))
        wakes+=($((sw1[i] - sw0[i])))
        mains+=($((main1[i] - main0[i])))
    done
    printf '%-34s %10s %12s %12s %8s\n' "CPU time (ms, all threads)" "$(ms "${cpu[0]}")" "$(ms "${cpu[1]}")" \
        "$(ms "${cpu[2]}")" "$(ratio "${cpu[0]}" "${cpu[1]}")"
    printf '%-34s %10s %12s %12s %8s\n' "main-thread wake-ups a minute" "$(per_minute "${mains[0]}")" \
        "$(per_minute "${mains[1]}")" "$(per_minute "${mains[2]}")" "$(ratio "${mains[0]}" "${mains[1]}")"
    printf '%-34s %10s %12s %12s %8s\n' "wake-ups a minute, all threads" "$(per_minute "${wakes[0]}")" \
        "$(per_minute "${wakes[1]}")" "$(per_minute "${wakes[2]}")" "$(ratio "${wakes[0]}" "${wakes[1]}")"
    printf 'X server CPU over the span (all clients): %s ms\n' "$(ms $((x1 - x0)))"
}

measure "Counting down" 10
measure "Counting down" 60
grep -q -E ' Show Menu Item: .*counting down, ' "$XDG_STATE_HOME/Dawnlet/Dawnlet.log" ||
    echo "warning: dawnlet did not count down" >&2
write_settings $'[General]\n'
measure "Showing the symbol"
grep -q -E ' Show Menu Item: .*nothing to count down' "$XDG_STATE_HOME/Dawnlet/Dawnlet.log" ||
    echo "warning: dawnlet did not switch to the symbol" >&2

printf '\n%-30s %12s %12s %12s %8s\n' "" dawnlet "tick floor" "minute floor" "vs tick"
for row in "resident memory (kB):rss_kb" "  of it the program's own:anon_kb" "  of it mapped files:file_kb"; do
    printf '%-30s %12s %12s %12s %8s\n' "${row%%:*}" "$("${row##*:}" "$APP_PID")" "$("${row##*:}" "$TICK_PID")" \
        "$("${row##*:}" "$MINUTE_PID")" "$(ratio "$("${row##*:}" "$APP_PID")" "$("${row##*:}" "$TICK_PID")")"
done
printf '%-30s %12s %12s\n' "time to embed (ms)" "$embed_app" "$embed_floor"
printf '%-30s %12s %12s %12s\n' "threads" "$(threads "$APP_PID")" "$(threads "$TICK_PID")" "$(threads "$MINUTE_PID")"
grep -E ' Updating the item ' "$XDG_STATE_HOME/Dawnlet/Dawnlet.log" | sed 's/^[^ ]* [^ ]* [^ ]* /log: /' | head -n 1

# From outside: how long after each minute boundary dawnlet's icon changed.
write_settings "$(counting_settings)"
WINDOW=$(embedded_window "$APP_PID" "$(basename "$DAWNLET")")
sleep 2
printf '\nCounting down, %s minutes watched: the icon changed this long after the minute boundary\n' "$WATCH_MINUTES"
# A change seen in one shot happened after the previous shot began and
# before this one ended: both bounds are printed, signed, in ms from the
# nearest minute boundary.
before_last=$(date +%s.%N)
last=$(xwd -silent -id "$WINDOW" | md5sum)
end=$(($(date +%s) + 60 * WATCH_MINUTES))
while [ "$(date +%s)" -lt "$end" ]; do
    before=$(date +%s.%N)
    shot=$(xwd -silent -id "$WINDOW" | md5sum)
    after=$(date +%s.%N)
    if [ "$shot" != "$last" ]; then
        awk -v a="$before_last" -v b="$after" 'BEGIN {
            m = int(b / 60 + 0.5) * 60
            printf "  near %s: between %+.0f and %+.0f ms\n", strftime("%H:%M:%S", m, 1), (a - m) * 1000, (b - m) * 1000
        }'
        last=$shot
    fi
    before_last=$before
    sleep 0.02
done
