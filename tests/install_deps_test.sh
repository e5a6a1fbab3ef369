#!/usr/bin/env bash
# scripts/install-deps against a machine made up by stand-ins for dpkg-query
# (which says the packages in MISSING are not installed), apt-get and sudo
# (which record how they were called) and id (which gives the user id): it
# installs, with apt-get through sudo unless run as root, exactly the
# packages of its list that are missing, and nothing when none is; when
# apt-get fails, so does it.
#
#   install_deps_test.sh WORK
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/scripts/install-deps
work=$1
failures=0
rm -rf "$work" && mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for package; do :; done  # the last argument
for p in $MISSING; do [ "$p" = "$package" ] && exit 1; done
printf 'install ok installed'
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
exit "${APT_STATUS:-0}"
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/bin/sh
printf 'sudo ' >>"$CALLS"
exec "$@"
FAKE
cat >"$work/bin/id" <<'FAKE'
#!/bin/sh
echo "$USER_ID"
FAKE
chmod +x "$work/bin"/*

# row OPTION USER_ID MISSING EXPECTED_CALLS (one a line, "" for none)
# [APT_STATUS]: apt-get's exit status, which install-deps must end with
row() {
  local option=$1 user=$2 missing=$3 expected=$4 apt_status=${5:-0}
  : >"$work/calls"
  local status=0
  PATH="$work/bin:$PATH" MISSING=$missing USER_ID=$user CALLS="$work/calls" APT_STATUS=$apt_status \
    "$script" $option >"$work/out" 2>&1 || status=$?
  if [ $status -ne "$apt_status" ] || [ "$(cat "$work/calls")" != "$expected" ]; then
    echo "FAIL: install-deps $option as user $user with \"$missing\" missing: status $status, called:" >&2
    cat "$work/calls" "$work/out" >&2
    echo "expected:" >&2
    echo "$expected" >&2
    failures=$((failures + 1))
  fi
}
install="install -y -q --no-install-recommends"
row --demo 1000 "" ""
row --demo 1000 "libsdl2-dev" "sudo apt-get update -q
sudo apt-get $install libsdl2-dev"
row --demo 0 "cmake libpng-dev" "apt-get update -q
apt-get $install cmake libpng-dev"
# Only the demo's packages for the demo; the host tests' for the host tests.
row --demo 1000 "xvfb gcc-arm-none-eabi" ""
row --host-tests 1000 "xvfb gcc-arm-none-eabi libsdl2-dev" "sudo apt-get update -q
sudo apt-get $install libsdl2-dev xvfb"
# An apt-get that fails stops it there, with its status.
row --demo 0 "cmake" "apt-get update -q" 100

status=0
PATH="$work/bin:$PATH" CALLS="$work/calls" "$script" --bogus >"$work/out" 2>&1 || status=$?
if [ $status -ne 2 ] || ! grep -q "usage: .*install-deps \[--demo | --host-tests\]" "$work/out"; then
  echo "FAIL: install-deps --bogus: status $status, $(cat "$work/out")" >&2
  failures=$((failures + 1))
fi
[ $failures -eq 0 ] || exit 1
echo "PASS"
