#!/usr/bin/env bash
# ./run-demo as a user starts it, from a folder of their own: it builds the
# program alone in build-demo/ (no tests, no benchmarks, no DS image, no
# page), leaves ./run-tests' build/ as it was, and runs the program from
# the caller's folder with the options given after it.
#
#   run_demo_test.sh BUILD/dsspin WORK
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
program=$1 work=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm -rf "$work" && mkdir -p "$work/caller"
build_cache=$(dirname "$program")/CMakeCache.txt
before=$(stat -c %Y "$build_cache")

(cd "$work/caller" && "$source_dir/run-demo" --headless --unpaced --frames 3 --screenshot shot.png) \
  >"$work/run-demo.log" 2>&1 || { cat "$work/run-demo.log" >&2; fail "./run-demo did not run"; }
[ -f "$work/caller/shot.png" ] ||
  fail "./run-demo wrote no shot.png into the folder it was started from"
"$program" --headless --unpaced --frames 3 --screenshot "$work/host.png"
cmp -s "$work/caller/shot.png" "$work/host.png" ||
  fail "./run-demo's program after 3 frames shows other screens than $program"

demo=$source_dir/build-demo
[ -x "$demo/dsspin" ] || fail "./run-demo did not build build-demo/dsspin"
grep -qx 'BUILD_TESTING:BOOL=OFF' "$demo/CMakeCache.txt" || fail "build-demo/ is configured with the tests"
made=$(find "$demo" -type f \( -name '*.nds' -o -name '*.wasm' \) | head -3)
[ ! -d "$demo/tests" ] || made+=$(find "$demo/tests" -type f -perm -u+x | head -3)
[ ! -d "$demo/bench" ] || made+=$(find "$demo/bench" -type f -perm -u+x | head -3)
[ -z "$made" ] || fail "./run-demo built more than the program: $made"
[ "$(stat -c %Y "$build_cache")" = "$before" ] || fail "./run-demo changed the configuration of build/"
echo "PASS"
