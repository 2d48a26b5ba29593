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

SESSION_TAIL=200
source "$(dirname "$(realpath "$0")")/../support/display_session.sh"

session_start_x 1280x900
session_start_bus
session_start_a11y_bus

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
# The probe waits for the form itself.
session_launch dawnlet - "$DAWNLET"

SETTINGS="$XDG_CONFIG_HOME/Dawnlet/Dawnlet.conf" timeout "$((TIMEOUT * 2))" /usr/bin/python3 "$PROBE" \
    >"$WORK/probe.out" 2>&1 || fail "the probe failed"
cat "$WORK/probe.out"
echo "PASS"
