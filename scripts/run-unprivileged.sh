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
exec setpriv --reuid=65534 --regid=65534 --clear-groups "$exe" "$@"
