#!/usr/bin/env python3
"""Every file of the source tree that a cross build compiles or includes is
one of the files whose change enters that build again: the list the host
build keeps (cross_build.cmake) against the compiler's own dependency files
in each cross build's folder. A file missing from the list leaves its image
stale after a change, silently, until the next build from scratch.

    cross_build_inputs_test.py INPUTS_FILE SOURCE_DIR [--ninja NINJA] CROSS_BUILD_DIR...

Under Ninja the dependency files are read into its own log and removed,
so `NINJA -t deps` gives them instead.
"""
import subprocess
import sys
from pathlib import Path


def dependencies(depfile):
    """The paths a make-style dependency file names after its target."""
    text = depfile.read_text(errors="replace").replace("\\\n", " ")
    for line in text.splitlines():
        _, colon, rest = line.partition(": ")
        if colon:
            yield from rest.split()


def ninjaDependencies(ninja, folder):
    """The paths Ninja's log holds for every target of the build in `folder`."""
    listing = subprocess.run([ninja, "-C", folder, "-t", "deps"], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        if line.startswith("    "):
            yield line.strip()


def folderDependencies(ninja, folder):
    if ninja and Path(folder, "build.ninja").exists():
        yield from ninjaDependencies(ninja, folder)
    else:
        for depfile in Path(folder).rglob("*.d"):
            yield from dependencies(depfile)


def main(argv):
    usage = __doc__.strip().splitlines()
    ninja = None
    if len(argv) > 4 and argv[3] == "--ninja":
        ninja = argv[4]
        del argv[3:5]
    if len(argv) < 4:
        print(next(line.strip() for line in usage if "INPUTS_FILE" in line), file=sys.stderr)
        return 2
    inputs = {Path(p).resolve() for p in Path(argv[1]).read_text().split(";") if p}
    source = Path(argv[2]).resolve()
    # The host build (which writes the inputs file) and the cross builds in it.
    builds = {Path(argv[1]).resolve().parent} | {Path(f).resolve() for f in argv[3:]}
    missing, read = set(), 0
    for folder in argv[3:]:
        names = list(folderDependencies(ninja, folder))
        if not names:
            print(f"FAIL: no dependencies recorded in {folder}: has it been built?", file=sys.stderr)
            return 1
        for name in names:
            path = Path(name) if Path(name).is_absolute() else Path(folder, name)
            path = path.resolve()
            if source not in path.parents or any(b in path.parents for b in builds):
                continue  # the toolchain's own headers, or a file the build made
            if not path.exists():
                continue  # named by the dependency file of an object since removed
            read += 1
            if path not in inputs:
                missing.add(path.relative_to(source))
    for path in sorted(missing):
        print(f"FAIL: the cross builds read {path}, which is not among their inputs", file=sys.stderr)
    if missing:
        return 1
    print(f"PASS: {read} reads of the source tree, every file among the inputs")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
