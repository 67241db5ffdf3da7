# shellcheck shell=bash disable=SC2154 # work, program and shots come from e2e.sh
# Helpers of the end-to-end suite (sourced by e2e.sh): a private X server, the program
# started on it, windows found by title, keys typed into them, and the clipboard read
# back. Keys go through the XTEST extension to the window that has the input focus, as
# a user's keyboard would; there is no window manager, so each helper that types first
# gives the focus to the window it means.
#
# Expects: $work (an empty scratch folder), $program (the zorvane executable),
# $shots (where failure screenshots go). Sets: $DISPLAY, $xvfb_pid, $app_pid, $app_rc.

step_timeout=${ZV_E2E_TIMEOUT:-5} # seconds any one window, box or text may take to appear
button_delay=0.25                 # a button clicks 100 ms after its mnemonic, then works
xvfb_pid=
app_pid=
app_rc=
current_case=

# deadline SECONDS: prints the moment, in milliseconds, that many (maybe fractional)
# seconds from now; before DEADLINE tells whether it has not come yet.
deadline()
{
    local now=${EPOCHREALTIME/./}
    echo $((now / 1000 + $(awk -v s="$1" 'BEGIN { printf "%d", s * 1000 }')))
}

before()
{
    local now=${EPOCHREALTIME/./}
    [ $((now / 1000)) -lt "$1" ]
}

# Starts Xvfb on the first free display number, which it writes to a file once it
# accepts connections.
start_x()
{
    local number_file=$work/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local tries=0
    until [ -s "$number_file" ]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $((tries += 1)) -gt 100 ]; then
            echo "e2e: the X server did not start:" >&2
            cat "$work/xvfb.log" >&2
            return 1
        fi
        sleep 0.05
    done
    DISPLAY=":$(cat "$number_file")"
    export DISPLAY
}

stop_x()
{
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=
    fi
}

# start_app DRIVES: runs the program with that drive table, its output in app.log. Its
# home is the scratch folder's, and so are its settings and its home trash
# ($HOME/.local/share/Trash: XDG_DATA_HOME is left unset).
start_app()
{
    app_rc=
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    env -u WAYLAND_DISPLAY -u XDG_DATA_HOME QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 HOME="$work/home" \
        XDG_RUNTIME_DIR="$work/runtime" ZORVANE_DRIVES="$1" "$program" >>"$work/app.log" 2>&1 &
    app_pid=$!
}

app_running()
{
    [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null
}

# wait_exit [SECONDS]: waits for the program to end and sets app_rc; fails if it runs on.
wait_exit()
{
    local until
    until=$(deadline "${1:-$step_timeout}")
    while app_running; do
        before "$until" || return 1
        sleep 0.05
    done
    if [ -n "$app_pid" ]; then
        wait "$app_pid" 2>/dev/null
        app_rc=$?
        app_pid=
    fi
    return 0
}

stop_app()
{
    if app_running; then
        kill "$app_pid" 2>/dev/null
        wait_exit 2 || kill -9 "$app_pid" 2>/dev/null
    fi
    [ -z "$app_pid" ] || wait "$app_pid" 2>/dev/null
    app_pid=
}

# What the program is doing, for failure messages: in the suite's own shell, since only
# that one can collect the program's exit code.
app_state()
{
    if app_running; then
        echo "the program runs; windows shown: $(shown_titles)"
    else
        wait_exit 0
        echo "the program has ended with exit code $app_rc"
    fi
}

shown_titles()
{
    local ids id titles=
    ids=$(xdotool search --onlyvisible --name '.' 2>/dev/null)
    for id in $ids; do
        titles+="\"$(xdotool getwindowname "$id" 2>/dev/null)\" "
    done
    titles=${titles% }
    echo "${titles:-none}"
}

# find_window TITLE_REGEX: prints the id of a shown window whose whole title matches.
find_window()
{
    xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n 1
}

# wait_window TITLE_REGEX [SECONDS]: prints the window's id once it is shown; fails when
# the time is up or the program has ended.
wait_window()
{
    local until id
    until=$(deadline "${2:-$step_timeout}")
    while :; do
        id=$(find_window "$1")
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        app_running && before "$until" || return 1
        sleep 0.05
    done
}

# wait_gone ID [SECONDS]: waits until that window is no longer shown.
wait_gone()
{
    local until
    until=$(deadline "${2:-$step_timeout}")
    while xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1"; do
        before "$until" || return 1
        sleep 0.05
    done
}

# press TITLE_REGEX KEY...: types the keys into that window; after a mnemonic (an Alt
# key) it gives the button time to click and do its work.
press()
{
    local title=$1 id
    shift
    id=$(wait_window "$title") || fail "no window \"$title\" to type $* into" || return
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --delay 40 "$@"
    case " $* " in
    *" alt+"*) sleep "$button_delay" ;;
    esac
}

# answer CAPTION KEY: answers the message box of that caption and waits until it closes.
answer()
{
    local id
    id=$(wait_window "$1") || fail "no \"$1\" box to answer with $2" || return
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key "$2"
    wait_gone "$id" || fail "the \"$1\" box stayed open after $2"
}

# Puts a marker text on the clipboard. xclip stays to serve it until another program
# takes the clipboard over, or the X server ends; it keeps none of the caller's output
# open, which a $(...) around the caller would wait for.
clip_mark()
{
    printf 'e2e-marker' | xclip -selection clipboard -i >/dev/null 2>&1
}

clip_text()
{
    xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# clip_wait [SECONDS]: prints the clipboard once something other than the marker is on
# it; fails when nothing came.
clip_wait()
{
    local until text
    until=$(deadline "${1:-$step_timeout}")
    while :; do
        text=$(clip_text)
        if [ -n "$text" ] && [ "$text" != e2e-marker ]; then
            printf '%s\n' "$text"
            return 0
        fi
        before "$until" || return 1
        sleep 0.05
    done
}

# box_text CAPTION: prints what the box of that caption says (its caption on the first
# line, then its texts), copied with Ctrl+C; fails when there is no such box.
box_text()
{
    local id
    id=$(wait_window "$1") || return
    clip_mark
    xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key ctrl+c
    clip_wait
}

# expect_box CAPTION WHAT REGEX: the box with this caption is up and its text matches.
expect_box()
{
    local text
    text=$(box_text "$1") || fail "no $1 box to read" || return
    expect_text "$2" "$text" "$3"
}

# list_text WINDOW_TITLE [KEYS]: prints the window's result list, copied with its
# Clipboard button (Alt+L unless KEYS say otherwise); fails when nothing came. Where
# another control shares the button's mnemonic, the first press may only move the
# focus, so the keys are typed a second time if need be.
list_text()
{
    local id keys=${2:-alt+l} wait
    id=$(wait_window "$1") || return
    clip_mark
    for wait in 0.6 2; do
        xdotool windowfocus --sync "$id" 2>/dev/null
        # shellcheck disable=SC2086 # the keys are words
        xdotool key --delay 40 $keys
        clip_wait "$wait" && return
    done
    return 1
}

# fail MESSAGE: reports the failure of the current case with what the program is doing
# and a screenshot; returns 1. Called in the suite's own shell, not in $(...).
fail()
{
    local shot=$shots/$current_case.png
    mkdir -p "$shots"
    import -window root "$shot" 2>/dev/null || shot="none could be taken"
    app_state >"$work/state"
    echo "FAIL $current_case: $1; $(cat "$work/state") (screenshot: $shot)" >&2
    return 1
}
