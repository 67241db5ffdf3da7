#!/usr/bin/env bash
# Smoke check of benchmarks/make-tree: the same FILES and SEED make the same tree
# (names, types, sizes, modes, times, link targets), another seed makes another,
# and the files are sparse.
#   benchmarks/make-tree-check.sh [MAKE_TREE]
set -euo pipefail
make_tree=${1:-$(dirname "$0")/make-tree}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-make-tree-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "make-tree-check: $*" >&2; exit 1; }

# One line per entry, sorted bytewise. Folder sizes are left out: they belong to the
# file system, not to the tree.
listing() {
    (cd "$1" && find . \( -type d -printf '%P|%y|%m|%T@\n' \) -o -printf '%P|%y|%s|%m|%T@|%l\n') |
        LC_ALL=C sort
}

for run in a b; do "$make_tree" "$work/$run" 4000 7 --links 40 >/dev/null; done
"$make_tree" "$work/c" 4000 8 --links 40 >/dev/null
for run in a b c; do listing "$work/$run" >"$work/$run.list"; done

cmp -s "$work/a.list" "$work/b.list" || {
    diff "$work/a.list" "$work/b.list" | head -n 10 >&2 || true
    fail "the same seed made two different trees"
}
! cmp -s "$work/a.list" "$work/c.list" || fail "seeds 7 and 8 made the same tree"

files=$(find "$work/a" -type f | wc -l)
links=$(find "$work/a" -type l | wc -l)
[ "$files" -eq 4000 ] && [ "$links" -eq 40 ] || fail "asked for 4000 files and 40 links, got $files and $links"
find "$work/a" -type f -name ' LIST INCOMPLETE ... ABORTED BY USER' | grep -q . || fail "no abort-line name"

# Sparse: the disk holds the folders, not the file contents.
apparent=$(du -s --apparent-size --block-size=1 "$work/a" | cut -f 1)
used=$(du -s --block-size=1 "$work/a" | cut -f 1)
[ "$used" -lt $((apparent / 100)) ] || fail "not sparse: $used bytes used for $apparent apparent"
echo "make-tree-check: same seed, same tree; $apparent bytes apparent on $used bytes of disk"
