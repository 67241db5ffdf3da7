# Shared by the benchmark scripts; sourced after they set `files`.
# Makes the benchmark tree once with benchmarks/make-tree (or $MAKE_TREE), seed 1, in
# $ZV_BENCH_TREE (default /tmp/zorvane-bench-FILES) and offers the timing helpers.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
make_tree=${MAKE_TREE:-$here/benchmarks/make-tree}
tree=${ZV_BENCH_TREE:-/tmp/zorvane-bench-$files}

if [ ! -d "$tree" ]; then
    echo "making a tree of $files files in $tree ..."
    # A half-made tree of an interrupted run would make the generator refuse.
    rm -rf "$tree.tmp"
    "$make_tree" "$tree.tmp" "$files" 1 >/dev/null && mv "$tree.tmp" "$tree"
fi

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# Wall-clock seconds of one run of a command, its output thrown away.
seconds() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
