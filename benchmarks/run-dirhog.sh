#!/usr/bin/env bash
# Times both directory-hog walks against du -s on the same warm tree.
#   benchmarks/run-dirhog.sh BUILD_DIR [FILES] [RUNS]
# The tree comes from bench-lib.sh.
set -euo pipefail
build=${1:-build/release}
files=${2:-1000000}
runs=${3:-5}
source "$(dirname "$0")/bench-lib.sh"
bench=$build/benchmarks/zv_dirhogbench

# Warm the caches: every run then reads the same cached metadata.
du -s "$tree" >/dev/null
"$bench" "$tree" both >/dev/null

# The three are timed in turns, so a slow moment of the machine hits each alike.
all_times=() main_times=() du_times=()
for ((i = 0; i < runs; i++)); do
    all_times+=("$(seconds "$bench" "$tree" all)")
    main_times+=("$(seconds "$bench" "$tree" main)")
    du_times+=("$(seconds du -s "$tree")")
done
all=$(printf '%s\n' "${all_times[@]}" | median)
main=$(printf '%s\n' "${main_times[@]}" | median)
du=$(printf '%s\n' "${du_times[@]}" | median)
"$bench" "$tree" both
printf 'median of %d runs: all directories %.3f s, main directories %.3f s, du -s %.3f s\n' "$runs" "$all" "$main" "$du"
printf 'ratio all/du %s, main/du %s\n' "$(ratio "$all" "$du")" "$(ratio "$main" "$du")"
