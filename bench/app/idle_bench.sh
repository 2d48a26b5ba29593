#!/usr/bin/env bash
# Idle cost of dawnlet beside the toolkit's floor (bench-tray-floor), both in
# the tray of one trayer under one Xvfb, measured in the same run:
#   time from start to the icon being embedded,
#   CPU time over all threads and voluntary context switches over SECONDS of
#   idling (after both are embedded and have settled),
#   resident memory at the end; and the X server's CPU time over the same span.
# By default dawnlet counts down (a daily wake-up five hours ahead, so the
# badge shows and changes once a minute, like the floor's pill); --symbol
# leaves the schedules empty so it shows the symbol.
#
# --tick-floor runs the floor with a one-second timer (bench-tray-floor --tick).
#
# Usage: idle_bench.sh [--symbol] [--tick-floor] path/to/dawnlet path/to/bench-tray-floor [SECONDS]
# Takes about SECONDS + 10 seconds. Not part of the test suite.
set -euo pipefail

MODE=countdown
FLOOR_ARGS=()
while [ "${1:-}" = "--symbol" ] || [ "${1:-}" = "--tick-floor" ]; do
    case "$1" in
        --symbol) MODE=symbol ;;
        --tick-floor) FLOOR_ARGS=(--tick) ;;
    esac
    shift
done
DAWNLET="$(realpath "$1")"
FLOOR="$(realpath "$2")"
IDLE="${3:-60}"

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }

wait_for() {
    local what="$1"
    shift
    local deadline=$((SECONDS + 90))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "timed out waiting for $what" >&2
            exit 1
        fi
        sleep 0.02
    done
}

# Time on CPU in microseconds, summed over the threads that run now (the
# scheduler's nanosecond count; the tick-based counters are 10 ms coarse).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n / 1000 }'; }
voluntary_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
threads() { ls "/proc/$1/task" | wc -l; }

mkdir -p "$WORK/home" "$WORK/config/Dawnlet" "$WORK/state" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_RUNTIME_DIR="$WORK/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" QT_QPA_PLATFORM=xcb TZ=UTC
if [ "$MODE" = countdown ]; then
    hour=$((10#$(date -u -d '+5 hours' +%H)))
    minute=$((10#$(date -u -d '+5 hours' +%M)))
    json="[{\\\"id\\\":\\\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\\\",\\\"selectedFrequency\\\":\\\"Daily\\\",\\\"selectedDays\\\":[],\\\"date\\\":{\\\"year\\\":2026,\\\"month\\\":1,\\\"day\\\":1},\\\"time\\\":{\\\"hour\\\":$hour,\\\"minute\\\":$minute},\\\"isChecked\\\":true}]"
    printf '[General]\nschedules="@ByteArray(%s)"\n' "$json" >"$WORK/config/Dawnlet/Dawnlet.conf"
fi

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
PIDS+=("$XVFB")
exec 3>&-
display_ready() { [ -s "$WORK/display" ]; }
wait_for Xvfb display_ready
export DISPLAY=":$(head -n 1 "$WORK/display")"

trayer --edge top --align right --widthtype request --height 24 --SetDockType false >/dev/null 2>&1 &
TRAYER=$!
PIDS+=("$TRAYER")
trayer_ready() { [ -n "$(xdotool search --class trayer 2>/dev/null)" ]; }
wait_for trayer trayer_ready

# embedded PID INSTANCE: a window of PID with that WM_CLASS instance inside trayer's tree.
embedded() {
    local panel child
    for panel in $(xdotool search --class trayer 2>/dev/null); do
        for child in $(xwininfo -tree -id "$panel" 2>/dev/null | awk -v c="(\"$2\"" 'index($0, c) {print $1}'); do
            xprop -id "$child" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && return 0
        done
    done
    return 1
}

start_floor=$(now_ms)
"$FLOOR" "${FLOOR_ARGS[@]}" >/dev/null 2>&1 &
FLOOR_PID=$!
PIDS+=("$FLOOR_PID")
wait_for "the floor's icon" embedded "$FLOOR_PID" "$(basename "$FLOOR")"
embed_floor=$(($(now_ms) - start_floor))

start_app=$(now_ms)
XCTestConfigurationFilePath=1 "$DAWNLET" >/dev/null 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
wait_for "dawnlet's icon" embedded "$APP_PID" "$(basename "$DAWNLET")"
embed_app=$(($(now_ms) - start_app))

sleep 3
cpu0_app=$(cpu_us "$APP_PID"); cpu0_floor=$(cpu_us "$FLOOR_PID"); cpu0_x=$(cpu_us "$XVFB")
sw0_app=$(voluntary_switches "$APP_PID"); sw0_floor=$(voluntary_switches "$FLOOR_PID")
sleep "$IDLE"
cpu1_app=$(cpu_us "$APP_PID"); cpu1_floor=$(cpu_us "$FLOOR_PID"); cpu1_x=$(cpu_us "$XVFB")
sw1_app=$(voluntary_switches "$APP_PID"); sw1_floor=$(voluntary_switches "$FLOOR_PID")
rss_app=$(rss_kb "$APP_PID"); rss_floor=$(rss_kb "$FLOOR_PID")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "n/a" }'; }
printf 'dawnlet (%s) beside the floor%s, %s s idle under Xvfb + trayer\n' "$MODE" "${FLOOR_ARGS[*]:+ (ticking every second)}" "$IDLE"
printf '%-28s %12s %12s %8s\n' "" dawnlet floor ratio
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
printf '%-28s %12s %12s %8s\n' "CPU time (ms, all threads)" "$(ms $((cpu1_app - cpu0_app)))" \
    "$(ms $((cpu1_floor - cpu0_floor)))" "$(ratio $((cpu1_app - cpu0_app)) $((cpu1_floor - cpu0_floor)))"
printf '%-28s %12s %12s %8s\n' "voluntary context switches" "$((sw1_app - sw0_app))" "$((sw1_floor - sw0_floor))" \
    "$(ratio $((sw1_app - sw0_app)) $((sw1_floor - sw0_floor)))"
printf '%-28s %12s %12s %8s\n' "resident memory (kB)" "$rss_app" "$rss_floor" "$(ratio "$rss_app" "$rss_floor")"
printf '%-28s %12s %12s %8s\n' "time to embed (ms)" "$embed_app" "$embed_floor" "$(ratio "$embed_app" "$embed_floor")"
printf '%-28s %12s %12s\n' "threads" "$(threads "$APP_PID")" "$(threads "$FLOOR_PID")"
printf 'X server CPU over the span (both clients): %s ms\n' "$(ms $((cpu1_x - cpu0_x)))"
if [ "$MODE" = countdown ]; then
    grep -c -E ' Show Menu Item: .*counting down' "$XDG_STATE_HOME/Dawnlet/Dawnlet.log" >/dev/null ||
        echo "warning: dawnlet did not count down" >&2
fi
