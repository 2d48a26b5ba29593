#!/usr/bin/env bash
# The Debian package's maintainer lookup and its doc files, without packing:
# who debian-maintainer.cmake finds (or refuses) for each way of naming one,
# and what debian-docs.cmake puts in a staged tree for a long release note.
#   package_test.sh CMAKE_COMMAND SOURCE_DIR
set -uo pipefail

cmake_command=$1 source=$2
maintainer_script="$source/cmake/debian-maintainer.cmake"
docs_script="$source/cmake/debian-docs.cmake"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# git reads only the configuration each case writes, outside any checkout.
export HOME="$work/home" GIT_CONFIG_GLOBAL="$work/gitconfig" GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME" "$work/outside"
unset DEBFULLNAME DEBEMAIL
export LC_ALL=C.UTF-8

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# name|DEBFULLNAME|DEBEMAIL|git user.name|git user.email|expected maintainer, or !message part
cases=(
    "Debian's variables over git's|Ann Packer|ann@example.org|Git Person|git@example.org|Ann Packer <ann@example.org>"
    "DEBEMAIL holding a name|| Ann Packer <ann@example.org> |Git Person|git@example.org|Ann Packer <ann@example.org>"
    "DEBFULLNAME over DEBEMAIL's name|Bo Smith|Ann Packer <ann@example.org>|||Bo Smith <ann@example.org>"
    "git's identity alone|||Git Person|git@example.org|Git Person <git@example.org>"
    "DEBEMAIL with git's name||deb@example.org|Git Person|git@example.org|Git Person <deb@example.org>"
    "nothing at all|||||!No maintainer for the Debian package"
    "a name without an address|Ann Packer||Git Person||!No maintainer's address"
    "an address without a name||ann@example.org|||!No maintainer's name"
    "an address without a host|Ann Packer|ann|||!'ann' (from DEBEMAIL) is not a mail address"
    "a comma in the name|Packer, Ann|ann@example.org|||!holds one of"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name full_name email git_name git_email expected <<<"$case"
    : >"$GIT_CONFIG_GLOBAL"
    [ -z "$git_name" ] || git config --global user.name "$git_name"
    [ -z "$git_email" ] || git config --global user.email "$git_email"
    environment=()
    [ -z "$full_name" ] || environment+=("DEBFULLNAME=$full_name")
    [ -z "$email" ] || environment+=("DEBEMAIL=$email")
    output=$(env "${environment[@]}" "$cmake_command" -DDAWNLET_SOURCE_DIR="$work/outside" \
        -P "$maintainer_script" 2>&1)
    status=$?
    if [[ $expected == '!'* ]]; then
        [ "$status" -ne 0 ] || fail "$name: accepted as '$output'"
        # CMake wraps the message's lines; compare it as one line.
        [[ $(tr -s ' \n' '  ' <<<"$output") == *"${expected#!}"* ]] ||
            fail "$name: the message does not say '${expected#!}': $output"
    else
        [ "$status" -eq 0 ] || fail "$name: refused: $output"
        [ "$output" = "-- Package maintainer: $expected" ] || fail "$name: found '$output', not '$expected'"
    fi
done

# The doc files, in a tree staged under a umask that would leave folders
# group-writable.
stage="$work/stage"
note="A note long enough to need wrapping: it goes on about the tray countdown, the settings window, dawnlet-status, the log and the package, so that it fills well over one line."
(umask 002 && mkdir -p "$stage/usr/share/applications" &&
    "$cmake_command" -DCPACK_TEMPORARY_INSTALL_DIRECTORY="$stage" -DCPACK_PACKAGING_INSTALL_PREFIX=/usr \
        -DCPACK_PACKAGE_NAME=dawnlet -DCPACK_PACKAGE_VERSION=1.2.3 \
        -DCPACK_DEBIAN_PACKAGE_MAINTAINER="Ann Packer <ann@example.org>" \
        -DCPACK_DAWNLET_CHANGELOG_DATE="Wed, 16 Dec 2026 00:00:00 +0000" \
        -DCPACK_DAWNLET_RELEASE_NOTE="$note" -DCPACK_DAWNLET_COPYRIGHT="$source/data/copyright" \
        -P "$docs_script") || fail "debian-docs.cmake failed"
doc="$stage/usr/share/doc/dawnlet"
cmp -s "$doc/copyright" "$source/data/copyright" || fail "the staged copyright file differs from data/copyright"
gzip -t "$doc/changelog.gz" || fail "changelog.gz is no gzip file"
gzip -dc "$doc/changelog.gz" >"$work/changelog"
field() { dpkg-parsechangelog -l "$work/changelog" -S "$1" 2>&1; }
[ "$(field Source)" = "dawnlet" ] || fail "changelog source: $(field Source)"
[ "$(field Version)" = "1.2.3" ] || fail "changelog version: $(field Version)"
[ "$(field Maintainer)" = "Ann Packer <ann@example.org>" ] || fail "changelog maintainer: $(field Maintainer)"
[ "$(field Date)" = "Wed, 16 Dec 2026 00:00:00 +0000" ] || fail "changelog date: $(field Date)"
entry=$(grep '^  ' "$work/changelog")
[ "$(sed 's/^ *\(\* \)\{0,1\}//' <<<"$entry" | paste -sd' ')" = "$note" ] ||
    fail "the changelog's entry is not the note: $entry"
[ "$(wc -l <<<"$entry")" -gt 1 ] || fail "the long note was not wrapped: $entry"
long=$(awk 'length > 80' "$work/changelog")
[ -z "$long" ] || fail "changelog lines over 80 columns: $long"
modes=$(find "$stage" -type d -printf '%m\n' | sort -u)
[ "$modes" = "755" ] || fail "staged folders have modes $modes, not 755"
[ "$(stat -c %a "$doc/changelog.gz") $(stat -c %a "$doc/copyright")" = "644 644" ] ||
    fail "doc files are not 0644"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "Package maintainer and doc files check out"
