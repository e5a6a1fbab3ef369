#!/bin/bash
# The device's options and errors as a user meets them: runs the real
# program and checks exit codes, messages and the files it leaves.
# Usage: host_cli_test.sh PATH-TO-DSSPIN
set -u
program=$1
work=$(mktemp -d)
logs=$(mktemp -d)
trap 'rm -rf "$work" "$logs"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CODE MESSAGE ARGS...: runs the program, checks exit code and stderr.
expect() {
    local code=$1 message=$2
    shift 2
    timeout -s KILL 20 "$program" "$@" >"$logs/out" 2>"$logs/err"
    local got=$?
    [ "$got" = "$code" ] || fail "$* exited $got, not $code: $(cat "$logs/err")"
    [ -z "$message" ] || grep -q -- "$message" "$logs/err" "$logs/out" || fail "$*: no '$message' in: $(cat "$logs/err")"
}

# Bad options and values: exit 2, saying what is wrong.
expect 2 "unknown option '--bogus'" --headless --bogus
expect 2 "unknown option 'stray'" --headless stray
expect 2 "needs a value" --headless --frames
expect 2 "'0' is not a whole number" --headless --frames 0
expect 2 "'ten' is not a whole number" --headless --frames ten
expect 2 "from 1 to 16" --scale 0
expect 2 "Try 'dsspin --help'" --nope

# No display and no --headless: one clear hint.
(unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; expect 2 "Run with --headless" --frames 1; exit $failures)
failures=$?

# An X display number no server answers on, far above those Xvfb -displayfd
# hands out.
free_display() {
    local n=990
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo "$n"
}

# A display that is named but cannot be opened is reported as such, in
# the program's words alone (no complaint of a library trying Wayland).
display=$(free_display)
(unset WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR; export DISPLAY=:$display
 expect 2 "cannot open display ':$display'" --frames 1
 grep -qv "^dsspin: \|^Run with --headless" "$logs/err" && fail "other messages: $(cat "$logs/err")"
 exit $failures)
failures=$?

# --help and --version print their text or fail: a full disk is no success.
for option in --help --version; do
    "$program" "$option" >/dev/full 2>"$logs/err"
    code=$?
    [ "$code" = 1 ] || fail "$option >/dev/full exited $code"
    grep -q "cannot write to standard output: No space left on device" "$logs/err" ||
        fail "$option >/dev/full: $(cat "$logs/err")"
done

# Outputs that cannot be written are refused before the demo starts.
touch "$work/plain-file"
expect 2 "cannot write $work/missing/v.bin" --headless --unpaced --frames 1 --save-vram "$work/missing/v.bin"
mkdir "$logs/folder.png"
expect 2 "it is a folder" --headless --unpaced --frames 1 --screenshot "$logs/folder.png"
expect 2 "cannot create folder" --headless --unpaced --frames 1 --record "$work/plain-file/frames"
[ -z "$(ls "$work" | grep -v plain-file)" ] || fail "refused runs left files: $(ls "$work")"

expect 0 "Usage: dsspin" --help
expect 0 "dsspin 1.0.0" --version

# A short run writes every power-off file and one PNG per frame.
expect 0 "" --headless --unpaced --frames 3 --save-vram "$work/v.bin" \
    --screenshot "$work/s.png" --record "$work/frames"
[ "$(stat -c %s "$work/v.bin" 2>/dev/null)" = 524288 ] || fail "VRAM dump is not 4 x 131072 bytes"
# PNG signature, then IHDR: width 256, height 384, bit depth 8, colour type 2 (RGB).
header=$(od -An -tx1 -N26 "$work/s.png" | tr -d ' \n')
[ "$header" = 89504e470d0a1a0a0000000d4948445200000100000001800802 ] ||
    fail "screenshot is not a 256 x 384 8-bit RGB PNG: $header"
[ "$(ls "$work/frames")" = "$(printf 'frame-000001.png\nframe-000002.png\nframe-000003.png')" ] ||
    fail "recorded frames: $(ls "$work/frames")"

# A longer recording, faster than frames are encoded: every frame is there,
# and the last is the frame shown at power-off.
expect 0 "" --headless --unpaced --frames 300 --screenshot "$work/last.png" --record "$work/many"
[ "$(ls "$work/many" | wc -l)" = 300 ] || fail "recorded $(ls "$work/many" | wc -l) of 300 frames"
cmp -s "$work/many/frame-000300.png" "$work/last.png" || fail "frame 300 is not the power-off screenshot"

# SIGINT and SIGTERM power off cleanly, writing the power-off files.
for signal in INT TERM; do
    rm -f "$work/v.bin"
    timeout -s KILL 20 "$program" --headless --save-vram "$work/v.bin" 2>"$logs/err" &
    pid=$!
    sleep 0.5
    kill -"$signal" "$pid"
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "SIG$signal: exit $code: $(cat "$logs/err")"
    [ "$(stat -c %s "$work/v.bin" 2>/dev/null)" = 524288 ] || fail "SIG$signal: no VRAM dump"
done

# A write that fails at power-off: an error, a non-zero exit and no file.
mkdir "$work/gone"
timeout -s KILL 20 "$program" --headless --save-vram "$work/gone/v.bin" 2>"$logs/err" &
pid=$!
sleep 0.5
rm -rf "$work/gone"
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" != 0 ] || fail "failed power-off write exited 0"
grep -q "cannot write $work/gone/v.bin" "$logs/err" || fail "no message for the failed write: $(cat "$logs/err")"
[ ! -e "$work/gone" ] || fail "the failed write left something behind"

# The X server going away mid-run is no power-off: the device says so, exits
# non-zero and writes no power-off file (frames recorded so far stay).
if command -v Xvfb >/dev/null; then
    # Xvfb picks a free display itself, safe beside other servers starting,
    # and names it with a line; -noreset, since a connection closed while
    # the device starts would reset the server under it.
    Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -nolisten tcp 3>"$logs/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do [ "$(wc -l <"$logs/display")" -ge 1 ] && break; sleep 0.05; done
    display=$(head -n1 "$logs/display")
    rm -rf "$work/frames" "$work/v.bin"
    (unset WAYLAND_DISPLAY SDL_VIDEODRIVER
     DISPLAY=:$display exec timeout -s KILL 30 "$program" --unpaced --record "$work/frames" \
         --save-vram "$work/v.bin") 2>"$logs/err" &
    pid=$!
    for _ in $(seq 400); do [ "$(ls "$work/frames" 2>/dev/null | wc -l)" -ge 3 ] && break; sleep 0.05; done
    kill "$server"
    wait "$server"
    wait "$pid"
    code=$?
    [ "$code" = 1 ] || fail "display lost: exit $code, not 1: $(cat "$logs/err")"
    grep -q "lost the display" "$logs/err" || fail "display lost: no message: $(cat "$logs/err")"
    [ ! -e "$work/v.bin" ] || fail "display lost: the power-off VRAM dump was written"
    [ "$(ls "$work/frames" | wc -l)" -ge 3 ] || fail "display lost: the recorded frames are gone"
else
    echo "SKIP: no Xvfb to lose a display from"
fi

[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
