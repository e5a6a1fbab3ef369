#!/usr/bin/env python3
"""Every file of the source tree that a cross build compiles or includes is
one of the files whose change enters that build again: the list the host
build keeps (cross_build.cmake) against the compiler's own dependency files
in each cross build's folder. A file missing from the list leaves its image
stale after a change, silently, until the next build from scratch.

    cross_build_inputs_test.py INPUTS_FILE SOURCE_DIR CROSS_BUILD_DIR...
"""
import sys
from pathlib import Path


def dependencies(depfile):
    """The paths a make-style dependency file names after its target."""
    text = depfile.read_text(errors="replace").replace("\\\n", " ")
    for line in text.splitlines():
        _, colon, rest = line.partition(": ")
        if colon:
            yield from rest.split()


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    inputs = {Path(p).resolve() for p in Path(argv[1]).read_text().split(";") if p}
    source = Path(argv[2]).resolve()
    missing, read = set(), 0
    for folder in argv[3:]:
        depfiles = list(Path(folder).rglob("*.d"))
        if not depfiles:
            print(f"FAIL: no dependency files in {folder}: has it been built?", file=sys.stderr)
            return 1
        for depfile in depfiles:
            for name in dependencies(depfile):
                path = Path(name) if Path(name).is_absolute() else Path(folder, name)
                path = path.resolve()
                if source not in path.parents or any(p.name.startswith("build") for p in path.parents
                                                     if source in p.parents):
                    continue  # the toolchain's own headers, or a generated file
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
