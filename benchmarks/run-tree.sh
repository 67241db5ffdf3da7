#!/usr/bin/env bash
# The directory-hog tree as the window's Tree button scans it (a row for every file),
# side by side with the all-directories walk and gdu -n -p on the same warm tree: median
# wall-clock seconds of RUNS runs taken in turns, the ratios, and each one's peak
# resident memory. Then the window itself, offscreen (zv_stallbench TREE tree): how late
# the GUI thread answers during the scan, the fill and first paint, opening the widest
# directories and zooming the treemap, on the tree and on a wide tree of one directory of
# 100,000 files and one of 100,000 sub-directories; and the treemap of the whole tree
# built and drawn at 1600 x 1000 (zv_treemapbench --tree).
#   benchmarks/run-tree.sh BUILD_DIR [FILES] [RUNS]
# The tree comes from bench-lib.sh; the wide tree is made once in $ZV_WIDE_TREE
# (default /tmp/zorvane-wide-100000), its files sparse.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
source "$(dirname "$0")/bench-lib.sh"
bench=$build/benchmarks/zv_dirhogbench
wide=${ZV_WIDE_TREE:-/tmp/zorvane-wide-100000}

if [ ! -d "$wide" ]; then
    echo "making a wide tree in $wide ..."
    rm -rf "$wide.tmp"
    python3 - "$wide.tmp" <<'PY'
import os, random, sys
top = sys.argv[1]
os.makedirs(top + "/files")
os.makedirs(top + "/dirs")
sizes = random.Random(1)
for i in range(100000):
    with open(f"{top}/files/f{i:06d}.dat", "wb") as f:
        f.truncate(sizes.randint(0, 1 << 20))
for i in range(100000):
    os.mkdir(f"{top}/dirs/d{i:06d}")
PY
    mv "$wide.tmp" "$wide"
fi

# One run: "SECONDS PEAK_KB" of the whole process.
measure() {
    local t0 kb
    t0=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$peak_file" "$@" >/dev/null
    kb=$(tail -n 1 "$peak_file")
    awk -v a="$t0" -v b="$(date +%s.%N)" -v kb="$kb" 'BEGIN { print b - a, kb }'
}
peak_file=$(mktemp)
trap 'rm -f "$peak_file"' EXIT

# Warm the caches: every run then reads the same cached metadata.
"$bench" "$tree" all >/dev/null
"$bench" "$tree" tree >/dev/null

names=(all tree gdu)
commands=("$bench $tree all" "$bench $tree tree" "gdu -n -p $tree")
if ! command -v gdu >/dev/null; then
    echo "gdu is not installed: no gdu column"
    names=(all tree)
fi
declare -A times peaks
for ((i = 0; i < runs; i++)); do
    for k in "${!names[@]}"; do
        read -r s kb <<<"$(measure ${commands[$k]})"
        times[${names[$k]}]+="$s "
        if ((kb > ${peaks[${names[$k]}]:-0})); then peaks[${names[$k]}]=$kb; fi
    done
done
declare -A med
for name in "${names[@]}"; do
    med[$name]=$(printf '%s\n' ${times[$name]} | median)
done
"$bench" "$tree" tree
echo "median of $runs runs on $tree ($(nproc) processors), whole processes:"
printf '  %-22s %6.3f s  peak %5.0f MB\n' "all directories" "${med[all]}" "$(awk -v k="${peaks[all]}" 'BEGIN { print k / 1024 }')"
printf '  %-22s %6.3f s  peak %5.0f MB\n' "tree with file rows" "${med[tree]}" "$(awk -v k="${peaks[tree]}" 'BEGIN { print k / 1024 }')"
if [ -n "${med[gdu]:-}" ]; then
    printf '  %-22s %6.3f s  peak %5.0f MB\n' "gdu -n -p" "${med[gdu]}" "$(awk -v k="${peaks[gdu]}" 'BEGIN { print k / 1024 }')"
fi
printf 'ratio tree/all %s (target at most 1.1)' "$(ratio "${med[tree]}" "${med[all]}")"
if [ -n "${med[gdu]:-}" ]; then
    printf ', tree/gdu %s; peak memory tree/gdu %s (target at most 0.1)' "$(ratio "${med[tree]}" "${med[gdu]}")" \
        "$(ratio "${peaks[tree]}" "${peaks[gdu]}")"
fi
echo

stall=$build/benchmarks/zv_stallbench
for dir in "$tree" "$wide"; do
    QT_QPA_PLATFORM=offscreen "$stall" "$dir" tree 2>/dev/null
done
QT_QPA_PLATFORM=offscreen "$build/benchmarks/zv_treemapbench" --tree "$tree" 1600 1000 2>/dev/null | tail -n 1
