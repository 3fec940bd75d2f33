#!/usr/bin/env python3
"""Holds every #include "..." under src/ to the layers: a folder includes only itself and the
folders below it. The table is the one cmake/Layers.cmake draws; a new folder goes in both."""
import pathlib
import re
import sys

BELOW = {
    "core": [],
    "machine": ["core"],
    "lettering": ["machine", "core"],
    "title": ["lettering", "machine", "core"],
    "draw": ["title", "lettering", "machine", "record", "core"],
    "record": ["core"],
    "record/video": ["record", "core"],
    "platform": ["record", "core"],
    "platform/headless": ["platform", "record", "core"],
    "platform/sdl": ["platform", "record", "core"],
    "platform/web": ["platform", "record", "core"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".hpp"):
            continue
        folder = path.parent.relative_to(root).as_posix()
        if folder not in BELOW:
            faults.append(f"{path}: the folder {folder} is in no layer")
            continue
        allowed = {folder, *BELOW[folder]}
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = pathlib.PurePosixPath(name).parent.as_posix()
            if target not in allowed:
                faults.append(f"{path}: includes {name}, from a layer {folder} may not use")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
