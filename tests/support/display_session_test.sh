#!/usr/bin/env bash
# The display session's way of starting programs, with stand-ins for them
# (no X server needed): a program whose first connection the display
# refuses is started once more and only once; a program that ends for any
# other reason fails the script at once.
set -euo pipefail

HARNESS="$(dirname "$(realpath "$0")")/display_session.sh"
TIMEOUT=20
CASES="$(mktemp -d)"
trap 'rm -rf "$CASES"' EXIT

# A stand-in that is refused its display the first REFUSALS times it starts
# (as Qt words it), then runs until stopped.
cat >"$CASES/program" <<'EOF'
#!/usr/bin/env bash
count=$(($(cat "$1" 2>/dev/null || echo 0) + 1))
echo "$count" >"$1"
if [ "$count" -le "$2" ]; then
    echo "qt.qpa.xcb: could not connect to display :7" >&2
    exit 1
fi
echo "running"
exec sleep 60
EOF
chmod +x "$CASES/program"
cat >"$CASES/crashes" <<'EOF'
#!/usr/bin/env bash
echo started >>"$1"
echo "Segmentation fault" >&2
exit 139
EOF
chmod +x "$CASES/crashes"

# run NAME SCRIPT: runs SCRIPT in a fresh shell that sourced the harness;
# prints its exit status and output.
run() {
    bash -c "set -euo pipefail; TIMEOUT=$TIMEOUT; source '$HARNESS'; $2" >"$CASES/$1.log" 2>&1 && echo 0 || echo $?
}
failures=0
check() {
    if ! eval "$2"; then
        echo "FAIL: $1" >&2
        sed 's/^/    /' "$CASES/$3.log" >&2
        failures=$((failures + 1))
    fi
}
starts() { cat "$CASES/$1.count"; }

# Launched, with a readiness sign and without.
for ready in running_ready -; do
    name="once-${ready/-/grace}"
    status=$(run "$name" "running_ready() { grep -q running \"\$WORK/program.out\"; }
        session_launch program $ready '$CASES/program' '$CASES/$name.count' 1
        grep -q running \"\$WORK/program.out\" && kill -0 \"\$LAUNCHED_PID\"")
    check "$name: a refused first start is made again" '[ "$status" -eq 0 ] && [ "$(starts "$name")" -eq 2 ]' "$name"

    name="twice-${ready/-/grace}"
    status=$(run "$name" "running_ready() { grep -q running \"\$WORK/program.out\"; }
        session_launch program $ready '$CASES/program' '$CASES/$name.count' 2
        kill -0 \"\$LAUNCHED_PID\" 2>/dev/null")
    check "$name: a second refusal is not retried" '[ "$status" -ne 0 ] && [ "$(starts "$name")" -eq 2 ]' "$name"
done

status=$(run crash "never() { false; }; session_launch crashes never '$CASES/crashes' '$CASES/crash.count'; echo after")
check "a program ending otherwise fails at once" \
    '[ "$status" -ne 0 ] && [ "$(wc -l <"$CASES/crash.count")" -eq 1 ] &&
     grep -q "crashes ended before it was ready" "$CASES/crash.log" &&
     grep -q "Segmentation fault" "$CASES/crash.log" && ! grep -q "^after" "$CASES/crash.log"' crash

status=$(run run-once "session_run first bash -c 'c=\$(cat $CASES/run.count 2>/dev/null || echo 0); echo \$((c + 1)) >$CASES/run.count;
    [ \$c -ge 1 ] || { echo \"cannot open display: :7\" >&2; exit 1; }'")
check "a program run to its end is started once more after a refusal" \
    '[ "$status" -eq 0 ] && [ "$(cat "$CASES/run.count")" -eq 2 ]' run-once

status=$(run run-fails "session_run first bash -c 'echo \$((\$(cat $CASES/fails.count 2>/dev/null || echo 0) + 1)) >$CASES/fails.count; exit 3'")
check "a program run to its end that fails otherwise is not run again" \
    '[ "$status" -ne 0 ] && [ "$(cat "$CASES/fails.count")" -eq 1 ]' run-fails

[ "$failures" -eq 0 ] || exit 1
echo "PASS"
