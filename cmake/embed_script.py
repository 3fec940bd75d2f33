"""Wraps a script as a string in another one: `embed_script.py NAME IN OUT` writes
`self.NAME = "<the text of IN>";` to OUT, so that a page opened from disk, where it may not
load a worker's script from a file, can still start the worker from that text."""
import json
import os
import sys

name, source, target = sys.argv[1:4]
with open(source, encoding="utf-8") as f:
    text = f.read()
with open(target + ".tmp", "w", encoding="utf-8") as f:
    f.write("self.%s = %s;\n" % (name, json.dumps(text)))
os.replace(target + ".tmp", target)
