#!/usr/bin/env python3
"""Fails when two folders of the libraries include each other, directly or through others.

Each folder under src/libs/<library>/ is a node; an #include "a/b.h" from a file of folder X
that names a header of folder Y of any library is an arrow X -> Y. The arrows must form no
cycle: a folder may only reach folders below it."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
libs = os.path.join(root, "src", "libs")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Which folder owns each header path as it is included ("folder/name.h").
owners = {}
files = []
for library in sorted(os.listdir(libs)):
    base = os.path.join(libs, library)
    if not os.path.isdir(base):
        continue
    for folder, _, names in os.walk(base):
        rel = os.path.relpath(folder, base)
        if rel == "." or "/tests" in "/" + rel or rel.startswith("tests"):
            continue
        top = rel.split(os.sep)[0]
        node = library + "/" + top
        for name in names:
            if name.endswith((".h", ".cpp", ".inc", ".def")):
                path = os.path.join(folder, name)
                owners[os.path.relpath(path, base).replace(os.sep, "/")] = node
                files.append((node, path))

edges = {}
for node, path in files:
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for target in include.findall(text):
        owner = owners.get(target)
        if owner and owner != node:
            edges.setdefault(node, set()).add(owner)

# A library reaches only the libraries it links.
order = {"common": 0, "tarsiccommon": 1, "tarsiccore": 2}
for node, targets in sorted(edges.items()):
    for target in sorted(targets):
        if order.get(target.split("/")[0], 0) > order.get(node.split("/")[0], 0):
            print("include from a lower library into a higher one: %s -> %s" % (node, target))
            sys.exit(1)

# Depth-first search for a cycle; prints the first one found.
state = {}
stack = []


def visit(node):
    state[node] = 1
    stack.append(node)
    for nxt in sorted(edges.get(node, ())):
        if state.get(nxt) == 1:
            cycle = stack[stack.index(nxt):] + [nxt]
            print("include cycle between folders: " + " -> ".join(cycle))
            return True
        if state.get(nxt) is None and visit(nxt):
            return True
    stack.pop()
    state[node] = 2
    return False


for node in sorted(edges):
    if state.get(node) is None and visit(node):
        sys.exit(1)
print("no include cycle between %d folders" % len({n for n, _ in files}))
