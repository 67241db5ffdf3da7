#!/usr/bin/env bash
# Times every walk and the tree deletion on chains of nested directories against du -s
# on the same warm chain: wall-clock medians and peak resident memory, one chain depth
# after another, so the growth with depth shows.
#   benchmarks/run-depth.sh BUILD_DIR [RUNS] [DEPTH...]
# A chain is one directory "d" in the other, down to DEPTH levels, with a small file at
# every 1,000th level and one at the bottom; it is made once in
# $ZV_DEPTH_TREES/zorvane-depth-DEPTH (default /tmp). The file services keep a bounded
# number of directories open at any depth, so every depth is measured as asked; a tool
# that does not reach the bottom (fewer files, directories or deletions than the chain
# holds) is named on standard error, and so is a deletion that leaves the chain behind.
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
shift $(($# > 2 ? 2 : $#))
depths=("$@")
[ ${#depths[@]} -gt 0 ] || depths=(1000 2000 4000 30000)
bench=$build/benchmarks/zv_depthbench
trees=${ZV_DEPTH_TREES:-/tmp}
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }

# make_chain DIR DEPTH: DIR/d/d/... DEPTH levels deep. Perl walks down with chdir, as
# no path of the whole chain fits in one system call.
make_chain() {
    perl -e '
        my ($dir, $depth) = @ARGV;
        mkdir $dir or die "$dir: $!"; chdir $dir or die "$dir: $!";
        for my $level (1 .. $depth) {
            mkdir "d" or die "level $level: $!"; chdir "d" or die "level $level: $!";
            if ($level % 1000 == 0) { open(my $f, ">", "f$level.txt") or die; print $f "x" x 1000; close $f; }
        }
        open(my $f, ">", "bottom.txt") or die; print $f "the bottom\n"; close $f;
    ' "$1" "$2"
}
remove_chain() { [ ! -e "$1" ] || rm -rf "$1"; }

# The lines a tool gives when it reaches everything: the chain's files, for the
# all-directories walk every directory, for the main-directories walk the one top.
expected_lines() {
    case $1 in
    dirhog-all) echo $(($2 + 1)) ;;
    dirhog-main) echo 1 ;;
    delete) echo $((($2 - 1) / 1000 + 1)) ;; # its chain starts one level down
    *) echo $(($2 / 1000 + 1)) ;;
    esac
}

tools=(finder-dup finder-hog mods dirhog-all dirhog-main delete)
printf '%-7s %-12s %10s %10s %10s %8s %12s\n' depth tool seconds 'peak MB' 'du -s s' ratio lines
for depth in "${depths[@]}"; do
    tree=$trees/zorvane-depth-$depth
    [ -d "$tree" ] || { make_chain "$tree.tmp" "$depth" && mv "$tree.tmp" "$tree"; }
    # Warm the caches: every run then reads the same cached metadata.
    du -s "$tree" >/dev/null
    "$bench" "$tree" dirhog-main >/dev/null

    du_times=() rm_times=()
    declare -A times=() peaks=() lines=()
    for ((i = 0; i < runs; i++)); do
        for tool in "${tools[@]}"; do
            if [ "$tool" = delete ]; then
                # A fresh chain each time, in the same file system and just as warm.
                remove_chain "$tree-del"
                mkdir "$tree-del"
                make_chain "$tree-del/d" "$((depth - 1))"
                out=$("$bench" "$tree-del" delete d)
                [ ! -e "$tree-del/d" ] || echo "# delete left $tree-del/d behind" >&2
                rmdir "$tree-del"
            else
                out=$("$bench" "$tree" "$tool")
            fi
            read -r _ s kb n <<<"$out"
            want=$(expected_lines "$tool" "$depth")
            [ "$n" = "$want" ] || echo "# depth $depth: $tool gave $n lines, not the $want of the whole chain" >&2
            times[$tool]+="$s "
            peaks[$tool]=$(((${peaks[$tool]:-0} > kb) ? ${peaks[$tool]:-0} : kb))
            lines[$tool]=$n
        done
        t0=$(now)
        du -s "$tree" >/dev/null
        du_times+=("$(since "$t0")")
        # The peer of the deletion: rm -rf of a fresh chain made the same way.
        make_chain "$tree-rm" "$depth"
        t0=$(now)
        rm -rf "$tree-rm"
        rm_times+=("$(since "$t0")")
    done
    du=$(printf '%s\n' "${du_times[@]}" | median)
    for tool in "${tools[@]}"; do
        t=$(printf '%s\n' ${times[$tool]} | median)
        printf '%-7s %-12s %10.3f %10.1f %10.3f %8s %12s\n' "$depth" "$tool" "$t" \
            "$(awk -v k="${peaks[$tool]}" 'BEGIN { print k / 1024 }')" "$du" "$(ratio "$t" "$du")" "${lines[$tool]}"
    done
    rm=$(printf '%s\n' "${rm_times[@]}" | median)
    printf '%-7s %-12s %10.3f %10s %10.3f %8s\n' "$depth" 'rm -rf' "$rm" - "$du" "$(ratio "$rm" "$du")"
    unset times peaks lines
done
echo "seconds: median of $runs runs of the tool's work in its process (start-up not counted); du -s, rm -rf: the whole command"
echo "peak MB: the largest resident set of the tool's process; lines: result lines (delete: files deleted)"
