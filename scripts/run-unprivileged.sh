#!/usr/bin/env bash
# Runs a Qt Test executable's named functions as an unprivileged user when called
# as root, so permission checks behave as they do for a desktop user.
set -euo pipefail
exe=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$exe" "$@"
fi
export HOME=/tmp ZV_TEST_UNPRIVILEGED=1
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The build may lie in a folder that user cannot enter (a root-only home or checkout):
# then it runs a copy of the executable from a folder of its own.
if ! "${as_nobody[@]}" test -x "$exe" 2>/dev/null; then
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    cp "$exe" "$copy/"
    chmod 755 "$copy" "$copy/$(basename "$exe")"
    exe=$copy/$(basename "$exe")
fi
cd /tmp
"${as_nobody[@]}" "$exe" "$@"
