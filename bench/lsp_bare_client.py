#!/usr/bin/env python3
"""The reference for bench/lsp.cpp: the same requests sent to the same server
by a bare client (blocking reads, no editor). Prints one line per figure.
Usage: lsp_bare_client.py <root> <main.c> <def-line> <def-col> <comp-line> <comp-col> <server...>"""
import json, os, subprocess, sys, time

root, main = sys.argv[1], sys.argv[2]
def_pos = {"line": int(sys.argv[3]), "character": int(sys.argv[4])}
comp_pos = {"line": int(sys.argv[5]), "character": int(sys.argv[6])}
start = time.monotonic()
proc = subprocess.Popen(sys.argv[7:], cwd=root, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL)
next_id = 0


def send(msg):
    body = json.dumps(msg).encode()
    proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    proc.stdin.flush()


last_parse = 0.0


def read():
    global last_parse
    length = 0
    while True:
        line = proc.stdout.readline().strip()
        if not line:
            break
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    body = proc.stdout.read(length)
    t = time.monotonic()
    msg = json.loads(body)
    last_parse = time.monotonic() - t
    return msg


def request(method, params):
    global next_id
    next_id += 1
    send({"jsonrpc": "2.0", "id": next_id, "method": method, "params": params})
    while True:
        msg = read()
        if msg.get("id") == next_id and "method" not in msg:
            return msg
        if "method" in msg and "id" in msg:
            send({"jsonrpc": "2.0", "id": msg["id"], "result": None})


uri = "file://" + main
request("initialize", {"processId": os.getpid(), "rootUri": "file://" + root, "capabilities": {}})
send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
      "params": {"textDocument": {"uri": uri, "languageId": "c", "version": 1, "text": open(main).read()}}})
while True:
    msg = read()
    if msg.get("method") == "textDocument/publishDiagnostics" and msg["params"]["uri"] == uri:
        break
# From the server's start, as the editor's figure is from opening the file.
print("first diagnostics ms %.1f" % ((time.monotonic() - start) * 1000))
for name, method, pos in (("definition", "textDocument/definition", def_pos),
                          ("completion", "textDocument/completion", comp_pos)):
    times = []
    for _ in range(10):
        t = time.monotonic()
        request(method, {"textDocument": {"uri": uri}, "position": pos})
        times.append((time.monotonic() - t) * 1000)
    times.sort()
    print("%s ms %.1f" % (name, times[len(times) // 2]))
# 1,000 warnings in errors.c (the text the benchmark gives the editor): the
# longest this client is busy at a stretch is reading that one message.
text = '#include "lib.h"\n\n' + "".join("char value%d = 1000 + %d;\n" % (i, i) for i in range(1000))
errors = "file://" + os.path.join(root, "errors.c")
send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
      "params": {"textDocument": {"uri": errors, "languageId": "c", "version": 1, "text": text}}})
while True:
    msg = read()
    if msg.get("method") == "textDocument/publishDiagnostics" and msg["params"]["uri"] == errors \
            and len(msg["params"]["diagnostics"]) >= 900:
        break
print("diagnostics parse ms %.1f" % (last_parse * 1000))
request("shutdown", None)
send({"jsonrpc": "2.0", "method": "exit"})
proc.wait(timeout=5)
