#!/usr/bin/env python3
"""scripts/serve-web on a folder made to tempt it: links out of it and
within it, dot files, a sub-folder, a FIFO. A table of requests and the
answer each must get; a crowd of idle clients, which must neither hold
more than 32 threads nor keep the server from others once they have idled
10 seconds; that it listens on 127.0.0.1 alone, the folder and port it
takes when given none, then the starts it must refuse with one plain line."""
import os
import socket
import subprocess
import sys
import tempfile
import time

SCRIPT = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


def make_folder(root):
    site = os.path.join(root, "site")
    os.makedirs(os.path.join(site, "sub"))
    os.makedirs(os.path.join(site, ".git"))
    files = {"index.html": b"<p>page</p>", "app.js": b"run()", "app.wasm": b"\0asm", "sub/page.html": b"sub page",
             ".hidden": b"secret", ".git/config": b"secret", "sub/.env": b"secret"}
    for name, body in files.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(body)
    with open(os.path.join(root, "outside.txt"), "wb") as f:
        f.write(b"secret")
    os.symlink("/", os.path.join(site, "root"))
    os.symlink("/etc/passwd", os.path.join(site, "passwd"))
    os.symlink(os.path.join(root, "outside.txt"), os.path.join(site, "outside.txt"))
    os.symlink("index.html", os.path.join(site, "also_index.html"))
    os.symlink("sub", os.path.join(site, "also_sub"))
    os.mkfifo(os.path.join(site, "fifo"))
    return site


def request(port, method, target, host):
    """The status and body of one request, sent as given (no client-side
    clean-up of the target or the Host); status 0 for no answer."""
    reply = b""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        head = f"{method} {target} HTTP/1.1\r\n" + (f"Host: {host}\r\n" if host is not None else "")
        s.sendall((head + "Connection: close\r\n\r\n").encode("latin-1"))
        try:
            while chunk := s.recv(65536):
                reply += chunk
        except OSError:
            pass
    if not reply.startswith(b"HTTP/"):
        return 0, {}, reply
    header, _, body = reply.partition(b"\r\n\r\n")
    lines = header.decode("latin-1").split("\r\n")
    fields = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
    return int(lines[0].split()[1]), fields, body


def start(site):
    server = subprocess.Popen([SCRIPT, site, "0"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return server, int(server.stdout.readline().strip().rsplit(":", 1)[1].rstrip("/"))


def serve_and_ask(site):
    server, port = start(site)
    try:
        here, local = f"127.0.0.1:{port}", f"localhost:{port}"
        rows = [
            # target, Host, status, body (None: not checked), content type
            ("/", here, 200, b"<p>page</p>", "text/html; charset=utf-8"),
            ("/index.html", local, 200, b"<p>page</p>", None),
            ("/app.js", "localhost", 200, b"run()", "text/javascript"),
            ("/app.wasm", "127.0.0.1", 200, b"\0asm", "application/wasm"),
            ("/sub/page.html", "LOCALHOST:" + str(port), 200, b"sub page", None),
            ("/app.js?v=2", here, 200, b"run()", None),
            # Names that resolve here are not the only ones that reach it.
            ("/", "evil.example", 421, None, None),
            ("/", f"evil.example:{port}", 421, None, None),
            ("/", f"localhost.evil.example:{port}", 421, None, None),
            ("/", "127.0.0.1:1", 421, None, None),
            ("/", f"127.0.0.2:{port}", 421, None, None),
            ("/", "", 421, None, None),
            ("/", None, 421, None, None),
            # No listings, no dot files, nothing through a link.
            ("/sub/", here, 404, None, None),
            ("/sub", here, 404, None, None),
            ("/.hidden", here, 404, None, None),
            ("/.git/config", here, 404, None, None),
            ("/sub/.env", here, 404, None, None),
            ("/root/etc/passwd", here, 404, None, None),
            ("/passwd", here, 404, None, None),
            ("/outside.txt", here, 404, None, None),
            ("/also_index.html", here, 404, None, None),
            ("/also_sub/page.html", here, 404, None, None),
            ("/../outside.txt", here, 404, None, None),
            ("/sub/../../outside.txt", here, 404, None, None),
            ("/%2e%2e/outside.txt", here, 404, None, None),
            ("/sub%2f..%2f..%2foutside.txt", here, 404, None, None),
            ("/index.html%00.js", here, 404, None, None),
            ("http://evil.example/etc/passwd", here, 404, None, None),
            ("/fifo", here, 404, None, None),
            ("/missing.html", here, 404, None, None),
        ]
        for target, host, status, body, kind in rows:
            what = f"GET {target!r} for Host {host!r}"
            got, fields, content = request(port, "GET", target, host)
            check(what, got == status, f"status {got}, not {status}")
            check(what, b"secret" not in content, "a secret was served")
            if body is not None:
                check(what, content == body, f"body {content!r}")
            if kind is not None:
                check(what, fields.get("Content-Type") == kind, f"type {fields.get('Content-Type')!r}")
        got, _, content = request(port, "HEAD", "/", here)
        check("HEAD /", got == 200 and content == b"", f"status {got}, body {content!r}")
        got, _, _ = request(port, "POST", "/", here)
        check("POST /", got == 501, f"status {got}")
    finally:
        server.terminate()
        _, errors = server.communicate(timeout=10)
    check("the server's stderr", errors == "", repr(errors))


def listening_addresses(pid):
    """The addresses (IPv4 "a.b.c.d:port", IPv6 as /proc gives them) of the
    sockets the process listens on."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("tcp", "tcp6"):
        with open(f"/proc/{pid}/net/{table}") as f:
            for line in list(f)[1:]:
                fields = line.split()
                if fields[3] == "0A" and fields[9] in inodes:  # LISTEN
                    address, port = fields[1].split(":")
                    if table == "tcp":
                        address = ".".join(str(b) for b in reversed(bytes.fromhex(address)))
                    found.append(f"{address}:{int(port, 16)}")
    return found


def listens_on_loopback_only(site):
    server, port = start(site)
    try:
        found = listening_addresses(server.pid)
        check("the listening socket", found == [f"127.0.0.1:{port}"], f"listens on {found}")
    finally:
        server.terminate()
        server.communicate(timeout=10)


def defaults(site):
    """Without a folder (or with "") the source tree's build-web/, without
    a port 8000: named by the line it prints whether it serves or not."""
    source_tree = os.path.dirname(os.path.dirname(os.path.realpath(SCRIPT)))
    rows = [
        # arguments, what its one line must hold
        (["", "0"], (f"Serving {source_tree}/build-web at http://127.0.0.1:",
                     f"serve-web: no {source_tree}/build-web/index.html; build it with")),
        ([site], (f"Serving {os.path.realpath(site)} at http://127.0.0.1:8000/",
                  "serve-web: cannot listen on 127.0.0.1:8000: ")),
    ]
    for args, starts in rows:
        server = subprocess.Popen([SCRIPT] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline() or server.stderr.readline()
        finally:
            server.terminate()
            server.communicate(timeout=10)
        check(f"serve-web {args!r}", line.startswith(starts), repr(line))


def threads_of(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("Threads:")).split()[1])


MOST_CONNECTIONS, IDLE_SECONDS = 32, 10


def crowded(site):
    """Clients that connect and send nothing: past the bound each is told
    503 at once; those served are let go after the idle time, and then the
    server answers again."""
    server, port = start(site)
    idle = []
    try:
        for _ in range(300):
            idle.append(socket.create_connection(("127.0.0.1", port), timeout=30))
        time.sleep(1)
        threads = threads_of(server.pid)
        check("300 idle clients", threads <= MOST_CONNECTIONS + 2, f"the server holds {threads} threads")
        status, _, _ = request(port, "GET", "/", f"127.0.0.1:{port}")
        check("a request among 300 idle clients", status == 503, f"status {status}")
        told_busy, let_go, since = 0, 0, time.monotonic()
        for client in idle:
            try:
                reply = client.recv(4096)  # the server's answer, or b"" once it closed
            except OSError as error:
                check("an idle client", False, f"not let go: {error}")
                break
            told_busy += reply.startswith(b"HTTP/1.0 503")
            let_go += reply == b""
        waited = time.monotonic() - since
        check("the idle clients", told_busy >= 300 - MOST_CONNECTIONS and let_go + told_busy == 300,
              f"{told_busy} told 503, {let_go} let go without an answer")
        check("the idle clients served", waited < IDLE_SECONDS + 10, f"let go after {waited:.0f} s")
        status, _, body = request(port, "GET", "/", f"127.0.0.1:{port}")
        check("a request after the idle clients", status == 200 and body == b"<p>page</p>", f"status {status}")
    finally:
        for client in idle:
            client.close()
        server.terminate()
        server.communicate(timeout=10)


def refused_starts(site):
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    taken = busy.getsockname()[1]
    rows = [
        # arguments, exit status, the one line it prints
        ([site, "abc"], 2, "serve-web: bad port 'abc': give a number from 0 to 65535"),
        ([site, "70000"], 2, "serve-web: bad port '70000': give a number from 0 to 65535"),
        ([site, "-1"], 2, "serve-web: bad port '-1': give a number from 0 to 65535"),
        ([site, str(taken)], 1, f"serve-web: cannot listen on 127.0.0.1:{taken}: Address already in use"),
        ([os.path.join(site, "sub")], 2, None),
        # What the user typed is shown with its non-printing characters escaped.
        ([site, "1\n\x1b[31m"], 2, "serve-web: bad port '1<U+000A><U+001B>[31m': give a number from 0 to 65535"),
        ([site + "\n\u202e"], 2, f"serve-web: no {os.path.realpath(site)}<U+000A><U+202E>/index.html; "
                                   "build it with: cmake --preset web && cmake --build --preset web"),
        ([site, "0", "extra"], 2, "serve-web: takes at most a folder and a port: serve-web [DIR] [PORT]"),
    ]
    for args, status, line in rows:
        run = subprocess.run([SCRIPT] + args, capture_output=True, text=True, timeout=30)
        what = f"serve-web {' '.join(args[1:]) or args[0]!r}"
        check(what, run.returncode == status, f"exit {run.returncode}, not {status}")
        check(what, run.stderr.count("\n") == 1 and "Traceback" not in run.stderr, repr(run.stderr))
        if line is not None:
            check(what, run.stderr == line + "\n", repr(run.stderr))
    busy.close()


with tempfile.TemporaryDirectory() as root:
    site = make_folder(root)
    serve_and_ask(site)
    listens_on_loopback_only(site)
    defaults(site)
    crowded(site)
    refused_starts(site)
for failure in failures:
    print(failure)
print(f"serve-web: {'FAILED' if failures else 'all requests answered as they must be'}")
sys.exit(1 if failures else 0)
