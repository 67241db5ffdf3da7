#!/usr/bin/env bash
# Smoke check of benchmarks/make-tree: the same FILES and SEED make the same tree
# (names, types, sizes, modes, times, link targets), another seed makes another,
# and the files are sparse; with --content, the same seed gives the same bytes and
# the planted duplicates, near-duplicates, hard links and same-size files are there.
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

# With data: everything above, hard-link counts and every file's bytes, twice alike. Small
# sizes keep the sparse files quick to read.
for run in d e; do
    "$make_tree" "$work/$run" 2000 7 --plain-names --max-size 256K --content 0.6 --data-size 2K \
        --big-data 0 >/dev/null
done
contents() {
    listing "$1"
    (cd "$1" && find . -type f -printf '%P|%n\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
}
contents "$work/d" >"$work/d.list"
contents "$work/e" >"$work/e.list"
cmp -s "$work/d.list" "$work/e.list" || {
    diff "$work/d.list" "$work/e.list" | head -n 10 >&2 || true
    fail "the same seed made two different trees with data"
}
files=$(find "$work/d" -type f | wc -l)
[ "$files" -eq 2000 ] || fail "asked for 2000 files with data, got $files"

# The planted kinds among the data files (those with blocks on the disk).
python3 - "$work/d" <<'EOF_PY' || fail "a planted kind is missing"
import collections, hashlib, os, sys
top = sys.argv[1]
inodes = {}  # (dev, ino) -> [contents, size, folders]
for folder, _, names in os.walk(top):
    for name in names:
        st = os.lstat(os.path.join(folder, name))
        if st.st_blocks:
            entry = inodes.setdefault((st.st_dev, st.st_ino), [None, st.st_size, []])
            entry[2].append(folder)
            if entry[0] is None:
                with open(os.path.join(folder, name), "rb") as f:
                    entry[0] = f.read()
# Duplicates: one content on two inodes or more, in more than one folder.
by_content = collections.defaultdict(list)
for data, size, folders in inodes.values():
    by_content[hashlib.sha256(data).digest()].append(folders[0])
groups = sum(1 for f in by_content.values() if len(f) > 1 and len(set(f)) > 1)
# Hard links: one inode under two names in one folder, and in two folders.
here = sum(1 for _, _, f in inodes.values() if len(f) > len(set(f)))
across = sum(1 for _, _, f in inodes.values() if len(set(f)) > 1)
# Same size, other contents: near-duplicates differ only in their last byte.
by_size = collections.defaultdict(set)
for data, size, _ in inodes.values():
    by_size[size].add(data)
near = other = 0
for contents in by_size.values():
    contents = sorted(contents)
    for a, b in zip(contents, contents[1:]):
        if a[:-1] == b[:-1]:
            near += 1
        else:
            other += 1
print(f"make-tree-check: with data too; {groups} duplicate groups, hard links {here} in their"
      f" own folder and {across} across, {near} near-duplicates, {other} other same-size pairs")
sys.exit(not (groups and here and across and near and other))
EOF_PY
