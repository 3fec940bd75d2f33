"""Wraps a file as a string in a script: `embed_script.py [--base64] NAME IN OUT` writes
`self.NAME = "<the text of IN>";` to OUT (with --base64, the bytes of IN in base64), so that a
page opened from disk, where it may not fetch a file, can still have it: a worker's script to
start, a module's wasm to compile."""
import base64
import json
import os
import sys

args = sys.argv[1:]
binary = args[:1] == ["--base64"]
if binary:
    args = args[1:]
name, source, target = args[:3]
if binary:
    with open(source, "rb") as f:
        text = base64.b64encode(f.read()).decode("ascii")
else:
    with open(source, encoding="utf-8") as f:
        text = f.read()
with open(target + ".tmp", "w", encoding="utf-8") as f:
    f.write("self.%s = %s;\n" % (name, json.dumps(text)))
os.replace(target + ".tmp", target)
