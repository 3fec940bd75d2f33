"""Wraps a script as a string in another one: `embed_script.py NAME IN OUT [BYTES_NAME FILE]`
writes `self.NAME = "<the text of IN>";` to OUT, so that a page opened from disk, where it may
not load a worker's script from a file, can still start the worker from that text; and with
BYTES_NAME, `self.BYTES_NAME = "<FILE in base64>";` (a WebAssembly module the page compiles
once for all its workers)."""
import base64
import json
import os
import sys

name, source, target = sys.argv[1:4]
with open(source, encoding="utf-8") as f:
    text = f.read()
lines = ["self.%s = %s;\n" % (name, json.dumps(text))]
if len(sys.argv) > 5:
    with open(sys.argv[5], "rb") as f:
        lines.append("self.%s = %s;\n" % (sys.argv[4], json.dumps(base64.b64encode(f.read()).decode("ascii"))))
with open(target + ".tmp", "w", encoding="utf-8") as f:
    f.writelines(lines)
os.replace(target + ".tmp", target)
