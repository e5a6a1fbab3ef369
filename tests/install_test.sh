#!/usr/bin/env bash
# What `cmake --install` makes, and the drawing package used as its users
# would use it. One step per run, named first:
#
#   tree BUILD WORK NDS_DIR WEB_DIR   install BUILD into WORK/prefix (and
#        again under a DESTDIR) and check every file a user is promised;
#        NDS_DIR and WEB_DIR are the cross builds' folders, "" when none
#   desktop WORK                      the installed desktop entry, as the
#        freedesktop.org tool validates it
#   find-package WORK CHECK           build tests/consumer against
#        WORK/prefix, run it, and CHECK its output against the oracles
#   subdirectory WORK CHECK           the same through add_subdirectory of
#        the source tree, built with flags that would break exactness
#   ds WORK NDS_DIR TOOLCHAIN         install the DS build into WORK/nds and
#        link tests/consumer for the DS against it
#
# CMAKE, CXX, CXXFLAGS and LDFLAGS in the environment are the host build's,
# so that the same CMake runs and a sanitized build's library links.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cmake=${CMAKE:-cmake}
consumer=$source_dir/tests/consumer
step=$1
shift

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# configure_and_build DIR CMAKE_ARGUMENTS...: the consumer in DIR, from scratch.
configure_and_build() {
  local dir=$1
  shift
  rm -rf "$dir"
  "$cmake" -S "$consumer" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; fail "the consumer does not configure"; }
  "$cmake" --build "$dir" -j2 >"$dir.build.log" 2>&1 ||
    { cat "$dir.build.log" >&2; fail "the consumer does not build"; }
}

host_compiler=(-DCMAKE_CXX_COMPILER="${CXX:-c++}" -DCMAKE_EXE_LINKER_FLAGS="${LDFLAGS:-}")

# only_the_header LIBRARY NM: the library defines, outside its own namespace
# (dsspin::), exactly the functions <dsspin/draw.h> declares: none of its
# insides can clash with a name of its user's. Read by their mangled names:
# instances of the standard library's templates (std:: and __gnu_cxx::,
# which an unoptimised build keeps out of line) are the standard library's,
# the exception personality's reference (DW.ref.*) the compiler's and
# AddressSanitizer's one-definition markers (__odr_asan.*) the
# instrumentation's.
only_the_header() {
  local library=$1 nm=$2
  local declared defined
  declared=$(grep -oE '^[A-Za-z_][A-Za-z0-9_]*[ *]+[A-Za-z_][A-Za-z0-9_]*\(' \
    "$source_dir/include/dsspin/draw.h" | grep -oE '[A-Za-z_][A-Za-z0-9_]*\($' | tr -d '(' | sort)
  [ -n "$declared" ] || fail "no function found in dsspin/draw.h"
  local symbols
  symbols=$("$nm" -g --defined-only "$library" | awk 'NF >= 3 { print $3 }') ||
    fail "$nm cannot read $library"
  defined=$({ grep -vE '^(_ZN6dsspin|_ZN?[KVRO]*(St|9__gnu_cxx)|DW\.ref\.|__odr_asan\.)' <<<"$symbols" || true; } | c++filt |
    sed 's/(.*//' | sort -u)
  [ "$defined" = "$declared" ] || {
    diff <(echo "$declared") <(echo "$defined") >&2 || true
    fail "$library defines names outside dsspin:: that dsspin/draw.h does not declare (> above)"
  }
}

# run_and_check DIR CHECK: the consumer's scene against the oracles'.
run_and_check() {
  "$1/consumer" "$1/scene.raw" || fail "the consumer did not run"
  "$2" "$1/scene.raw" || fail "the consumer's drawing is not the oracles'"
}

case $step in
tree)
  build=$1 work=$2 nds=$3 web=$4
  prefix=$work/prefix
  rm -rf "$prefix" "$work/stage" && mkdir -p "$work"
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" ||
    fail "cmake --install failed"
  expect() {
    for f in "$@"; do
      [ -f "$prefix/$f" ] || fail "$f is not installed"
    done
  }
  same() { # same FILE INSTALLED
    cmp -s "$1" "$prefix/$2" || fail "$2 is not $1"
  }
  expect bin/dsspin bin/dsspin-blanks bin/dsspin-lines bin/dsspin-balls \
    include/dsspin/draw.h lib/libdsspin_drawing.a \
    lib/cmake/dsspin/dsspinConfig.cmake lib/cmake/dsspin/dsspinConfigVersion.cmake \
    share/man/man1/dsspin.1 share/applications/dsspin.desktop
  for program in dsspin dsspin-blanks dsspin-lines dsspin-balls; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program cannot be run"
  done
  "$prefix/bin/dsspin" --version >/dev/null || fail "the installed dsspin does not run"
  same "$source_dir/README.md" share/doc/dsspin/README.md
  for doc in "$source_dir"/docs/*.md; do
    same "$doc" "share/doc/dsspin/docs/$(basename "$doc")"
  done
  same "$source_dir/LICENSE" share/doc/dsspin/LICENSE
  # Every relative link and picture of the installed documents leads to a
  # file of the installed documents' own tree.
  python3 - "$prefix/share/doc/dsspin" <<'PY' || fail "an installed document links to what is not installed"
import re
import sys
import urllib.parse
from pathlib import Path

root = Path(sys.argv[1]).resolve()
missing, links = [], 0
for page in sorted(root.rglob("*.md")):
    text = page.read_text()
    targets = (re.findall(r"\]\(<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\)", text)
               + re.findall(r"<img\b[^>]*\bsrc=\"([^\"]+)\"", text)
               + re.findall(r"^ {0,3}\[[^\]]+\]:\s*<?([^\s>]+)", text, re.M))
    for target in targets:
        if re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", target) or target.startswith("#"):
            continue
        links += 1
        path = (page.parent / urllib.parse.unquote(target.split("#")[0])).resolve()
        if not path.is_file() or root not in path.parents:
            missing.append(f"{page.relative_to(root)} links to {target}")
for line in missing:
    print(f"FAIL: {line}, which is not installed", file=sys.stderr)
sys.exit(1 if missing or not links else 0)
PY
  same "$source_dir/include/dsspin/draw.h" include/dsspin/draw.h
  only_the_header "$prefix/lib/libdsspin_drawing.a" nm
  same "$source_dir/data/icon.png" share/icons/hicolor/32x32/apps/dsspin.png

  # Every cartridge image of the program the DS build made, and every page.
  if [ -n "$nds" ]; then
    mapfile -t images < <(find "$nds" -name 'dsspin*.nds')
    [ ${#images[@]} -gt 1 ] || fail "the DS build in $nds made no images"
    for image in "${images[@]}"; do
      same "$image" "share/dsspin/$(basename "$image")"
    done
    [ ! -e "$prefix/share/dsspin/platform_probe.nds" ] || fail "the tests' probe is installed"
  fi
  if [ -n "$web" ]; then
    for page in "$web"/*.html "$web"/*.js "$web"/*.wasm; do
      same "$page" "share/dsspin/web/$(basename "$page")"
    done
    # The installed server serves the installed pages, by default.
    [ -x "$prefix/bin/dsspin-serve-web" ] || fail "bin/dsspin-serve-web cannot be run"
    python3 - "$prefix" <<'PY' || fail "the installed dsspin-serve-web does not serve the installed pages"
import os
import subprocess
import sys
import urllib.request

site = os.path.realpath(sys.argv[1]) + "/share/dsspin/web"
server = subprocess.Popen([sys.argv[1] + "/bin/dsspin-serve-web", "", "0"], stdout=subprocess.PIPE,
                          text=True, cwd="/")
try:
    line = server.stdout.readline().strip()
    if not line.startswith(f"Serving {site} at http://127.0.0.1:"):
        sys.exit(f"FAIL: dsspin-serve-web says {line!r}")
    address = line.rsplit(" ", 1)[1]
    for name in ("index.html", "dsspin.js", "dsspin.wasm"):
        with urllib.request.urlopen(address + name, timeout=30) as answer, open(f"{site}/{name}", "rb") as f:
            if answer.read() != f.read():
                sys.exit(f"FAIL: dsspin-serve-web serves another {name}")
finally:
    server.terminate()
    server.wait(10)
PY
  fi

  # The manual page says what --help says: each option it lists, without a
  # warning from the formatter.
  man_text=$(groff -man -Tascii -P-cbou -ww "$prefix/share/man/man1/dsspin.1" 2>"$work/groff.log")
  [ ! -s "$work/groff.log" ] || { cat "$work/groff.log" >&2; fail "dsspin.1 has roff errors"; }
  mapfile -t options < <("$prefix/bin/dsspin" --help | grep -E '^ +-' | grep -oE -- '--[a-z][a-z-]*')
  [ ${#options[@]} -gt 3 ] || fail "dsspin --help lists no options"
  for option in "${options[@]}"; do
    grep -qE -- "^ +(-[^ ]* )*$option( |,|\$)" <<<"$man_text" || fail "dsspin.1 leaves out $option"
  done
  grep -q "dsspin $("$prefix/bin/dsspin" --version | awk '{print $2}')" <<<"$man_text" ||
    fail "dsspin.1 does not carry the program's version"

  # The menu entry names an installed program and icon.
  desktop=$prefix/share/applications/dsspin.desktop
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  icon_name=$(sed -n 's/^Icon=//p' "$desktop")
  [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry runs $exec_name, which is not installed"
  [ -f "$prefix/share/icons/hicolor/32x32/apps/$icon_name.png" ] ||
    fail "the desktop entry's icon $icon_name is not installed"

  # A staged install (DESTDIR) puts the same files under the stage.
  DESTDIR=$work/stage "$cmake" --install "$build" --prefix "$prefix" >/dev/null ||
    fail "cmake --install with DESTDIR failed"
  diff <(cd "$prefix" && find . | sort) <(cd "$work/stage$prefix" && find . | sort) ||
    fail "a DESTDIR install differs from a plain one"
  ;;
desktop)
  work=$1
  if ! command -v desktop-file-validate >/dev/null; then
    echo "SKIP: desktop-file-validate is not installed (scripts/install-deps installs it)"
    exit 77
  fi
  desktop-file-validate "$work/prefix/share/applications/dsspin.desktop" ||
    fail "the desktop entry is not valid"
  ;;
find-package)
  work=$1 check=$2
  configure_and_build "$work/find-package" "${host_compiler[@]}" \
    -DCMAKE_CXX_FLAGS="${CXXFLAGS:-}" -DCMAKE_PREFIX_PATH="$work/prefix"
  run_and_check "$work/find-package" "$check"
  ;;
subdirectory)
  work=$1 check=$2
  # Flags that contract products into fused multiply-adds where the machine
  # has them and assume no NaN: the library must build itself exactly all
  # the same.
  hostile="-O3 -ffast-math -ffp-contract=fast -march=native"
  mkdir -p "$work"
  configure_and_build "$work/subdirectory" "${host_compiler[@]}" \
    -DCMAKE_CXX_FLAGS="${CXXFLAGS:-} $hostile" -DDSSPIN_SOURCE_DIR="$source_dir"
  # Only the library is built: no program, no platform.
  [ ! -e "$work/subdirectory/dsspin/dsspin" ] || fail "add_subdirectory built the program too"
  run_and_check "$work/subdirectory" "$check"
  ;;
ds)
  work=$1 nds=$2 toolchain=$3
  mkdir -p "$work"
  rm -rf "$work/nds"
  "$cmake" --install "$nds" --prefix "$work/nds" >"$work/nds-install.log" ||
    fail "cmake --install of the DS build failed"
  only_the_header "$work/nds/lib/libdsspin_drawing.a" arm-none-eabi-nm
  configure_and_build "$work/ds-consumer" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$work/nds"
  elf=$work/ds-consumer/consumer
  grep -qE 'Machine: +ARM' <<<"$(arm-none-eabi-readelf -h "$elf")" || fail "$elf is not an ARM program"
  symbols=$(arm-none-eabi-nm -C "$elf")
  for routine in drawRotatedBitMap drawBitmapWithBlanks drawLine drawBall drawBackBall; do
    grep -qE " T $routine\(" <<<"$symbols" || fail "$elf does not hold $routine"
  done
  # The DS's package is not a host project's: its word size differs.
  rm -rf "$work/wrong-target"
  if "$cmake" -S "$consumer" -B "$work/wrong-target" "${host_compiler[@]}" \
    -DCMAKE_PREFIX_PATH="$work/nds" >"$work/wrong-target.log" 2>&1; then
    fail "a host project took the DS's package"
  fi
  grep -q "dsspin" "$work/wrong-target.log" || fail "the refusal does not name the package"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
echo "PASS: $step"
