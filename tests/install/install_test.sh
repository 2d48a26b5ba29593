#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what lands there:
# exactly the expected files, a valid desktop entry and AppStream metadata,
# manual pages without warnings, every file the entry and the metadata name,
# PNGs of their nominal sizes, nothing pointing back into the build, and
# programs that run from where they were installed.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION APP_ID HOMEPAGE FULL_METAINFO "16 22 ..."
set -uo pipefail

build=$1 source=$2 version=$3 app_id=$4 homepage=$5 full_metainfo=$6 sizes=$7
cmake_command=${CMAKE_COMMAND:-cmake}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state" \
       XDG_CACHE_HOME="$work/home/cache" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export LC_ALL=C.UTF-8 MANWIDTH=80

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The install writes its manifest into the build folder; keep the user's.
manifest="$build/install_manifest.txt"
[ -e "$manifest" ] && cp "$manifest" "$work/manifest.saved"
root="$work/root"
if ! DESTDIR="$root" "$cmake_command" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
if [ -e "$work/manifest.saved" ]; then cp "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi

usr="$root/usr"
expected="usr/bin/dawnlet
usr/bin/dawnlet-status
usr/share/applications/$app_id.desktop
usr/share/metainfo/$app_id.metainfo.xml
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/icons/hicolor/symbolic/apps/$app_id-symbolic.svg
usr/share/man/man1/dawnlet.1.gz
usr/share/man/man1/dawnlet-status.1.gz"
for size in $sizes; do
    expected+=$'\n'"usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
installed=$(cd "$root" && find . -mindepth 1 ! -type d | sed 's|^\./||' | sort)
if [ "$installed" != "$(sort <<<"$expected")" ]; then
    fail "installed files differ from the expected ones:"
    diff <(sort <<<"$expected") <(echo "$installed")
fi

desktop="$usr/share/applications/$app_id.desktop"
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"

desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
for file in "$metainfo" "$full_metainfo"; do
    appstreamcli validate --no-net "$file" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log"; fail "appstreamcli validate $file"; }
done

for page in "$usr"/share/man/man1/*.1.gz; do
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
    man -l "$page" 2>/dev/null | grep -q "Dawnlet $version" || fail "$(basename "$page") does not name version $version"
done

# What the desktop entry names.
entry_value() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[ "$(entry_value Icon)" = "$app_id" ] || fail "desktop entry's Icon is '$(entry_value Icon)', not $app_id"
for key in Exec TryExec; do
    program=$(entry_value "$key" | cut -d' ' -f1)
    case $program in
        /*) [ -x "$root$program" ] || fail "$key names $program, which is not installed" ;;
        *) [ -x "$usr/bin/$program" ] || fail "$key names $program, which is not in /usr/bin" ;;
    esac
done
[ -f "$usr/share/icons/hicolor/scalable/apps/$(entry_value Icon).svg" ] || fail "no scalable icon for the entry"

# What the metadata names.
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
for launchable in $(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo"); do
    [ -f "$usr/share/applications/$launchable" ] || fail "metainfo launches $launchable, which is not installed"
done
binaries=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")
[ -n "$binaries" ] || fail "metainfo provides no binaries"
for binary in $binaries; do
    [ -x "$usr/bin/$binary" ] || fail "metainfo provides $binary, which is not installed"
done
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
if [ -z "$homepage" ]; then
    ! grep -q '<url type="homepage">' "$metainfo" || fail "metainfo names a homepage though none is set"
else
    grep -qF "<url type=\"homepage\">$homepage</url>" "$metainfo" || fail "metainfo lacks the homepage $homepage"
fi

# The screenshots the metadata can list are those of docs/.
for image in $(sed -n 's|.*<image>.*/\([^/]*\)</image>.*|\1|p' "$full_metainfo"); do
    [ -f "$source/docs/$image" ] || fail "the metadata lists screenshot $image, which docs/ lacks"
done
[ -n "$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$full_metainfo")" ] || fail "no screenshots in $full_metainfo"

# Each PNG is as large as the folder it lies in says; the width and height
# are the big-endian numbers at bytes 16 and 20 of the file.
for size in $sizes; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    [ -f "$png" ] || continue
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width $height" = "$size $size" ] || fail "$size px icon is $width x $height"
done

# Nothing installed points back at the build or the sources.
for text in "$desktop" "$metainfo"; do
    ! grep -qF -e "$build" -e "$source" "$text" || fail "$text names the build or source folder"
done
for page in "$usr"/share/man/man1/*.1.gz; do
    ! zcat "$page" | grep -qF -e "$build" -e "$source" || fail "$page names the build or source folder"
done
for program in "$usr"/bin/*; do
    ! readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -qF -e "$build" -e "$source" ||
        fail "$program looks for libraries in the build"
done

# The installed programs run from their new place.
[ "$("$usr/bin/dawnlet-status" --version)" = "dawnlet-status $version" ] || fail "dawnlet-status --version"
[ "$("$usr/bin/dawnlet" --version)" = "dawnlet $version" ] || fail "dawnlet --version"
status=$("$usr/bin/dawnlet-status" --json) || fail "dawnlet-status --json exits with $?"
[[ $status == '{"text":""'*'"class":"idle"'* ]] || fail "dawnlet-status --json without settings printed: $status"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "Installed files check out"
