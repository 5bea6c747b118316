#!/usr/bin/python3
"""A host written in Python: loads libtarsiccore.so with ctypes and checks initialisation, its
failure codes, ping, the stored root and templates, and the start-up fetches (to a server on
loopback). Each case runs in a process of its own, as the SDK starts once per process.

Usage: pyhost_test.py LIBRARY            runs every case
       pyhost_test.py LIBRARY CASE BASE  runs one case (used by the first form)
"""

import ctypes
import http.server
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_ushort, ctypes.c_char_p)


def load(path):
    lib = ctypes.CDLL(path)
    lib.zlInit.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.zlInit.restype = ctypes.c_int
    lib.zlPing.argtypes = [CALLBACK]
    lib.zlPing.restype = None
    return lib


class Answers:
    def __init__(self):
        self.items = []
        self.callback = CALLBACK(self.record)

    def record(self, code, data):
        self.items.append((code, data.decode("utf-8"), threading.get_ident()))


def check(condition, text):
    if not condition:
        raise AssertionError(text)


def store_value(db, column):
    with sqlite3.connect(db) as conn:
        row = conn.execute('SELECT "%s" FROM commonconfig ORDER BY ID LIMIT 1' % column).fetchone()
        return row[0] if row else None


class Lists(http.server.BaseHTTPRequestHandler):
    seen = []
    bodies = {
        "/cumora_api_host/timehost.json": '{"en":[{"label":"py time","node":"ntp.py.test"}]}',
        "/cumora_api_host/host.json": '{"en":[{"label":"py node","node":"node.py.test"}]}',
        "/cumora_api_host/nodes.json": '{"care":{"en":[{"key":"k","label":"c","node":"c.test"}]},'
        '"cumora":{"en":[{"key":"k","label":"n","node":"n.test"}]}}',
    }

    def do_GET(self):
        Lists.seen.append(self.path)
        body = Lists.bodies.get(self.path, "").encode()
        self.send_response(200 if body else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def case_start(library, base):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Lists)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    os.environ["TARSIC_DOWNLOAD_HOST"] = "http://127.0.0.1:%d" % server.server_address[1]
    lib = load(library)
    answers = Answers()
    lib.zlPing(answers.callback)
    check(answers.items == [], "no pong before initialisation")
    root = base + "\\py\\"  # native separators, one at the end
    check(lib.zlInit(root.encode(), b"py-host-credentials") == 0, "zlInit answers 0")
    lib.zlPing(answers.callback)
    check(len(answers.items) == 1, "one pong")
    check(answers.items[0][:2] == (0, "pong"), "pong text")
    check(answers.items[0][2] == threading.get_ident(), "pong on the caller's thread")
    check(os.path.isfile(base + "/py/log/tarsiccore.log"), "log file")
    db = base + "/py/db/tarsiccore.db"
    check(os.path.isfile(db), "store file")
    check(store_value(db, "SDKRootDir") == base + "/py", "stored root")
    templates = json.loads(store_value(db, "PROGRAMTEMPLATE"))["templates"]
    check([t["tplID"] for t in templates] == [1, 2, 3, 4, 5, 6], "six system templates")
    check(templates[3]["data"][0]["width"] == 0.333333, "exact thirds")
    deadline = time.time() + 60
    while time.time() < deadline and len(set(Lists.seen)) < 3:
        time.sleep(0.05)
    check(sorted(set(Lists.seen)) == sorted(Lists.bodies), "the three lists were fetched")
    while time.time() < deadline and store_value(db, "TIMING_SERVERS_CUMORA") != Lists.bodies[
            "/cumora_api_host/timehost.json"]:
        time.sleep(0.05)
    check(store_value(db, "TIMING_SERVERS_CUMORA") ==
          Lists.bodies["/cumora_api_host/timehost.json"], "fetched list stored")
    with open(base + "/py/log/tarsiccore.log", "rb") as f:
        check(b"py-host-credentials" not in f.read(), "credentials never logged")
    server.shutdown()


def case_no_log(library, base):
    lib = load(library)
    blocker = base + "/plain-file"
    with open(blocker, "w") as f:
        f.write("x")
    check(lib.zlInit((blocker + "/sdk").encode(), b"x") == 65286, "65286")
    answers = Answers()
    lib.zlPing(answers.callback)
    check(answers.items == [], "no pong after a failed start")


def case_no_store(library, base):
    lib = load(library)
    os.makedirs(base + "/nodb")
    with open(base + "/nodb/db", "w") as f:
        f.write("not a folder")
    check(lib.zlInit((base + "/nodb/").encode(), b"x") == 65287, "65287")
    check(lib.zlInit(b"", b"x") == 65286, "empty root refused")


CASES = {"start": case_start, "nolog": case_no_log, "nostore": case_no_store}


def main():
    library = sys.argv[1]
    if len(sys.argv) == 4:
        CASES[sys.argv[2]](library, sys.argv[3])
        return 0
    failed = 0
    for name in CASES:
        with tempfile.TemporaryDirectory(prefix="tarsic-pyhost-") as base:
            result = subprocess.run([sys.executable, __file__, library, name, base])
            print("[%s] %s" % ("OK" if result.returncode == 0 else "FAIL", name), flush=True)
            failed += result.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
