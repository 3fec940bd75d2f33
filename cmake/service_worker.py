"""Writes the pages' service worker: `service_worker.py TEMPLATE OUT FILE...` writes OUT as the
worker's code (TEMPLATE) after a line naming its cache and the files to keep in it: the names
of FILE... (all in OUT's folder), the SHA-256 of each (the worker keeps a file only when what
the server gives matches it), and a version that is a digest of their names and contents, so
that every build with other contents has a cache of its own."""
import hashlib
import json
import os
import sys

template, target = sys.argv[1:3]
files = sorted(sys.argv[3:], key=os.path.basename)
digest = hashlib.sha256()
digests = {}
for file in files:
    with open(file, "rb") as f:
        content = f.read()
    name = os.path.basename(file)
    digests[name] = hashlib.sha256(content).hexdigest()
    digest.update(name.encode("utf-8") + b"\0")
    digest.update(hashlib.sha256(content).digest())
with open(template, encoding="utf-8") as f:
    code = f.read()
head = "self.karvellonCache = %s;\n" % json.dumps({
    "version": digest.hexdigest()[:16],
    "files": [os.path.basename(file) for file in files],
    "digests": digests,
})
with open(target + ".tmp", "w", encoding="utf-8") as f:
    f.write(head + code)
os.replace(target + ".tmp", target)
