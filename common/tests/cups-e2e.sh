#!/usr/bin/env bash
# Prints through a real print queue: starts a private CUPS scheduler in a temporary
# folder, adds a PDF-writing queue (the cups-pdf backend, with pdftocairo rendering
# the job for it) as its default printer, and runs the test program given as $1. The
# program reads the printed lines back from the PDF files with pdftotext.
#
# Exits 77 (skipped) when the print server or the PDF tools are not on the machine,
# or when it cannot run as root, which the PDF backend needs.
set -euo pipefail

test_program=${1:?usage: cups-e2e.sh TEST-PROGRAM}
export PATH="$PATH:/usr/sbin:/sbin"

skip() {
    echo "SKIP: $*"
    exit 77
}

backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
for tool in cupsd lpadmin lpstat pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages cups, printer-driver-cups-pdf, poppler-utils)"
done
[ "$(id -u)" -eq 0 ] || skip "the print server and its PDF backend need root"
[ -x "$backend" ] && [ -r "$ppd" ] || skip "the cups-pdf backend is not installed (Debian package printer-driver-cups-pdf)"

work=$(mktemp -d /tmp/zv-cups.XXXXXX)
queue="zvtest$$"
# The backend reads its settings, among them the folder it writes to, from a file named
# after the queue in the system's CUPS folder.
queue_conf="/etc/cups/cups-pdf-$queue.conf"
cupsd_pid=

cleanup() {
    local status=$?
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -f "$queue_conf"
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -f "$work/log/error_log" ]; then
        echo "--- end of the print server's log ---"
        grep -v '^D ' "$work/log/error_log" | tail -n 40 || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkdir -p "$work"/{etc/ppd,spool/tmp,cache,state,log,run,home,out}
chmod 755 "$work" "$work/out"
socket="$work/run/cups.sock"

cat >"$work/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel debug
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/printcap
SystemGroup root
CONF
# Label 2 puts the job number in every file name, so each job writes a file of its own.
cat >"$queue_conf" <<CONF
Out $work/out
AnonDirName $work/out
Log $work/log
Label 2
CONF

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
cupsd_pid=$!

# Only this server, its default printer and no option file of the user's.
export CUPS_SERVER="$socket"
export HOME="$work/home"
unset PRINTER LPDEST

for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    kill -0 "$cupsd_pid" 2>/dev/null || { cat "$work/log/cupsd.out"; echo "the print server did not start"; exit 1; }
    sleep 0.1
done
lpstat -r | grep -q "is running" || { echo "the print server did not answer"; exit 1; }

lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" -o pdftops-renderer-default=pdftocairo 2>&1 \
    | grep -v "drivers are deprecated" || true
lpadmin -d "$queue"
lpstat -d

ZV_E2E_PDF_DIR="$work/out" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$test_program"
