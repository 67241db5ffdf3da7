#!/usr/bin/env bash
# End-to-end cases: the real zorvane program on a private X server, driven by keys only,
# its results read back from the clipboard and from the files on disk.
#
# Usage: e2e.sh BUILD_DIR [CASE...]   (no CASE: all of them, in the table's order)
#
# Each case makes its own drive tree under one scratch folder and starts the program on
# it; the program, the X server and the scratch folder go on every way out. A failing
# case names what it saw and leaves a screenshot in BUILD_DIR/e2e-failures/.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail

usage="usage: e2e.sh BUILD_DIR [CASE...]"
build=$(cd "${1:?$usage}" && pwd) || exit 2
shift
program=$build/shell/zorvane
shots=$build/e2e-failures
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e-lib.sh
source "$here/e2e-lib.sh"

for tool in Xvfb xdotool xclip import; do
    command -v "$tool" >/dev/null || {
        echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 2
    }
done
[ -x "$program" ] || {
    echo "e2e: no program at $program" >&2
    exit 2
}

work=$(mktemp -d /tmp/zv-e2e.XXXXXX)
cleanup()
{
    stop_app
    stop_x
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

launcher='Zorvane 1.5 from Brisbel'
dirhogs='Directory Hogs'
hogs='Find and delete file hogs'

# Time for the program to do what follows an answer (close a window, quit) before the
# case looks at what is left.
settle()
{
    sleep 0.4
}

# on_disk DIR: the names in DIR, sorted, on one line.
on_disk()
{
    find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd ' '
}

# open_tool KEY TITLE: opens a tool window from the launcher.
open_tool()
{
    wait_window "$launcher" >/dev/null || fail "the launcher is not shown" || return
    press "$launcher" "$1" || return
    wait_window "$2" >/dev/null || fail "\"$2\" did not open"
}

# expect_text WHAT TEXT PATTERN: fails unless TEXT holds the extended regular expression.
expect_text()
{
    grep -Eq -- "$3" <<<"$2" || fail "$1 does not match /$3/; it reads: $(tr '\n' '|' <<<"$2")"
}

# still_open TITLE AFTER: fails unless the program still runs with that window shown.
still_open()
{
    settle
    app_running || fail "the program ended after $2" || return
    [ -n "$(find_window "$1")" ] || fail "\"$1\" is no longer shown after $2"
}

# click_header TITLE X: clicks the result list's header in that window, X pixels from
# the window's left edge (a negative X counts from its right edge). The header stands
# right under each tool's panel of 176 pixels.
header_top=186
click_header()
{
    local id x X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(wait_window "$1") || fail "no window \"$1\" to click the header of" || return
    eval "$(xdotool getwindowgeometry --shell "$id")"
    : "$HEIGHT" "$SCREEN" "$WINDOW" # set along with the others
    x=$2
    [ "$x" -ge 0 ] || x=$((WIDTH + x))
    # Without --sync, which waits for a move that never comes when the pointer is there.
    xdotool mousemove $((X + x)) $((Y + header_top))
    sleep 0.1
    xdotool click 1
    sleep 0.3
}

# dirhog_select_doomed TREE: opens directory hogs on a drive made of TREE, lists its main
# directories and selects the line of TREE/doomed.
dirhog_select_doomed()
{
    start_app "C=$1"
    open_tool alt+i "$dirhogs" || return
    press "$dirhogs" alt+m || return
    local list row
    list=$(list_text "$dirhogs") || fail "the list could not be copied" || return
    row=$(grep -n 'c:\\doomed$' <<<"$list" | cut -d: -f1)
    [ -n "$row" ] || fail "the list does not show c:\\doomed: $(tr '\n' '|' <<<"$list")" || return
    # The list has the focus after a scan; End and Home select whatever line was current.
    local downs=() i
    for ((i = 1; i < row; i++)); do downs+=(Down); done
    press "$dirhogs" End Home "${downs[@]}"
}

# Directory hogs: a tree deleted through all its questions; the window stays, with a
# list that scans again.
case_dirhog_delete_tree()
{
    local c=$case_dir/c
    mkdir -p "$c/doomed/sub" "$c/keep" "$c/more"
    truncate -s 100K "$c/doomed/sub/big"
    echo small >"$c/doomed/small"
    echo kept >"$c/keep/file"
    echo kept >"$c/more/file"
    dirhog_select_doomed "$c" || return
    press "$dirhogs" alt+d || return
    local text
    expect_box Confirm "the first question" 'Really delete the directory c:\\doomed \?' || return
    answer Confirm y || return
    expect_box Warning "the second question" '^Directory is not empty \.\.\.' || return
    answer Warning y || return
    expect_box Zorvane "the summary" "Deleted 2 files for a savings of 102406 bytes\.$" || return
    answer Zorvane Return || return
    still_open "$dirhogs" "the summary was answered" || return
    [ ! -e "$c/doomed" ] || fail "c/doomed is still on disk" || return
    press "$dirhogs" alt+m || return
    text=$(list_text "$dirhogs") || fail "the second scan's list could not be copied" || return
    expect_text "the second scan's list" "$text" 'c:\\keep$' || return
    ! grep -q doomed <<<"$text" || fail "the second scan still lists c:\\doomed: $(tr '\n' '|' <<<"$text")"
}

# Finder: of two selected files one is read-only and stays; closing the window sums up
# the one deleted and the launcher comes back.
case_finder_failed_deletion()
{
    local c=$case_dir/c
    mkdir -p "$c/d"
    truncate -s 500K "$c/d/locked"
    truncate -s 300K "$c/d/loose"
    chmod a-w "$c/d/locked"
    start_app "C=$c"
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    # The list has the focus after a scan.
    press "$hogs" ctrl+a alt+d || return
    expect_box Confirm "the question" 'Really delete 2 files\?' || return
    answer Confirm y || return
    expect_box Error "the error" "Couldn't delete file - [cC]:\\\\d\\\\locked\$" || return
    answer Error Return || return
    still_open "$hogs" "the error box was answered" || return
    press "$hogs" alt+c || return
    expect_box Zorvane "the close summary" '^1 files deleted  for a savings of 307200 bytes$' || return
    answer Zorvane Return || return
    still_open "$launcher" "the close summary was answered" || return
    [ "$(on_disk "$c/d")" = "locked" ] || fail "on disk afterwards: $(on_disk "$c/d") (expected: locked)"
}

# Directory hogs: No to the second question keeps the directory and the window.
case_dirhog_second_no()
{
    local c=$case_dir/c
    mkdir -p "$c/doomed" "$c/keep"
    echo data >"$c/doomed/file"
    echo kept >"$c/keep/file"
    dirhog_select_doomed "$c" || return
    press "$dirhogs" alt+d || return
    answer Confirm y || return
    box_text Warning >/dev/null || fail "no Warning box" || return
    answer Warning n || return
    still_open "$dirhogs" "No to the second question" || return
    [ -e "$c/doomed/file" ] || fail "c/doomed/file is gone from disk"
}

# Two drive letters on one directory (by its path, or through a link) stop the start-up
# with an error naming both; nothing else opens.
case_same_directory_drives()
{
    local d=$case_dir/d drives row=0 failed=0
    mkdir -p "$d"
    ln -s "$d" "$case_dir/link"
    for drives in "C=$d;D=$d" "C=$d;D=$case_dir/link"; do
        current_case=same_directory_drives.$((row += 1))
        same_directory_row "$drives" || failed=1
        stop_app
    done
    return $failed
}

same_directory_row()
{
    local drives=$1 text id
    start_app "$drives"
    id=$(wait_window "Error|$launcher") || fail "with $drives no window opened" || return
    [ "$(xdotool getwindowname "$id")" = Error ] || fail "with $drives the program started without an error" || return
    text=$(box_text Error) || fail "no Error box to read" || return
    expect_text "the error with $drives" "$text" 'C:' || return
    expect_text "the error with $drives" "$text" 'D:' || return
    [ "$(shown_titles)" = '"Error"' ] || fail "with $drives more than the error is shown" || return
    answer Error Return || return
    wait_exit || fail "with $drives the program runs on after the error" || return
    [ "$app_rc" -ne 0 ] || fail "with $drives the program ended with exit code 0 after the error"
}

# Directory hogs: a read-only file replaced by another while its question is open is not
# deleted by the Yes given for the first one.
case_dirhog_replaced_readonly()
{
    local c=$case_dir/c
    mkdir -p "$c/doomed" "$c/keep"
    echo old >"$c/doomed/locked"
    chmod a-w "$c/doomed/locked"
    echo kept >"$c/keep/file"
    dirhog_select_doomed "$c" || return
    press "$dirhogs" alt+d || return
    answer Confirm y || return
    answer Warning y || return
    expect_box Confirm "the read-only question" \
        '[cC]:\\doomed\\locked is read-only, delete this file and continue deleting other files\?' || return
    rm -f "$c/doomed/locked"
    echo "new content" >"$c/doomed/locked"
    answer Confirm y || return
    # What follows is the summary; any other box is answered with Escape.
    local id
    if id=$(wait_window 'Zorvane|Warning|Error|Information|Confirm' 2); then
        answer "$(xdotool getwindowname "$id")" Escape || return
    fi
    [ "$(cat "$c/doomed/locked" 2>/dev/null)" = "new content" ] ||
        fail "the file put in place of the read-only one is gone from disk" || return
    still_open "$dirhogs" "the deletion"
}

# Directory hogs: the Yes to a read-only file's question removes that name and leaves the
# file read-only, also its other name outside the drive; a dot-file made read-only while
# its "is hidden" question is open is kept.
case_dirhog_readonly_other_name()
{
    local c=$case_dir/c out=$case_dir/out
    mkdir -p "$c/doomed" "$c/keep" "$out"
    echo locked >"$c/doomed/locked"
    chmod 444 "$c/doomed/locked"
    ln "$c/doomed/locked" "$out/locked"
    echo dot >"$c/doomed/.dot"
    echo kept >"$c/keep/file"
    dirhog_select_doomed "$c" || return
    press "$dirhogs" alt+d || return
    answer Confirm y || return
    answer Warning y || return
    local text question
    for question in 1 2; do
        text=$(box_text Confirm) || fail "no question $question about a file" || return
        case $text in
        *'\doomed\.dot is hidden, '*) chmod 444 "$c/doomed/.dot" ;;
        *'\doomed\locked is read-only, '*) ;;
        *) fail "question $question reads: $(tr '\n' '|' <<<"$text")" || return ;;
        esac
        answer Confirm y || return
    done
    expect_box Zorvane "the summary" \
        '^Deleted 1 files for a savings of 0 bytes\. \(Note: some files or directories could not be deleted\)$' || return
    answer Zorvane Return || return
    still_open "$dirhogs" "the summary was answered" || return
    [ "$(on_disk "$c/doomed")" = ".dot" ] || fail "c/doomed holds: $(on_disk "$c/doomed") (expected: .dot)" || return
    [ "$(stat -c %a "$out/locked" "$c/doomed/.dot" | paste -sd ' ')" = "444 444" ] ||
        fail "modes afterwards: $(stat -c '%n %a' "$out/locked" "$c/doomed/.dot" | paste -sd ' ')"
}

# Directory hogs: Alt+A (Yes to All) at the first read-only file's question deletes the
# other read-only files without asking; the summary counts them.
case_dirhog_yes_to_all()
{
    local c=$case_dir/c f text
    mkdir -p "$c/doomed/sub" "$c/keep"
    for f in one two sub/three sub/four; do
        echo "$f" >"$c/doomed/$f"
        chmod 444 "$c/doomed/$f"
    done
    echo plain >"$c/doomed/plain"
    echo kept >"$c/keep/file"
    dirhog_select_doomed "$c" || return
    press "$dirhogs" alt+d || return
    answer Confirm y || return
    answer Warning y || return
    text=$(box_text Confirm) || fail "no question about a file" || return
    expect_text "the first file's question" "$text" \
        '^[cC]:\\doomed\\(sub\\)?[a-z]+ is read-only, delete this file and continue deleting other files\? ?$' ||
        return
    expect_text "the first file's question" "$text" '^No or Cancel: keep this file and stop deleting\.$' || return
    answer Confirm alt+a || return
    # The next box is the summary: no other file is asked about.
    text=$(box_text 'Zorvane|Confirm') || fail "no summary after Yes to All" || return
    [ "$text" = $'Zorvane\nDeleted 5 files for a savings of 33 bytes.\n3 files deleted by Yes to All.' ] ||
        fail "after Yes to All the next box reads: $(tr '\n' '|' <<<"$text")" || return
    answer Zorvane Return || return
    still_open "$dirhogs" "the summary was answered" || return
    [ "$(on_disk "$c")" = "keep" ] || fail "c holds: $(on_disk "$c") (expected: keep)"
}

# File hogs: Space in the result list does not move the selection; Delete deletes the
# third line's file, the one selected.
case_finder_space_keeps_selection()
{
    local c=$case_dir/c
    mkdir -p "$c/d"
    truncate -s 500K "$c/d/first"
    truncate -s 400K "$c/d/second"
    truncate -s 300K "$c/d/third"
    start_app "C=$c"
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    local text
    text=$(list_text "$hogs" alt+i) || fail "the list could not be copied" || return
    expect_text "the third line" "$(sed -n 3p <<<"$text")" '^  300 K.*c:\\d\\third$' || return
    # Copying leaves the focus on the list. Home, then two lines down.
    press "$hogs" Home Down Down space alt+d || return
    expect_box Confirm "the question" 'Really delete 1 files\?' || return
    answer Confirm y || return
    settle
    [ "$(on_disk "$c/d")" = "first second" ] ||
        fail "Space then Delete on the third line left on disk: $(on_disk "$c/d") (expected: first second)"
}

# The drives label's mnemonic in each tool window: it focuses the first drive box and
# changes no tick. Rows: name, launcher key, window title, drives key, scan key, keys
# that copy the list. The file-hog finder stands for the finder: it shows "So&rt by
# age?" too, whose key the drives label must not share.
drive_label_rows=(
    "finder|alt+h|Find and delete file hogs|alt+v|alt+s|alt+i"
    "modified|alt+m|Files Modified|alt+r|alt+s|alt+l"
    "dirhogs|alt+i|Directory Hogs|alt+r|alt+m|alt+l"
)
case_drives_label_mnemonic()
{
    local c=$case_dir/c row failed=0
    mkdir -p "$c/a" "$c/b"
    truncate -s 300K "$c/a/twin" "$c/b/twin"
    for row in "${drive_label_rows[@]}"; do
        current_case=drives_label_mnemonic.${row%%|*}
        start_app "C=$c"
        drive_label_row "$row" || failed=1
        stop_app
    done
    return $failed
}

drive_label_row()
{
    local name key title drives scan copy
    IFS='|' read -r name key title drives scan copy <<<"$1"
    # The tick stays: a scan after the drives key finds the files.
    open_tool "$key" "$title" || return
    press "$title" "$drives" || return
    press "$title" "$scan" || return
    list_text "$title" "$copy" >/dev/null ||
        fail "in \"$title\" a scan after $drives listed nothing: the first drive box lost its tick" || return
    press "$title" alt+c || return
    # The focus is on the first box: Space unticks it and the scan cannot start.
    open_tool "$key" "$title" || return
    press "$title" "$drives" || return
    press "$title" space "$scan" || return
    [ -z "$(find_window 'Information|Error')" ] ||
        fail "in \"$title\" a box came after $drives, Space and the scan key" || return
    clip_mark
    # shellcheck disable=SC2086 # the keys are words
    press "$title" $copy || return
    ! clip_wait 0.5 >/dev/null ||
        fail "in \"$title\" a scan ran after $drives and Space: the Space did not untick the first drive box" || return
    # The drives key and Space again tick it again.
    press "$title" "$drives" || return
    press "$title" space "$scan" || return
    list_text "$title" "$copy" >/dev/null ||
        fail "in \"$title\" $drives and Space did not tick the unticked first drive box again" || return
    press "$title" alt+c
}

# File hogs with "Move deleted files to the trash" turned on in the Settings dialog: Delete
# moves the file to the home trash, and closing the window says so. The setting is
# taken back afterwards, since every case shares the scratch home.
case_finder_trash_setting()
{
    trash_setting_run
    local rc=$?
    rm -f "$work/home/.config/Zorvane/Zorvane.conf"
    return $rc
}

trash_setting_run()
{
    local c=$case_dir/c trash=$work/home/.local/share/Trash
    mkdir -p "$c/d"
    truncate -s 300K "$c/d/doomed"
    truncate -s 250K "$c/d/kept"
    start_app "C=$c"
    wait_window "$launcher" >/dev/null || fail "the launcher is not shown" || return
    press "$launcher" alt+s || return
    wait_window Settings >/dev/null || fail "the Settings dialog did not open" || return
    # The box's mnemonic ticks it once the click has had its time; then Enter is OK.
    press Settings alt+m || return
    press Settings Return || return
    settle
    [ -z "$(find_window Settings)" ] || fail "the Settings dialog stayed open after Enter" || return
    grep -qx 'moveToTrash=true' "$work/home/.config/Zorvane/Zorvane.conf" 2>/dev/null ||
        fail "the settings file does not hold the trash setting" || return
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    # The list has the focus after a scan; End then Home select its first line, the
    # biggest file.
    press "$hogs" End Home alt+d || return
    expect_box Confirm "the question" 'Really move 1 files to the trash\?$' || return
    answer Confirm y || return
    still_open "$hogs" "the question was answered" || return
    press "$hogs" alt+c || return
    expect_box Zorvane "the close summary" \
        '^1 files moved to the trash; their 307200 bytes are freed when the trash is emptied$' || return
    answer Zorvane Return || return
    still_open "$launcher" "the close summary was answered" || return
    [ "$(on_disk "$c/d")" = "kept" ] || fail "on disk afterwards: $(on_disk "$c/d") (expected: kept)" || return
    [ -f "$trash/files/doomed" ] || fail "the file is not in $trash/files: $(on_disk "$trash/files" 2>&1)" || return
    grep -qx "Path=$c/d/doomed" "$trash/info/doomed.trashinfo" 2>/dev/null ||
        fail "no info file naming $c/d/doomed in $trash/info"
}

# Duplicates by contents: two copies of a photo under other names and a near copy of it;
# choosing both copies deletes one and keeps the first, and the near copy is never listed.
case_finder_contents()
{
    local c=$case_dir/c dups='Find and delete duplicate files' text
    mkdir -p "$c/photos" "$c/backup" "$c/other"
    head -c 307200 /dev/urandom >"$c/photos/beach.jpg"
    cp "$c/photos/beach.jpg" "$c/backup/IMG_0001.JPG"
    cp "$c/photos/beach.jpg" "$c/other/near.jpg"
    printf 'x' | dd of="$c/other/near.jpg" bs=1 seek=307199 conv=notrunc status=none
    start_app "C=$c"
    open_tool alt+d "$dups" || return
    press "$dups" alt+n || return
    text=$(list_text "$dups" alt+i) || fail "the list could not be copied" || return
    [ "$(wc -l <<<"$text")" -eq 2 ] || fail "the list holds other than the two copies: $(tr '\n' '|' <<<"$text")" || return
    expect_text "the list" "$text" '^beach\.jpg.*c:\\photos\\' || return
    expect_text "the list" "$text" '^img_0001\.jpg.*c:\\backup\\' || return
    # Copying leaves the focus on the list.
    press "$dups" ctrl+a alt+d || return
    expect_box Confirm "the question" 'Really delete 1 files\?' || return
    answer Confirm y || return
    still_open "$dups" "the question was answered" || return
    press "$dups" alt+c || return
    expect_box Zorvane "the close summary" '^1 files deleted  for a savings of 307200 bytes$' || return
    answer Zorvane Return || return
    still_open "$launcher" "the close summary was answered" || return
    [ "$(on_disk "$c/photos") / $(on_disk "$c/backup") / $(on_disk "$c/other")" = "beach.jpg /  / near.jpg" ] ||
        fail "on disk afterwards: $(on_disk "$c/photos") / $(on_disk "$c/backup") / $(on_disk "$c/other")"
}

# Contents, then Select > Keep the newest by keys: the older copies are chosen, the
# question names the rule, and only the newest copy stays.
case_finder_select_rule()
{
    local c=$case_dir/c dups='Find and delete duplicate files'
    mkdir -p "$c/photos" "$c/backup" "$c/other"
    head -c 307200 /dev/urandom >"$c/photos/beach.jpg"
    cp "$c/photos/beach.jpg" "$c/backup/beach (1).jpg"
    cp "$c/photos/beach.jpg" "$c/other/beach - Copy.jpg"
    touch -d '2001-05-05 08:00:00' "$c/photos/beach.jpg"
    touch -d '2010-01-01 12:00:00' "$c/backup/beach (1).jpg"
    touch -d '1996-03-15 10:42:06' "$c/other/beach - Copy.jpg"
    start_app "C=$c"
    open_tool alt+d "$dups" || return
    press "$dups" alt+n || return
    # The menu takes the keys once it is open, without the window being focused again.
    press "$dups" alt+t || return
    xdotool key n
    settle
    press "$dups" alt+d || return
    expect_box Confirm "the question" 'Really delete 2 files\?' || return
    expect_box Confirm "the rule's note" 'Chosen by the rule: keep the newest in each group' || return
    answer Confirm y || return
    still_open "$dups" "the question was answered" || return
    [ "$(on_disk "$c/photos") / $(on_disk "$c/backup") / $(on_disk "$c/other")" = " / beach (1).jpg / " ] ||
        fail "on disk afterwards: $(on_disk "$c/photos") / $(on_disk "$c/backup") / $(on_disk "$c/other")"
}

# hogs_of_two DIR: file hogs scanned on a drive of DIR, which holds d/first (500 KB) and
# d/second (300 KB).
hogs_of_two()
{
    mkdir -p "$1/d"
    truncate -s 500K "$1/d/first"
    truncate -s 300K "$1/d/second"
    start_app "C=$1"
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s
}

# File hogs with "Confirm deletions?" unticked: the Delete key in the list still asks, and
# No keeps the file; the Delete button then deletes it without a question.
case_finder_delete_key()
{
    local c=$case_dir/c
    hogs_of_two "$c" || return
    # Alt+O unticks the box, which takes the focus; the next scan gives it to the list.
    press "$hogs" alt+o || return
    press "$hogs" alt+s || return
    press "$hogs" End Home Delete || return
    expect_box Confirm "the Delete key's question" 'Really delete 1 files\?$' || return
    answer Confirm n || return
    still_open "$hogs" "No to the Delete key's question" || return
    [ "$(on_disk "$c/d")" = "first second" ] ||
        fail "No to the Delete key's question left on disk: $(on_disk "$c/d") (expected: first second)" || return
    press "$hogs" alt+d || return
    settle
    [ -z "$(find_window 'Confirm|Error')" ] || fail "the Delete button asked with the box unticked" || return
    [ "$(on_disk "$c/d")" = "second" ] ||
        fail "the Delete button left on disk: $(on_disk "$c/d") (expected: second)"
}

# File hogs: Alt+I presses Clipboard at its first press, and the clipboard holds the list.
case_finder_clipboard_key()
{
    local text
    hogs_of_two "$case_dir/c" || return
    clip_mark
    press "$hogs" alt+i || return
    text=$(clip_wait) || fail "Alt+I put nothing on the clipboard" || return
    [ "$(wc -l <<<"$text")" -eq 2 ] || fail "the clipboard holds other than the two lines: $(tr '\n' '|' <<<"$text")" || return
    expect_text "the first line" "$(sed -n 1p <<<"$text")" '^  500 K.*c:\\d\\first$' || return
    expect_text "the second line" "$(sed -n 2p <<<"$text")" '^  300 K.*c:\\d\\second$'
}

# Files modified: Escape closes the calendar and keeps the date as it was; Escape then
# closes the window, and the launcher comes back.
case_calendar_escape()
{
    local modified='Files Modified' before after id
    start_app "C=$case_dir"
    open_tool alt+m "$modified" || return
    # Alt+T goes to the starting date; its text is copied before the calendar opens.
    clip_mark
    press "$modified" alt+t ctrl+a ctrl+c || return
    before=$(clip_wait) || fail "the starting date could not be copied" || return
    press "$modified" F4 || return
    id=$(wait_window 'Select a Date') || fail "F4 did not open the calendar" || return
    # A day further on the grid, then Escape.
    press 'Select a Date' Right Escape || return
    wait_gone "$id" || fail "the calendar stayed open after Escape" || return
    still_open "$modified" "Escape on the calendar" || return
    clip_mark
    press "$modified" ctrl+a ctrl+c || return
    after=$(clip_wait) || fail "the starting date could not be copied after the calendar" || return
    [ "$after" = "$before" ] || fail "Escape on the calendar changed the date from $before to $after" || return
    press "$modified" Escape || return
    settle
    [ -z "$(find_window "$modified")" ] || fail "Escape did not close \"$modified\"" || return
    still_open "$launcher" "Escape closed \"$modified\""
}

# File hogs: a click on the Name column's header sorts the list by path A-Z, a second
# Z-A, a third puts it back biggest first; the clipboard takes the order shown.
case_finder_header_sort()
{
    local c=$case_dir/c text order expected
    mkdir -p "$c/d"
    truncate -s 400K "$c/d/alpha"
    truncate -s 500K "$c/d/mid"
    truncate -s 300K "$c/d/zeta"
    start_app "C=$c"
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    for expected in "alpha mid zeta" "zeta mid alpha" "mid alpha zeta"; do
        click_header "$hogs" -60 || return
        text=$(list_text "$hogs" alt+i) || fail "the list could not be copied" || return
        order=$(awk -F'\\' '{ print $NF }' <<<"$text" | paste -sd ' ') # the names, after the last backslash
        [ "$order" = "$expected" ] ||
            fail "after a click on the Name header the list reads: $order (expected: $expected)" || return
    done
}

# File hogs with "Show paths as this system writes them" and "Show sizes in KB, MB, GB"
# ticked in the Settings dialog: the clipboard holds the files' real paths, with their
# letter case and folders (a file on the search path without its marker), and their
# sizes in KB with one decimal. The settings are taken back afterwards.
case_finder_display_settings()
{
    display_settings_run
    local rc=$?
    rm -f "$work/home/.config/Zorvane/Zorvane.conf"
    return $rc
}

display_settings_run()
{
    local c=$case_dir/c text conf=$work/home/.config/Zorvane/Zorvane.conf
    mkdir -p "$c/Share/LC_MESSAGES" "$c/bin"
    truncate -s 309760 "$c/Share/LC_MESSAGES/Report.DOC"
    truncate -s 250000 "$c/bin/Tool"
    PATH="$c/bin:$PATH" start_app "C=$c"
    # Without the settings: the walk's texts.
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    text=$(list_text "$hogs" alt+i) || fail "the list could not be copied" || return
    expect_text "the list without the settings" "$text" '^  302 K.*c:\\share\\lc_messages\\report\.doc$' || return
    expect_text "the list without the settings" "$text" '^  244 K.*c:\\bin\\tool\*\(SEARCHPATH\)\*$' || return
    press "$hogs" alt+c || return
    wait_window "$launcher" >/dev/null || fail "the launcher did not come back" || return
    press "$launcher" alt+s || return
    wait_window Settings >/dev/null || fail "the Settings dialog did not open" || return
    press Settings alt+p || return
    press Settings alt+k || return
    press Settings Return || return
    settle
    [ -z "$(find_window Settings)" ] || fail "the Settings dialog stayed open after Enter" || return
    grep -qx 'showHostPaths=true' "$conf" 2>/dev/null && grep -qx 'showSizeUnits=true' "$conf" ||
        fail "the settings file does not hold both display settings: $(tr '\n' '|' <"$conf" 2>&1)" || return
    open_tool alt+h "$hogs" || return
    press "$hogs" alt+s || return
    text=$(list_text "$hogs" alt+i) || fail "the list could not be copied" || return
    [ "$(wc -l <<<"$text")" -eq 2 ] || fail "the list holds other than the two files: $(tr '\n' '|' <<<"$text")" ||
        return
    expect_text "the first line" "$(sed -n 1p <<<"$text")" "^ 302\.5 KB.*$c/Share/LC_MESSAGES/Report\.DOC\$" ||
        return
    expect_text "the second line" "$(sed -n 2p <<<"$text")" "^ 244\.1 KB.*$c/bin/Tool\$"
}

# Directory hogs' tree: the biggest folder two levels down, found and deleted by keys
# alone; the copied tree then shows the totals without it.
case_dirhog_tree_biggest()
{
    local c=$case_dir/c
    mkdir -p "$c/small" "$c/big/biggest/inner" "$c/big/second"
    head -c 4096 /dev/zero >"$c/small/file"
    head -c 300000 /dev/zero >"$c/big/biggest/inner/data"
    head -c 100000 /dev/zero >"$c/big/biggest/more"
    head -c 200000 /dev/zero >"$c/big/second/data"
    start_app "C=$c"
    open_tool alt+i "$dirhogs" || return
    # The tree opens on the drive's row with its folders shown, the biggest first;
    # Down takes the biggest, Right opens it and Right again goes to its biggest.
    press "$dirhogs" alt+t || return
    sleep 0.5
    press "$dirhogs" Down Right Right Delete || return
    expect_box Confirm "the first question" 'Really delete the directory c:\\big\\biggest \?' || return
    answer Confirm y || return
    expect_box Warning "the second question" '^Directory is not empty \.\.\.' || return
    answer Warning y || return
    expect_box Zorvane "the summary" "Deleted 2 files for a savings of 400000 bytes\.$" || return
    answer Zorvane Return || return
    still_open "$dirhogs" "the summary was answered" || return
    [ ! -e "$c/big/biggest" ] || fail "c/big/biggest is still on disk" || return
    [ -e "$c/big/second/data" ] || fail "c/big/second went too" || return
    local text
    text=$(list_text "$dirhogs") || fail "the tree could not be copied" || return
    ! grep -q biggest <<<"$text" || fail "the tree still shows biggest: $(tr '\n' '|' <<<"$text")" || return
    expect_text "the drive's line" "$(sed -n 1p <<<"$text")" '^199\.3 KB.*C:\\$' || return
    expect_text "big's line" "$(grep 'big$' <<<"$text")" '^195\.3 KB	.*	  big$'
}

# Close on the launcher ends the program with exit code 0.
case_launcher_close()
{
    start_app "C=$case_dir"
    press "$launcher" alt+c || return
    wait_exit || fail "the program runs on after Close" || return
    [ "$app_rc" -eq 0 ] || fail "the program ended with exit code $app_rc after Close"
}

cases=(
    dirhog_delete_tree
    finder_failed_deletion
    dirhog_second_no
    same_directory_drives
    dirhog_replaced_readonly
    dirhog_readonly_other_name
    dirhog_yes_to_all
    finder_space_keeps_selection
    drives_label_mnemonic
    launcher_close
    finder_trash_setting
    finder_contents
    finder_select_rule
    finder_delete_key
    finder_clipboard_key
    calendar_escape
    finder_header_sort
    finder_display_settings
    dirhog_tree_biggest
)
[ $# -eq 0 ] || cases=("$@")

start_x || exit 1
failed=()
started=$SECONDS
for name in "${cases[@]}"; do
    if ! declare -F "case_$name" >/dev/null; then
        echo "e2e: no case $name; the cases are: ${cases[*]}" >&2
        exit 2
    fi
    current_case=$name
    rm -f "$shots/$name.png" "$shots/$name".*.png
    mkdir -p "$work/$name"
    case_started=$SECONDS
    case_dir=$work/$name
    if "case_$name"; then
        echo "PASS $name ($((SECONDS - case_started)) s)"
    else
        failed+=("$name")
        [ ! -s "$work/app.log" ] || sed 's/^/    program: /' "$work/app.log" | tail -n 5
    fi
    stop_app
    : >"$work/app.log"
done
echo "e2e: ${#failed[@]} of ${#cases[@]} cases failed in $((SECONDS - started)) s${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
