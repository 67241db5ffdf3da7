#!/usr/bin/env bash
# Times every tool's scan on the same warm tree three ways, side by side: with the
# default number of threads reading ahead (one a processor, at most 16), with none
# (ZORVANE_WALK_THREADS=1), and pinned to one processor (taskset -c 0, where the default
# is one thread); then the bare reference walk (readdir and fstatat in C) on one thread
# and on one a processor, and gdu -n -p where it is installed. Wall-clock seconds of the
# whole process (median, min-max of RUNS) and its peak resident memory.
#   benchmarks/run-readahead.sh BUILD_DIR [FILES] [RUNS]
# The tree comes from bench-lib.sh.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
source "$(dirname "$0")/bench-lib.sh"
depth=$build/benchmarks/zv_depthbench
bare=$build/benchmarks/zv_barewalk
cores=$(nproc)
threads=$((cores > 16 ? 16 : cores))

# One run: "SECONDS PEAK_KB" of the whole process.
measure() {
    local out
    out=$( { /usr/bin/time -f '%e %M' "$@" >/dev/null; } 2>&1 | tail -n 1)
    echo "$out"
}
# RUNS runs of a command: "median min max peak_MB".
series() {
    local times=() peak=0 s kb
    for ((i = 0; i < runs; i++)); do
        read -r s kb <<<"$(measure "$@")"
        times+=("$s")
        ((kb > peak)) && peak=$kb
    done
    local sorted
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    printf '%s %s %s %s\n' "$(printf '%s\n' "${times[@]}" | median)" "$(head -n 1 <<<"$sorted")" \
        "$(tail -n 1 <<<"$sorted")" "$(awk -v k="$peak" 'BEGIN { printf "%.0f", k / 1024 }')"
}
cell() { read -r med lo hi mb <<<"$1"; printf '%6.3f (%.2f-%.2f) %4s MB' "$med" "$lo" "$hi" "$mb"; }

# Warm the caches: every run then reads the same cached metadata.
"$bare" "$tree" "$threads" >/dev/null
"$depth" "$tree" dirhog-main >/dev/null

echo "tree $tree ($files files), $cores processors, $runs runs each; seconds: median (min-max), peak memory"
printf '%-12s %-30s %-30s %-30s\n' tool "$threads threads" "1 thread" "taskset -c 0"
for tool in finder-dup dirhog-main dirhog-all mods; do
    all=$(series "$depth" "$tree" "$tool")
    one=$(series env ZORVANE_WALK_THREADS=1 "$depth" "$tree" "$tool")
    pinned=$(series taskset -c 0 "$depth" "$tree" "$tool")
    printf '%-12s %-30s %-30s %-30s\n' "$tool" "$(cell "$all")" "$(cell "$one")" "$(cell "$pinned")"
done
printf '%-12s %-30s %-30s %-30s\n' 'bare walk' "$(cell "$(series "$bare" "$tree" "$threads")")" \
    "$(cell "$(series "$bare" "$tree" 1)")" "$(cell "$(series taskset -c 0 "$bare" "$tree" 1)")"
if command -v gdu >/dev/null; then
    printf '%-12s %-30s %-30s %-30s\n' 'gdu -n -p' "$(cell "$(series gdu -n -p "$tree")")" - \
        "$(cell "$(series taskset -c 0 gdu -n -p "$tree")")"
else
    echo "gdu is not installed: no gdu row"
fi
echo "the tools walk what their windows walk: hidden directories are not entered, so they read fewer entries than the bare walk and gdu"

# The finder in its real window: how late a timer on the GUI thread fires during the
# scan and the second after it, and the memory its lines take.
stall=$build/benchmarks/zv_stallbench
for mode in dup hog; do
    QT_QPA_PLATFORM=offscreen "$stall" "$tree" "$mode" 2>/dev/null
done
