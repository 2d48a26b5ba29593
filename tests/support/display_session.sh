# A desktop session of the scripts' own, sourced by every script that runs
# programs on a display: a temporary work folder with every per-user folder
# in it, an X server, a tray host, a session bus and an accessibility bus,
# each started on request and stopped (newest first) when the script exits.
#
#   source "$(dirname "$(realpath "$0")")/../support/display_session.sh"
#   session_start_x 1280x800
#   session_start_tray_host
#   session_launch dawnlet embedded_icon "$DAWNLET"
#
# What it sets: WORK (the work folder, removed on exit), HOME and the XDG
# folders below it, DISPLAY, DBUS_SESSION_BUS_ADDRESS; it also offers
# wait_for and fail (which shows the *.out files in WORK).
# What a script may set before sourcing: TIMEOUT (seconds any one wait may
# take, 90), SESSION_POLL (seconds between looks, 0.2), SESSION_TAIL (lines
# of each *.out file shown on failure, 30).

TIMEOUT="${TIMEOUT:-90}"
SESSION_POLL="${SESSION_POLL:-0.2}"
SESSION_TAIL="${SESSION_TAIL:-30}"
# Files shown whole on failure, such as the program's own log.
SESSION_SHOW_ON_FAIL=()
SESSION_PIDS=()

WORK="$(mktemp -d)"

session_stop() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

session_cleanup() {
    local i
    # The programs before the buses and the server they use.
    for ((i = ${#SESSION_PIDS[@]} - 1; i >= 0; i--)); do
        session_stop "${SESSION_PIDS[$i]}"
    done
    rm -rf "$WORK"
}
trap session_cleanup EXIT

# session_track PID: stopped on exit with the rest.
session_track() { SESSION_PIDS+=("$1"); }

fail() {
    local f
    echo "FAIL: $*" >&2
    for f in "${SESSION_SHOW_ON_FAIL[@]}"; do
        [ -f "$f" ] && { echo "--- $(basename "$f") ---" >&2; cat "$f" >&2; }
    done
    for f in "$WORK"/*.out; do
        [ -s "$f" ] && { echo "--- $(basename "$f") ---" >&2; tail -n "$SESSION_TAIL" "$f" >&2; }
    done
    exit 1
}

# wait_for DESCRIPTION COMMAND...: polls until COMMAND succeeds.
wait_for() {
    local what="$1"
    shift
    local deadline=$((SECONDS + TIMEOUT))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep "$SESSION_POLL"
    done
}

mkdir -p "$WORK/home" "$WORK/config" "$WORK/state" "$WORK/data" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" \
    XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
unset WAYLAND_DISPLAY XCTestConfigurationFilePath
# No session bus until one is started: nothing reaches the user's own bus
# (an unset address would let libdbus start one).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus"

# session_start_x WIDTHxHEIGHT: an X server (its process in SESSION_X_PID)
# on a display it picks itself, returning once the display takes clients.
session_start_x() {
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$WORK/xvfb.out" 2>&1 &
    SESSION_X_PID=$!
    session_track "$SESSION_X_PID"
    exec 3>&-
    wait_for "Xvfb to start" test -s "$WORK/display"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    # Only a client that got through shows the server takes clients; a
    # program that can't reach its display gives up at once.
    wait_for "the display to take clients" session_display_ready
}
session_display_ready() { xdpyinfo >/dev/null 2>&1; }

# The programs' own words for a display that turned them away.
SESSION_REFUSED='could not connect to display|cannot open display|Cannot open X11 display|Can.t open display|Failed to open the display'

# Now and then, on a busy machine, Xvfb turns away a program's first
# connection although a client just got through; the program then ends at
# once. That says nothing of the program, so such a start is made again,
# once, and only then; both ways of starting a program below do so.

# session_refused NAME: whether $WORK/NAME.out tells of a refused display.
session_refused() { grep -q -E "$SESSION_REFUSED" "$WORK/$1.out" 2>/dev/null; }

# session_launch NAME READY COMMAND...: starts COMMAND in the background,
# its output in $WORK/NAME.out and its process in LAUNCHED_PID, and waits
# until the command READY succeeds (it may read LAUNCHED_PID), or, with
# READY "-", until the program has run for 3 seconds. Sets LAUNCHED_MS, the
# milliseconds from its start to ready.
session_launch() {
    local name="$1" ready="$2" began started retried=""
    shift 2
    while :; do
        began=$(date +%s%3N)
        started=$SECONDS
        "$@" >"$WORK/$name.out" 2>&1 &
        LAUNCHED_PID=$!
        session_track "$LAUNCHED_PID"
        until if [ "$ready" = "-" ]; then [ $((SECONDS - started)) -ge 3 ]; else "$ready"; fi; do
            kill -0 "$LAUNCHED_PID" 2>/dev/null || break
            [ $((SECONDS - started)) -lt "$TIMEOUT" ] || fail "timed out waiting for $name to be ready"
            sleep "$SESSION_POLL"
        done
        if kill -0 "$LAUNCHED_PID" 2>/dev/null || { [ "$ready" != "-" ] && "$ready"; }; then
            break
        fi
        if [ -n "$retried" ] || ! session_refused "$name"; then
            [ "$ready" = "-" ] && break
            fail "$name ended before it was ready"
        fi
        retried=1
        mv "$WORK/$name.out" "$WORK/$name-refused.out"
    done
    LAUNCHED_MS=$(($(date +%s%3N) - began))
}

# session_run NAME COMMAND...: runs COMMAND to its end, its output in
# $WORK/NAME.out; its exit status.
session_run() {
    local name="$1" status=0
    shift
    "$@" >"$WORK/$name.out" 2>&1 || status=$?
    if [ "$status" -ne 0 ] && session_refused "$name"; then
        mv "$WORK/$name.out" "$WORK/$name-refused.out"
        status=0
        "$@" >"$WORK/$name.out" 2>&1 || status=$?
    fi
    return "$status"
}

# session_forget PID: a process the script has waited for itself.
session_forget() {
    local i
    for i in "${!SESSION_PIDS[@]}"; do
        [ "${SESSION_PIDS[$i]}" != "$1" ] || unset 'SESSION_PIDS[i]'
    done
    SESSION_PIDS=("${SESSION_PIDS[@]}")
}

# session_start_tray_host: trayer's panel along the top edge, the XEmbed
# tray a plain X session offers.
session_start_tray_host() {
    session_launch trayer session_tray_host_ready \
        trayer --edge top --align right --widthtype request --height 24 --SetDockType false
}
# session_tray_panels: trayer's windows.
session_tray_panels() { xdotool search --class trayer 2>/dev/null | head -n 20; }
session_tray_host_ready() { [ -n "$(session_tray_panels)" ]; }

# session_start_bus: a session bus of our own with no service files, so that
# only what the script starts answers on it.
session_start_bus() {
    mkdir -p "$WORK/bus"
    cat >"$WORK/bus.conf" <<EOF
<busconfig><type>session</type><listen>unix:dir=$WORK/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
EOF
    dbus-daemon --nofork --nopidfile --print-address=1 --config-file="$WORK/bus.conf" \
        >"$WORK/bus-address" 2>"$WORK/bus.out" &
    session_track $!
    wait_for "the session bus" test -s "$WORK/bus-address"
    export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$WORK/bus-address")"
}

# session_name_owned NAME: whether NAME has an owner on the session bus.
session_name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# session_start_a11y_bus: the accessibility bus, announced on the session
# bus as org.a11y.Bus, with the registry already running on it.
session_start_a11y_bus() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$WORK/a11y-bus.out" 2>&1 &
    session_track $!
    wait_for "org.a11y.Bus" session_name_owned org.a11y.Bus
}
