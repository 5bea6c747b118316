#!/usr/bin/env python3
"""Each blocking declaration of exporttarsiccore.h carries the comment its row of exportlist.def
implies: how many answers, on which thread, the time-out. The facts are read from the row and
from the comment separately; a comment that names another time-out, another count of answers,
other continuing codes or another thread than its row fails, and so does a blocking function
without a comment or a declaration without a row.

    exportcomments_test.py SOURCE_DIR"""

import re
import sys

source = sys.argv[1]
core = source + "/src/libs/tarsiccore"
failures = []


def fail(text):
    failures.append(text)


codes = {}
for line in open(source + "/src/libs/tarsiccommon/errortext/errorcodes.def", encoding="utf-8"):
    m = re.match(r"TARSIC_CODE(?:_UNTEXTED)?\(([A-Z_0-9]+), *([0-9]+)", line)
    if m:
        codes[m.group(1)] = m.group(2)

# What each blocking row says: name -> (answers, thread, seconds or None, continuing codes, note)
rows = {}
note = None
for line in open(core + "/exportlist.def", encoding="utf-8"):
    line = line.strip()
    if line.startswith("//= "):
        # Codes named {ERR_NAME} read as their numbers.
        note = re.sub(r"\{([A-Z_0-9]+)\}", lambda m: codes[m.group(1)], line[4:])
        continue
    if not line or line.startswith("//"):
        continue
    taken, note = note, None
    m = re.match(r"TARSIC_EXPORT_OP\((\w+), *[\w:]+, *\w+, *\"[^\"]*\", *(\w+), *(\w+), *(\w+), *(\d+)\)$", line)
    if m:
        runner, ms = m.group(4), int(m.group(5))
        if runner in ("FUNC", "FUNC_STD"):
            rows[m.group(3)] = ("One answer", ms // 1000, [], None)
        elif runner == "FEEDBACK":
            rows[m.group(3)] = ("At most one answer", ms // 1000, [], None)
        elif runner == "COLLECTOR":
            # The collector's waits are its own, whatever the row's column says.
            rows[m.group(3)] = ("Several answers", 3600, [], None)
        continue
    m = re.match(r"TARSIC_EXPORT_MULTI\((\w+), *[\w:]+, *\w+, *(\d+), *(EXPORTED|HIDDEN), *\(([\w, ]*)\)\)$", line)
    if m:
        continuing = [c.strip() for c in m.group(4).split(",") if c.strip()]
        numbers = [c if c.isdigit() else codes[c] for c in continuing]
        if m.group(3) == "EXPORTED":
            rows[m.group(1)] = ("Several answers" if numbers else "One answer", int(m.group(2)), numbers, None)
        continue
    m = re.match(r"TARSIC_EXPORT_FN\((BLOCKING|BLOCKING_CXX), *[^,]+, *(\w+),", line)
    if m:
        if taken is None:
            fail(m.group(2) + ": no //= line above its row")
        rows[m.group(2)] = (None, None, [], taken)

# The header's declarations with the comment right above each.
header = open(core + "/exporttarsiccore.h", encoding="utf-8").read()
declared = {}
previous = None
for line in header.split("\n"):
    m = re.match(r"TARSIC_EXPORT [^(]*?\b(\w+)\(", line)
    if m:
        declared[m.group(1)] = previous
    previous = line

for name, (answers, seconds, numbers, row_note) in sorted(rows.items()):
    if name not in declared:
        fail(name + ": blocking in exportlist.def, not declared in exporttarsiccore.h")
        continue
    comment = declared[name] or ""
    m = re.match(r"/\* (.*) \*/$", comment)
    if not m:
        fail(name + ": no comment above its declaration")
        continue
    text = m.group(1)
    if row_note is not None:
        if text != row_note:
            fail(name + ": comment differs from its //= line")
        continue
    if not text.startswith(answers + ","):
        fail(name + ": the row gives '" + answers + "', the comment: " + text)
    if "on the caller's thread before it returns" not in text:
        fail(name + ": the runner answers on the caller's thread before it returns: " + text)
    named = re.findall(r"(\d+) s\b", text)
    if named != [str(seconds)]:
        fail(name + ": time-out " + str(seconds) + " s in its row, " + str(named) + " in: " + text)
    given = re.findall(r"code ((?:\d+)(?: or \d+)*) keeps the call going", text)
    given = given[0].split(" or ") if given else []
    if given != numbers:
        fail(name + ": continuing codes " + str(numbers) + " in its row, " + str(given) + " in: " + text)

for name in declared:
    if name not in rows:
        fail(name + ": declared in exporttarsiccore.h without a blocking row")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(rows)} blocking functions: each comment as its row")
