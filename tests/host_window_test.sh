#!/bin/bash
# The window's keys, as a user presses them: the real program in a window
# on a private Xvfb with a window manager (openbox), keys sent by xdotool,
# the screen read back with ImageMagick's import. The frame on show is told
# by the title ("paused at frame K") and checked against the headless
# device's --screenshot of frame K.
# Usage: host_window_test.sh PATH-TO-DSSPIN
set -u
program=$1
for tool in Xvfb openbox xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps)"; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# until SECONDS COMMAND...: retries COMMAND every 0.05 s for that long.
until_true() {
    local tries=$(($1 * 20))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
    return 1
}

# 1280 x 1024: scale 2 fits (512 x 768), scale 3 does not.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
disown
until_true 5 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
disown
until_true 5 xdotool get_desktop >/dev/null 2>&1 || { echo "FAIL: openbox did not start"; exit 1; }

title() { xdotool getwindowname "$window" 2>/dev/null; }
title_is() { [ "$(title)" = "$1" ]; }
title_has() { title | grep -q -- "$1"; }
paused_frame() { title | sed -n 's/^dsspin - paused at frame \([0-9]*\)$/\1/p'; }
running() { kill -0 "$dsspin" 2>/dev/null; }

# start ARGS...: the program in its window, started from $work/start.
start() {
    mkdir -p "$work/start"
    (cd "$work/start" && exec "$program" "$@" 2>"$work/err") &
    dsspin=$!
    pids+=("$dsspin")
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^dsspin' 2>/dev/null | head -n1)
    [ -n "$window" ] || { echo "FAIL: no window: $(cat "$work/err")"; exit 1; }
    xdotool windowactivate --sync "$window" 2>/dev/null
    # Frames are flowing once the title shows the rate.
    until_true 5 title_has fps || fail "no frame rate in the title: $(title)"
}

# press KEY...: one key after another, to the window in focus.
press() { xdotool key --delay 50 "$@"; }

# pause: presses P, prints the frame the title says is held.
pause() {
    press p
    until_true 3 title_has paused || fail "P: the title says '$(title)', not paused"
    paused_frame
}

# finish: waits up to 5 s for the program to end; sets $status.
finish() {
    if until_true 5 eval '! running'; then
        wait "$dsspin"
        status=$?
    else
        status="still running"
    fi
}

# The demo's frame K, headless, as a screenshot.
headless_frame() { "$program" --headless --unpaced --frames "$1" --screenshot "$2"; }

# same_pictures A B: every pixel equal.
same_pictures() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# ---- Pause, one frame more, screenshot, fullscreen, resize, resume ----
# 200 frames take 3.3 s: a pause that does not hold would reach them.
start --scale 3 --frames 200
grep -q "^dsspin: --scale 3 does not fit the screen (1280 x 1024 usable): using scale 2$" "$work/err" ||
    fail "--scale 3 on a 1280 x 1024 screen: $(cat "$work/err")"
held=$(pause)
[ -n "$held" ] || fail "no frame in the paused title: $(title)"
sleep 4
running || fail "paused, the program still reached --frames 200"
title_is "dsspin - paused at frame $held" || fail "paused at $held, then the title says '$(title)'"

for step in 1 2 3; do
    press n
    until_true 2 title_is "dsspin - paused at frame $((held + step))" ||
        fail "N #$step after frame $held: '$(title)'"
done
sleep 0.5
title_is "dsspin - paused at frame $((held + 3))" || fail "N showed more than one frame each: '$(title)'"
# Ten presses faster than frames are shown (12 ms apart, a frame is 16.7;
# much closer, the window may take them for a held key's repeats): ten
# frames, not fewer.
xdotool key --delay 12 n n n n n n n n n n
until_true 3 title_is "dsspin - paused at frame $((held + 13))" ||
    fail "ten N in a burst after frame $((held + 3)): '$(title)'"
sleep 0.5
title_is "dsspin - paused at frame $((held + 13))" || fail "ten N in a burst went past ten frames: '$(title)'"
shown=$((held + 13))

# F12 saves a new file or none: with every name it could take in the next
# ten seconds already there (empty), it says why and replaces none.
taken=()
now=$(date +%s)
for second in $(seq 0 9); do
    printf -v stamp '%(%Y%m%d-%H%M%S)T' $((now + second))
    taken+=("$work/start/dsspin-$stamp-"{000..999}.png)
done
touch "${taken[@]}"
press F12
until_true 3 grep -q "cannot write \|saved " "$work/err" || fail "F12 among taken names: no message: $(cat "$work/err")"
grep -q "^dsspin: cannot write $work/start/dsspin-.*\.png: File exists$" "$work/err" ||
    fail "F12 among taken names: $(cat "$work/err")"
[ -z "$(find "$work/start" -name 'dsspin-*.png' -size +0)" ] || fail "F12 replaced a file: $(find "$work/start" -name 'dsspin-*.png' -size +0)"
rm -f "$work/start"/dsspin-*.png

before=$(date +%Y%m%d-%H%M%S)
press F12
until_true 3 grep -q "saved " "$work/err" || fail "F12: nothing saved: $(cat "$work/err")"
after=$(date +%Y%m%d-%H%M%S)
shot=$(sed -n 's/^dsspin: saved \(.*\)$/\1/p' "$work/err")
case "$shot" in
"$work"/start/dsspin-*.png) ;;
*) fail "F12 saved '$shot', not a full path into the folder the program started in" ;;
esac
# Named by the time of the press: dsspin-DATE-TIME-MS.png.
if [[ ${shot##*/} =~ ^dsspin-([0-9]{8}-[0-9]{6})-[0-9]{3}\.png$ ]]; then
    stamp=${BASH_REMATCH[1]}
    [[ $stamp < $before || $stamp > $after ]] && fail "F12 at $before to $after named its file ${shot##*/}"
else
    fail "F12 named its file '${shot##*/}', not dsspin-DATE-TIME-MS.png"
fi
headless_frame "$shown" "$work/frame.png"
same_pictures "$shot" "$work/frame.png" || fail "F12's screenshot is not frame $shown"

# The start folder moved and its old path made a link elsewhere: F12 still
# saves into the folder the program started in, and says where that is now.
mv "$work/start" "$work/moved"
mkdir "$work/elsewhere"
ln -s "$work/elsewhere" "$work/start"
press F12
until_true 3 test "$(grep -c "saved " "$work/err")" = 2 || fail "F12 after the move: nothing saved: $(cat "$work/err")"
moved_shot=$(sed -n 's/^dsspin: saved \(.*\)$/\1/p' "$work/err" | tail -n1)
case "$moved_shot" in
"$work"/moved/dsspin-*.png) ;;
*) fail "F12 after the move saved '$moved_shot', not into the folder the program started in" ;;
esac
[ -z "$(ls -A "$work/elsewhere")" ] || fail "F12 followed the start folder's old path: $(ls "$work/elsewhere")"
rm "$work/start"
mv "$work/moved" "$work/start"

# screen_shows WIDTH HEIGHT SCALE CAPTURE: the frame, SCALE times, centred on black.
screen_shows() {
    convert -size "$1x$2" xc:black \( "$work/frame.png" -filter point -resize "$(($3 * 100))%" \) \
        -gravity center -composite "$work/expected.png"
    same_pictures "$4" "$work/expected.png"
}

press F11
captured() { import -window "$1" "$work/screen.png" 2>/dev/null && screen_shows "$2" "$3" "$4" "$work/screen.png"; }
until_true 3 captured root 1280 1024 2 ||
    fail "F11: the screen is not frame $shown at scale 2, centred"
press F11
# Each the largest whole scale that fits; too small even for scale 1, the
# frame is cropped, centred.
for size in "200 300 1" "1000 800 2" "600 900 2" "400 900 1" "600 500 1"; do
    set -- $size
    xdotool windowsize "$window" "$1" "$2"
    until_true 3 captured "$window" "$1" "$2" "$3" ||
        fail "a $1 x $2 window does not show frame $shown at scale $3, centred"
done

press p
finish
[ "$status" = 0 ] || fail "resumed, the program did not run on to --frames 200: $(cat "$work/err")"

# ---- Each way of switching off while paused powers off ----
for way in Escape alt+F4 SIGTERM; do
    start --frames 100000 --screenshot "$work/off.png"
    held=$(pause)
    case $way in
    SIG*) kill -s "${way#SIG}" "$dsspin" ;;
    *) press "$way" ;;
    esac
    finish
    [ "$status" = 0 ] || fail "$way while paused: status $status: $(cat "$work/err")"
    # The default scale, 2, fits 1280 x 1024 exactly: nothing to say.
    grep -q "does not fit" "$work/err" && fail "$way: scale 2 fits, yet: $(cat "$work/err")"
    headless_frame "$held" "$work/frame.png"
    same_pictures "$work/off.png" "$work/frame.png" || fail "$way while paused: the screenshot is not frame $held"
    rm -f "$work/off.png"
done

exit $((failures > 0))
