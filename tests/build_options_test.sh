#!/usr/bin/env bash
# The cross builds' switches, DSSPIN_BUILD_ROM and DSSPIN_BUILD_WEB, take
# AUTO, ON or OFF in any case; any other value stops the configure with a
# message that names the switch and the value. The drawing library built
# alone is optimised unless another build type is asked for. ON without
# the cross compiler stops the configure; AUTO goes on without it. Each row
# configures the source tree afresh in WORK.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$1
failures=0

# row SWITCH VALUE accepted|refused
row() {
  local switch=$1 value=$2 expected=$3 dir=$work/$1-${2:-empty}
  local other=DSSPIN_BUILD_WEB
  [ "$switch" = DSSPIN_BUILD_WEB ] && other=DSSPIN_BUILD_ROM
  rm -rf "$dir"
  local outcome=accepted
  "${CMAKE:-cmake}" -S "$source_dir" -B "$dir" -D"$switch=$value" -D"$other=OFF" -DBUILD_TESTING=OFF \
    -DDSSPIN_BENCH=OFF >"$dir.log" 2>&1 || outcome=refused
  if [ "$outcome" != "$expected" ]; then
    echo "FAIL: $switch=\"$value\" is $outcome, expected $expected" >&2
    cat "$dir.log" >&2
    failures=$((failures + 1))
  elif [ "$outcome" = refused ] &&
    ! grep -qF "$switch is \"$value\": it takes AUTO, ON or OFF" "$dir.log"; then
    echo "FAIL: $switch=\"$value\" is refused without saying why" >&2
    cat "$dir.log" >&2
    failures=$((failures + 1))
  fi
}

mkdir -p "$work"
for switch in DSSPIN_BUILD_ROM DSSPIN_BUILD_WEB; do
  row $switch maybe refused
  row $switch yes refused
  row $switch 1 refused
  row $switch "" refused
  row $switch off accepted
  row $switch Off accepted
done
# AUTO in any case is accepted whether or not the compiler is installed.
row DSSPIN_BUILD_ROM auto accepted
row DSSPIN_BUILD_WEB AUTO accepted

# missing_row SWITCH VALUE COMPILER accepted|refused: configured where no
# program can be found on the usual paths (the host's compilers and make
# given by their full names), so COMPILER is missing: ON must stop the
# configure saying so, AUTO (also as the default, VALUE "default": not
# given) go on without the cross build and say why.
missing_row() {
  local switch=$1 value=$2 compiler=$3 expected=$4 dir=$work/missing-$1-$2
  local other=DSSPIN_BUILD_WEB
  [ "$switch" = DSSPIN_BUILD_WEB ] && other=DSSPIN_BUILD_ROM
  local given=(-D"$switch=$value")
  [ "$value" != default ] || given=()
  rm -rf "$dir"
  local outcome=accepted
  "${CMAKE:-cmake}" -S "$source_dir" -B "$dir" "${given[@]}" -D"$other=OFF" -DBUILD_TESTING=OFF \
    -DDSSPIN_BENCH=OFF "-DCMAKE_IGNORE_PATH=/usr/local/bin;/usr/bin;/bin" \
    -DCMAKE_MAKE_PROGRAM="$(command -v make)" -DCMAKE_C_COMPILER="$(command -v cc)" \
    -DCMAKE_CXX_COMPILER="$(command -v c++)" -DCMAKE_ASM_COMPILER="$(command -v cc)" \
    >"$dir.log" 2>&1 || outcome=refused
  local said="$switch is $value but $compiler is not installed"
  [ "$expected" = accepted ] && said="$compiler not found"
  if [ "$outcome" != "$expected" ] || ! grep -qF "$said" "$dir.log"; then
    echo "FAIL: $switch=$value without $compiler is $outcome, expected $expected saying \"$said\"" >&2
    cat "$dir.log" >&2
    failures=$((failures + 1))
  fi
}
missing_row DSSPIN_BUILD_ROM ON arm-none-eabi-g++ refused
missing_row DSSPIN_BUILD_WEB ON emcc refused
missing_row DSSPIN_BUILD_ROM AUTO arm-none-eabi-g++ accepted
missing_row DSSPIN_BUILD_WEB AUTO emcc accepted
missing_row DSSPIN_BUILD_ROM default arm-none-eabi-g++ accepted
missing_row DSSPIN_BUILD_WEB default emcc accepted

# library_row BUILD_TYPE EXPECTED: the library alone, configured with
# CMAKE_BUILD_TYPE=BUILD_TYPE (none: not given), compiles draw.cpp with
# the optimisation EXPECTED (none: no -O at all).
library_row() {
  local type=$1 expected=$2 dir=$work/library-$1
  local given=()
  [ "$type" = none ] || given=(-DCMAKE_BUILD_TYPE="$type")
  rm -rf "$dir"
  if ! "${CMAKE:-cmake}" -S "$source_dir" -B "$dir" -DDSSPIN_DRAWING_ONLY=ON "${given[@]}" \
    >"$dir.log" 2>&1; then
    echo "FAIL: the library alone with build type $type does not configure" >&2
    cat "$dir.log" >&2
    failures=$((failures + 1))
    return
  fi
  local command
  command=$(grep -m1 -o '"command": "[^"]*/source/draw.cpp"' "$dir/compile_commands.json")
  local optimisation
  optimisation=$(grep -oE -- ' -O[0-9s]?' <<<"$command" | tail -1 | tr -d ' ' || true)
  if [ "${optimisation:-none}" != "$expected" ]; then
    echo "FAIL: the library alone with build type $type compiles with ${optimisation:-no -O}," \
      "expected $expected: $command" >&2
    failures=$((failures + 1))
  fi
}
library_row none -O3
library_row Release -O3
library_row Debug none
library_row MinSizeRel -Os

[ $failures -eq 0 ] || exit 1
echo "PASS"
