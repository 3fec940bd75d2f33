"""Wraps a file as a string in a script: `embed_script.py [--base64] NAME IN OUT [BYTES_NAME FILE]`
writes `self.NAME = "<the text of IN>";` to OUT (with --base64, the bytes of IN in base64), and
with BYTES_NAME also `self.BYTES_NAME = "<the bytes of FILE in base64>";`, so that a page opened
from disk, where it may not fetch a file, can still have it: a worker's script to start, a
module's wasm to compile."""
import base64
import json
import os
import sys


def read(path, binary):
    if binary:
        with open(path, "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")
    with open(path, encoding="utf-8") as f:
        return f.read()


args = sys.argv[1:]
binary = args[:1] == ["--base64"]
if binary:
    args = args[1:]
name, source, target = args[:3]
lines = ["self.%s = %s;\n" % (name, json.dumps(read(source, binary)))]
if len(args) >= 5:
    lines.append("self.%s = %s;\n" % (args[3], json.dumps(read(args[4], True))))
with open(target + ".tmp", "w", encoding="utf-8") as f:
    f.writelines(lines)
os.replace(target + ".tmp", target)
