#!/usr/bin/env bash
# Times the duplicates-by-content scan (zv_contentbench) against jdupes, rmlint and
# fdupes, side by side on the same warm trees, and checks its groups against jdupes'.
#   benchmarks/run-content.sh BUILD_DIR [FILES] [RUNS]
# Two trees: FILES files (default 100,000), half of the non-empty ones with random data
# and planted duplicates, near-duplicates, hard links and same-size files, made once by
# benchmarks/make-tree --content in $ZV_CONTENT_TREE (default /tmp/zorvane-content-FILES);
# and the sparse 1,000,000-file tree of bench-lib.sh, whose files all read as zeros, so
# files of one size are duplicates. Each tool runs RUNS times (default 3) on each tree,
# in turns: median wall-clock seconds (min-max) of the whole process and its peak
# resident memory. A run is stopped after $ZV_CONTENT_TIMEOUT seconds (default 600); a
# tool stopped so is reported as not finished and not run again on that tree.
# Missing tools are installed from Debian when run as root, otherwise left out.
set -euo pipefail
build=${1:-build/release}
content_files=${2:-100000}
runs=${3:-3}
limit=${ZV_CONTENT_TIMEOUT:-600}
bench=$(cd "$build" && pwd)/benchmarks/zv_contentbench
compare=$(cd "$(dirname "$0")" && pwd)/compare-groups

[ -x "$bench" ] || { echo "run-content: $bench not found: build it first (make build)" >&2; exit 1; }

# The benchmark's own set-up: the other tools and GNU time, for the peak memory.
missing=()
for tool in jdupes rmlint fdupes; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x /usr/bin/time ] || missing+=(time)
if ((${#missing[@]})); then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        export DEBIAN_FRONTEND=noninteractive
        updated=
        for package in "${missing[@]}"; do
            echo "installing $package from Debian ..."
            apt-get install -y -qq --no-install-recommends "$package" >/dev/null 2>&1 || {
                [ -z "$updated" ] && updated=1 && apt-get update -qq >/dev/null 2>&1 &&
                    apt-get install -y -qq --no-install-recommends "$package" >/dev/null 2>&1
            } || echo "could not install $package"
        done
    else
        echo "not root: ${missing[*]} not installed"
    fi
fi
[ -x /usr/bin/time ] || { echo "run-content: /usr/bin/time (Debian package time) is needed for the peak memory" >&2; exit 1; }
tools=(zv)
for tool in jdupes rmlint fdupes; do
    if command -v "$tool" >/dev/null; then tools+=("$tool"); else echo "$tool is not installed: no $tool row"; fi
done

# The sparse tree of the other benchmarks, then the tree with data.
files=1000000
source "$(dirname "$0")/bench-lib.sh"
sparse_tree=$tree
content_tree=${ZV_CONTENT_TREE:-/tmp/zorvane-content-$content_files}
if [ ! -d "$content_tree" ]; then
    echo "making a tree of $content_files files with data in $content_tree ..."
    rm -rf "$content_tree.tmp"
    "$make_tree" "$content_tree.tmp" "$content_files" 1 --content 0.5 --links 100 >/dev/null &&
        mv "$content_tree.tmp" "$content_tree"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-run-content.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# An interrupt ends the whole benchmark, not just the run of the tool it stopped.
trap 'exit 130' INT
trap 'exit 143' TERM
# rmlint and the others run here, so nothing a tool might write lands in a tree or in
# the caller's folder.
mkdir "$tmp/cwd"

# The command line of a tool, its groups going to $tmp/TOOL.groups. All of them leave
# zero-length files out, enter hidden folders, follow no symbolic link and list every
# name of a hard-linked file in its group, as zv_contentbench does.
command_of() {
    local groups=$tmp/$1.groups
    case $1 in
    zv) cmd=("$bench" "$2" --groups "$groups") ;;
    # -r: every folder below; hidden ones are in by default (-A would leave them out).
    # -H: hard-linked names are listed as duplicates (by default they are dropped as
    #     "non-duplicates"). -q: no progress indicator on standard error.
    # -1: files on other file systems are left out, as zv_contentbench crosses no mount.
    # Not -s (follow symbolic links) and not -z (count zero-length files as duplicates).
    jdupes) cmd=(jdupes -r -H -q -1 "$2") ;;
    # -T df: duplicate files only (by default also empty files and folders, broken
    #     links, bad user ids ...). -r: hidden files and folders too (left out by
    #     default). -F: symbolic links ignored (by default they count as small files
    #     holding their target). -x: no crossing into other file systems (crossed by
    #     default). -o fdupes:FILE: the groups to a file in the temporary folder instead
    #     of its default rmlint.sh and rmlint.json. Hard links are duplicates by default
    #     and files of zero bytes are left out by its default --size 1.
    rmlint) cmd=(rmlint -T df -r -F -x -o "fdupes:$groups" "$2") ;;
    # -r: every folder below, hidden ones included by default. -n: zero-length files
    # left out (fdupes counts them by default). -H: hard-linked names listed as
    # duplicates. -q: no progress indicator. Not -s (follow symbolic links).
    fdupes) cmd=(fdupes -r -n -H -q "$2") ;;
    esac
}

# One run of a tool on a tree: "SECONDS PEAK_KB", "timeout" or "failed STATUS".
run_once() {
    local tool=$1 out=$tmp/$1.groups status=0 cmd
    command_of "$tool" "$2"
    # zv_contentbench and rmlint write their groups themselves, jdupes and fdupes to
    # standard output.
    if [ "$tool" = zv ] || [ "$tool" = rmlint ]; then out=$tmp/$tool.out; fi
    rm -f "$tmp/$tool.groups"
    # --foreground: the tool stays in the script's process group, so an interrupt or a
    # timeout around the whole script reaches it too (the tools start no children).
    (cd "$tmp/cwd" && /usr/bin/time -f '%e %M' -o "$tmp/time" \
        timeout --foreground -k 10 "$limit" "${cmd[@]}" >"$out" 2>"$tmp/$tool.err") || status=$?
    if ((status == 124 || status == 137)); then
        echo timeout
    elif ((status)); then
        echo "failed $status"
    else
        tail -n 1 "$tmp/time"
    fi
}

# Warm the caches: the metadata of every entry and the data files' contents (the
# sparse files have no blocks to read), so no tool pays for the first reading.
warm() {
    find "$1" -printf '%s\n' >/dev/null
    find "$1" -type f -printf '%b %p\0' | sed -zn 's/^[1-9][0-9]* //p' | xargs -0 -r cat >/dev/null
}

label() {
    case $1 in
    zv) echo zv_contentbench ;;
    *) command_of "$1" TREE && echo "${cmd[*]//$tmp\//}" ;;
    esac
}

bench_tree() {
    local tree=$1 tool i result r
    local -A times=() peak=() state=() med=()
    warm "$tree"
    local data
    data=$(du -s --block-size=1 "$tree" | cut -f 1)
    echo
    echo "tree $tree: $(find "$tree" -type f | wc -l) files, $((data / 1000000)) MB on disk;" \
        "$runs runs each, at most $limit s a run"
    for ((i = 0; i < runs; i++)); do
        for tool in "${tools[@]}"; do
            [ -z "${state[$tool]:-}" ] || continue
            result=$(run_once "$tool" "$tree")
            case $result in
            timeout) state[$tool]="did not finish within $limit s" ;;
            failed*)
                state[$tool]="failed (exit status ${result#failed }): $(tail -n 1 "$tmp/$tool.err")" ;;
            *)
                times[$tool]+="${result% *} "
                if ((${result#* } > ${peak[$tool]:-0})); then peak[$tool]=${result#* }; fi
                ;;
            esac
        done
    done

    local sorted
    printf '%-52s %-24s %-10s %s\n' tool 'seconds: median (min-max)' peak groups
    for tool in "${tools[@]}"; do
        if [ -n "${state[$tool]:-}" ]; then
            printf '%-52s %s\n' "$(label "$tool")" "${state[$tool]}"
            continue
        fi
        sorted=$(tr ' ' '\n' <<<"${times[$tool]% }" | sort -n)
        med[$tool]=$(median <<<"$sorted")
        printf '%-52s %-24s %-10s %s\n' "$(label "$tool")" \
            "$(printf '%.3f (%.2f-%.2f)' "${med[$tool]}" "$(head -n 1 <<<"$sorted")" "$(tail -n 1 <<<"$sorted")")" \
            "$((peak[$tool] / 1024)) MB" "$("$compare" count "$tmp/$tool.groups")"
    done
    [ -n "${state[zv]:-}" ] || tail -n 1 "$tmp/zv.out"

    local done_zv=${med[zv]:+1} done_jdupes=${med[jdupes]:+1}
    if [ -n "$done_zv" ] && [ -n "$done_jdupes" ]; then
        # Every group of zv_contentbench is a group of jdupes and the other way round.
        "$compare" zv_contentbench "$tmp/zv.groups" jdupes "$tmp/jdupes.groups" || true
        # The other tools against jdupes: where they disagree, the flags are not fair.
        for tool in rmlint fdupes; do
            [ -z "${med[$tool]:-}" ] || "$compare" "$tool" "$tmp/$tool.groups" jdupes "$tmp/jdupes.groups" || true
        done
        r=$(ratio "${med[zv]}" "${med[jdupes]}")
        echo "time zv_contentbench / jdupes: $r (target at most 0.5:" \
            "$(awk -v r="$r" 'BEGIN { print (r <= 0.5) ? "met" : "missed" }'))"
    else
        echo "no group comparison and no time ratio: zv_contentbench or jdupes did not finish"
    fi
    if [ -n "$done_zv" ] && [ -n "${med[rmlint]:-}" ]; then
        r=$(ratio "${peak[zv]}" "${peak[rmlint]}")
        echo "peak memory zv_contentbench / rmlint: $r (target below 1:" \
            "$(awk -v r="$r" 'BEGIN { print (r < 1) ? "met" : "missed" }'))"
    else
        echo "no memory ratio: zv_contentbench or rmlint did not finish"
    fi
}

echo "$(nproc) processors; jdupes and fdupes read on one thread, rmlint and zv_contentbench on several"
bench_tree "$content_tree"
bench_tree "$sparse_tree"
