#!/usr/bin/env bash
# What `cmake --install` puts under a prefix: the program, its menu entry, its icon in
# every size, its AppStream metadata and its manual page, and nothing else; each data
# file passes its validator, and the installed program answers --help and --version
# without a display and refuses what it does not take with exit code 2.
#
# Usage: install-check.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: install-check.sh BUILD_DIR}" && pwd) || exit 2
id=org.example.zorvane
failures=0
fail()
{
    echo "install-check: $*" >&2
    failures=$((failures + 1))
}

# scripts/install-deps.sh installs every one of these: a missing one is a failure.
for tool in cmake desktop-file-validate appstreamcli groff file; do
    command -v "$tool" >/dev/null || {
        echo "install-check: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-install-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "install-check: cmake --install failed" >&2
    exit 1
fi

# Exactly these files: the tests and benchmarks are never installed.
sizes=(16 24 32 48 64 128 256)
{
    echo bin/zorvane
    echo "share/applications/$id.desktop"
    for n in "${sizes[@]}"; do echo "share/icons/hicolor/${n}x$n/apps/$id.png"; done
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    echo share/man/man1/zorvane.1
    echo "share/metainfo/$id.metainfo.xml"
} | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the installed files are not the expected ones"
fi

[ -x "$prefix/bin/zorvane" ] || fail "bin/zorvane is not executable"

# The icon: the SVG and a PNG of each size, each as big as its folder says.
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
case $(file -b "$svg") in
    SVG*) ;;
    *) fail "$svg is not an SVG picture: $(file -b "$svg")" ;;
esac
for n in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${n}x$n/apps/$id.png
    case $(file -b "$png") in
        "PNG image data, $n x $n, 8-bit/color RGBA"*) ;;
        *) fail "${n}x$n/apps/$id.png is not a $n by $n PNG picture with transparency: $(file -b "$png")" ;;
    esac
done

# The menu entry starts the program by its name and shows the installed icon.
desktop=$prefix/share/applications/$id.desktop
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
grep -qx 'Exec=zorvane' "$desktop" || fail "the desktop file does not start zorvane"
grep -qx "Icon=$id" "$desktop" || fail "the desktop file does not name the icon $id"

# The metadata names the same desktop file and icon and this version.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $id.desktop"
grep -q '<release version="1.5" date="' "$metainfo" || fail "the metadata does not list release 1.5 with its date"

# The manual page: groff reads it without a warning, and it has every section.
page=$prefix/share/man/man1/zorvane.1
if ! out=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || [ -n "$out" ]; then
    fail "groff: $out"
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES 'EXIT STATUS'; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || fail "the manual page has no $section section"
done
grep -q '^\.TH ZORVANE 1 .*"Zorvane 1\.5"' "$page" || fail "the manual page is not the one of Zorvane 1.5"
grep -q '^\.B ZORVANE_DRIVES$' "$page" || fail "the manual page does not describe ZORVANE_DRIVES"
grep -q '^\.I ~/\.config/Zorvane/Zorvane\.conf$' "$page" || fail "the manual page does not name the settings file"

# The installed program, with no display at all and a home of its own.
mkdir "$work/home"
# run ARGS...: runs the installed program; sets $rc, $out and $err.
run()
{
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME HOME="$work/home" \
        "$prefix/bin/zorvane" "$@" >"$work/out" 2>"$work/err"
    rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
# expect WHAT RC OUT ERR: what the last run gave, against what it should have.
expect()
{
    [ "$rc" = "$2" ] || fail "$1: exit code $rc, expected $2"
    [ "$out" = "$3" ] || fail "$(printf '%s: printed\n%s\nexpected\n%s' "$1" "$out" "$3")"
    [ "$err" = "$4" ] || fail "$(printf '%s: printed on stderr\n%s\nexpected\n%s' "$1" "$err" "$4")"
}

run --version
expect "--version" 0 "zorvane 1.5" ""

help="Usage: zorvane [OPTION]
Zorvane finds duplicate files, file hogs, modified files and directory hogs.

Options:
  -h, --help     Print this help and exit.
  -v, --version  Print the version and exit.

Environment:
  ZORVANE_DRIVES  The drive table, LETTER=/path;LETTER=/path (for example
                  C=/srv/data;D=/mnt/usb). Without it the drives are the mounted
                  file systems: / is C:, the others D:, E:, ... in mount order.

Settings file:
  $work/home/.config/Zorvane/Zorvane.conf"
run --help
expect "--help" 0 "$help" ""
run -h
expect "-h" 0 "$help" ""
[ -z "$(ls -A "$work/home")" ] || fail "--help wrote into the home folder: $(ls -A "$work/home")"

run --bogus
expect "--bogus" 2 "" "zorvane: Unknown option 'bogus'.
Try 'zorvane --help' for more information."
run -x
expect "-x" 2 "" "zorvane: Unknown option 'x'.
Try 'zorvane --help' for more information."
run /tmp
expect "an argument" 2 "" "zorvane: Unexpected argument '/tmp'.
Try 'zorvane --help' for more information."
run
expect "no option, no display" 2 "" "zorvane: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set"

if [ "$failures" -gt 0 ]; then
    echo "install-check: $failures check(s) failed" >&2
    exit 1
fi
echo "install-check: ${#sizes[@]} icon sizes, desktop file, metadata and manual page valid; --help, --version and wrong options answered without a display"
