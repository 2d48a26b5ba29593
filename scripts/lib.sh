# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages listed in the given files that dpkg does not report
# as installed; touches apt only when something is missing.
install_missing() {
    local wanted=() missing=() pkg
    for list in "$@"; do
        while read -r pkg; do
            [ -z "$pkg" ] || [ "${pkg#\#}" != "$pkg" ] && continue
            wanted+=("$pkg")
        done < "$list"
    done
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

jobs_count() {
    nproc 2>/dev/null || echo 2
}

# Configures `build` from the sources with the given options. Ninja starts a
# target's files before the libraries it links are done, which keeps both
# cores busy where make would wait; a folder configured before keeps the
# generator it was made with.
configure() {
    local build="$1"
    shift
    local generator=()
    if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
    cmake -S "$ROOT" -B "$build" "${generator[@]}" "$@"
}
