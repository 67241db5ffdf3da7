#!/usr/bin/env bash
# The Debian package that `make package` builds: its name, version, fields and library
# dependencies, and exactly the installed files under /usr, the program stripped.
# CPack works in a scratch folder, so the build tree is left as it was.
#
# Usage: package-check.sh BUILD_DIR
set -uo pipefail

build=$(cd "${1:?usage: package-check.sh BUILD_DIR}" && pwd) || exit 2
id=org.example.zorvane
failures=0
fail()
{
    echo "package-check: $*" >&2
    failures=$((failures + 1))
}

# scripts/install-deps.sh installs every one of these: a missing one is a failure.
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || {
        echo "package-check: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "package-check: cpack failed" >&2
    exit 1
fi

deb=$work/out/zorvane_1.5_$(dpkg --print-architecture).deb
[ -f "$deb" ] || {
    ls "$work/out" >&2
    echo "package-check: no $(basename "$deb") made" >&2
    exit 1
}

field()
{
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = zorvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.5 ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "Brisbel <support@example.org>" ] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
# Read off the program by dpkg-shlibdeps, with versions.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6; do
    [[ ", $depends," == *", $lib ("* ]] || fail "Depends does not name $lib with a version: $depends"
done

sizes=(16 24 32 48 64 128 256)
{
    echo usr/bin/zorvane
    echo "usr/share/applications/$id.desktop"
    for n in "${sizes[@]}"; do echo "usr/share/icons/hicolor/${n}x$n/apps/$id.png"; done
    echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
    echo usr/share/man/man1/zorvane.1
    echo "usr/share/metainfo/$id.metainfo.xml"
} | LC_ALL=C sort >"$work/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort >"$work/packed"
if ! diff -u "$work/expected" "$work/packed" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the package's files are not the expected ones"
fi

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
case $(file -b "$work/root/usr/bin/zorvane") in
    *ELF*", stripped"*) ;;
    *) fail "usr/bin/zorvane is not a stripped program: $(file -b "$work/root/usr/bin/zorvane")" ;;
esac
[ -x "$work/root/usr/bin/zorvane" ] || fail "usr/bin/zorvane is not executable"

if [ "$failures" -gt 0 ]; then
    echo "package-check: $failures check(s) failed" >&2
    exit 1
fi
echo "package-check: $(basename "$deb"), $(stat -c %s "$deb") bytes; Depends: $depends"
