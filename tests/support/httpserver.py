#!/usr/bin/python3
"""A small scripted HTTP(S) server for tests.

Every request is recorded as one JSON line (method, path, headers, body in base64) in the
log file after its answer is chosen and before it is sent, so a client that got its answer
finds its request there.
Answers come from a JSON script file that is read again for every request, so a test can
change it while the server runs:

{
  "responses": [                      # the first entry that matches the request answers it
    {"path": "/a", "method": "POST",  # optional filters; "path" compares the path without query
     "once": true,                    # used only once (counted per entry index)
     "status": 200,
     "headers": [["Content-Type", "application/json"]],
     "body": "text",                  # or "body_file": "/some/file"
     "range": true,                   # honour a "Range: bytes=N-" request (206), else ignore it
     "close_after": 10,               # send only that many body bytes, then drop the connection
     "chunked": true,                 # send "body" in chunks, without a Content-Length
     "delay": 0.5,                    # seconds to wait before answering
     "silent": true}                  # read the request, then never answer (until the client goes)
  ],
  "append_on_expect": {"file": "/f", "text": "more"}  # optional: appended to that file when a
                                      # request asks "Expect: 100-continue", before the 100 is sent
                                      # ("replace": true writes the text over the file's content)
}

A request that matches nothing gets 404 with an empty body. A plain server that is greeted with
a TLS hello writes one line to the --tls-log file (not to the request log) and drops the
connection, so a test can tell that a client came over TLS. On start the server writes its
port to the ready file. Arguments: --log FILE --script FILE --ready FILE [--tls-log FILE]
[--cert F --key F].
"""

import argparse
import base64
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time

LOCK = threading.Lock()
USED_ONCE = set()


def load_script(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {"responses": []}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestHTTP/1.0"

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    def handle(self):
        if self.server.tls_log_path and self.greeted_with_tls():
            return
        super().handle()

    def greeted_with_tls(self):
        try:
            first = self.connection.recv(3, socket.MSG_PEEK)
        except OSError:
            return False
        # A TLS handshake record: content type 22, protocol major version 3.
        if len(first) < 2 or first[0] != 0x16 or first[1] != 0x03:
            return False
        with LOCK:
            with open(self.server.tls_log_path, "a", encoding="utf-8") as f:
                f.write("tls hello\n")
                f.flush()
        self.close_connection = True
        return True

    def handle_expect_100(self):
        grow = load_script(self.server.script_path).get("append_on_expect")
        if grow:
            with open(grow["file"], "w" if grow.get("replace") else "a", encoding="utf-8") as f:
                f.write(grow["text"])
        return super().handle_expect_100()

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = b""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = self.read_chunked()
        elif length > 0:
            body = self.rfile.read(length)
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        }
        # The answer is chosen before the request is recorded: a test that has seen the request
        # may change the script at once without changing that request's answer.
        with LOCK:
            entry = self.pick(load_script(self.server.script_path))
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(record) + "\n")
                f.flush()
        self.answer(entry)

    def read_chunked(self):
        data = b""
        while True:
            line = self.rfile.readline().strip()
            size = int(line.split(b";")[0], 16) if line else 0
            if size == 0:
                while self.rfile.readline().strip():
                    pass
                return data
            data += self.rfile.read(size)
            self.rfile.readline()

    def pick(self, script):
        path = self.path.split("?", 1)[0]
        for index, entry in enumerate(script.get("responses", [])):
            if "path" in entry and entry["path"] != path:
                continue
            if "method" in entry and entry["method"] != self.command:
                continue
            if entry.get("once"):
                if index in USED_ONCE:
                    continue
                USED_ONCE.add(index)
            return entry
        return {"status": 404, "body": ""}

    def answer(self, entry):
        if entry.get("delay"):
            time.sleep(float(entry["delay"]))
        if entry.get("silent"):
            try:
                while self.connection.recv(65536):
                    pass
            except OSError:
                pass
            self.close_connection = True
            return
        status = int(entry.get("status", 200))
        source = None
        if "body_file" in entry:
            source = open(entry["body_file"], "rb")
            total = os.fstat(source.fileno()).st_size
        else:
            data = entry.get("body", "").encode("utf-8")
            total = len(data)
        if entry.get("chunked") and source is None:
            self.send_chunked(status, entry, data)
            return
        start = 0
        rng = self.headers.get("Range")
        if rng and entry.get("range") and rng.startswith("bytes="):
            first = rng[len("bytes="):].split("-", 1)[0]
            if first.isdigit():
                start = int(first)
                if start >= total:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % total)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    if source:
                        source.close()
                    return
                status = 206
        count = total - start
        self.send_response(status)
        for name, value in entry.get("headers", []):
            self.send_header(name, value)
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, total - 1, total))
        self.send_header("Content-Length", str(count))
        self.end_headers()
        limit = count
        if "close_after" in entry:
            limit = min(count, int(entry["close_after"]))
            self.close_connection = True
        try:
            if source:
                self.wfile.flush()
                if isinstance(self.connection, ssl.SSLSocket):
                    source.seek(start)
                    left = limit
                    while left > 0:
                        block = source.read(min(left, 1 << 20))
                        if not block:
                            break
                        self.wfile.write(block)
                        left -= len(block)
                else:
                    self.connection.sendfile(source, start, limit)
            else:
                self.wfile.write(data[start:start + limit])
            self.wfile.flush()
            if limit < count:
                self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            self.close_connection = True
        finally:
            if source:
                source.close()

    def send_chunked(self, status, entry, data):
        self.send_response(status)
        for name, value in entry.get("headers", []):
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for at in range(0, len(data), 4096):
                block = data[at:at + 4096]
                self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            self.close_connection = True

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any
    do_DELETE = handle_any
    do_HEAD = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--tls-log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = args.log
    server.script_path = args.script
    # Only a plain server can tell a TLS hello from a request.
    server.tls_log_path = None if args.cert else args.tls_log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    with open(args.ready + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.ready + ".tmp", args.ready)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
