#!/usr/bin/env bash
# Checks that the shipped programs carry no symbol of a test double.
#   no_doubles_test.sh DAWNLET DAWNLET_STATUS TEST_PROGRAM
# The doubles and the other helpers tests share live in one namespace, so a
# symbol from it is test code whatever its name. TEST_PROGRAM links the
# doubles; finding them there shows the check can see them at all.
set -u
doubles='dawnlet::testing::'
status=0

symbols() { nm -C --defined-only "$1" 2>/dev/null; }

for program in "$1" "$2"; do
    listed="$(symbols "$program")"
    if ! grep -q 'dawnlet::' <<<"$listed"; then
        echo "FAIL: no symbols of ours in $program (stripped?), so nothing can be told"
        status=1
        continue
    fi
    if found="$(grep -E "$doubles" <<<"$listed")"; then
        echo "FAIL: $program carries test doubles:"
        head -n 5 <<<"$found"
        status=1
    fi
done

if ! symbols "$3" | grep -qE "$doubles"; then
    echo "FAIL: the doubles were not found even in $3; the check sees nothing"
    status=1
fi

[ "$status" -eq 0 ] && echo "The shipped programs carry no test doubles"
exit "$status"
