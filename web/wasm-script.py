#!/usr/bin/env python3
"""Writes the module's bytes as a script, for a page opened from a file://
address: it may load scripts beside it but not fetch other files."""
import base64
import sys

wasm, script = sys.argv[1:3]
with open(wasm, "rb") as f:
    text = base64.b64encode(f.read()).decode("ascii")
with open(script, "w", encoding="ascii") as f:
    f.write("self.marlockCoreWasm = '%s';\n" % text)
