#!/usr/bin/env bash
# The settings form as an assistive technology sees it: the real dawnlet
# under Xvfb on a private session bus with its own accessibility bus, every
# per-user folder in a temporary place, driven over AT-SPI by
# accessibility_probe.py (see there for what it checks).
# Usage: accessibility_test.sh path/to/dawnlet
set -euo pipefail

DAWNLET="$(realpath "$1")"
PROBE="$(dirname "$(realpath "$0")")/accessibility_probe.py"
# Generous: the machine may be small and busy, and the build sanitized.
TIMEOUT=90

WORK="$(mktemp -d)"
PIDS=()

cleanup() {
    local pid
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        pid="${PIDS[$i]}"
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$WORK"/*.out; do
        [ -s "$f" ] && { echo "--- $(basename "$f") ---" >&2; tail -n 200 "$f" >&2; }
    done
    exit 1
}

wait_for() {
    local what="$1"
    shift
    local deadline=$((SECONDS + TIMEOUT))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.2
    done
}

mkdir -p "$WORK/home" "$WORK/config" "$WORK/state" "$WORK/data" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" \
    XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
unset XCTestConfigurationFilePath

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$WORK/xvfb.out" 2>&1 &
PIDS+=($!)
exec 3>&-
wait_for "Xvfb to start" test -s "$WORK/display"
export DISPLAY=":$(head -n 1 "$WORK/display")"
# Only a client that got through shows the server takes clients; a program
# that can't reach its display gives up at once.
display_ready() { xdpyinfo >/dev/null 2>&1; }
wait_for "the display to take clients" display_ready

# A session bus of our own, so nothing reaches the user's.
exec 4>"$WORK/bus"
dbus-daemon --session --nofork --nosyslog --print-address=4 >"$WORK/dbus.out" 2>&1 &
PIDS+=($!)
exec 4>&-
wait_for "the session bus" test -s "$WORK/bus"
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$WORK/bus")"

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$WORK/a11y-bus.out" 2>&1 &
PIDS+=($!)
a11y_bus_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for "org.a11y.Bus" a11y_bus_owned

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$DAWNLET" >"$WORK/dawnlet.out" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
# Now and then, on a busy machine, Xvfb turns away a program's first
# connection although xdpyinfo just got through; the program then ends at
# once. That says nothing of the form, so such a start is made again, once.
for _ in $(seq 30); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$APP_PID" 2>/dev/null && grep -q "could not connect to display" "$WORK/dawnlet.out"; then
    mv "$WORK/dawnlet.out" "$WORK/dawnlet-first-start.out"
    "$DAWNLET" >"$WORK/dawnlet.out" 2>&1 &
    PIDS+=($!)
fi

SETTINGS="$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf" timeout "$((TIMEOUT * 2))" /usr/bin/python3 "$PROBE" \
    >"$WORK/probe.out" 2>&1 || fail "the probe failed"
cat "$WORK/probe.out"
echo "PASS"
