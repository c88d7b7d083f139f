#!/usr/bin/env python3
"""A small language server for the module's tests.

It keeps its own copy of each open document (applying incremental changes in
the negotiated position encoding), writes that copy to $FAKE_DUMP/<name> after
every change, and answers from plain text rules:
  diagnostics  one error per occurrence of "ERROR", one warning per "WARN"
  definition   the first line of an open document or a file of the root
               folder holding "def <word>"
  references   every occurrence of the word in the open documents
  hover        "hover: <word>"
  rename       every occurrence in the open documents and the root's files
  formatting   trailing blanks removed
  completion   "alpha_long" (with a textEdit over the word) and "beta"
  symbols      a function per "def <word>", holding a variable "local"
$FAKE_MODE changes the behaviour: "crash" exits after each didOpen, "garbage"
writes junk and a 40 MB message before its first diagnostics, "stale" marks
diagnostics with an old version, "utf8" agrees on UTF-8 positions.
"""
import bisect, json, os, re, sys, urllib.parse, urllib.request

MODE = os.environ.get("FAKE_MODE", "")
DUMP = os.environ.get("FAKE_DUMP", "")
ENC = "utf-8" if MODE == "utf8" else "utf-16"
docs = {}
versions = {}
root = os.getcwd()
inp = sys.stdin.buffer
out = sys.stdout.buffer
sent_garbage = False


def send(msg):
    body = json.dumps(msg).encode()
    out.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    out.flush()


def read():
    length = None
    while True:
        line = inp.readline()
        if not line:
            sys.exit(0)
        line = line.strip()
        if not line:
            break
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    return json.loads(inp.read(length))


def path_of(uri):
    return urllib.request.url2pathname(urllib.parse.urlparse(uri).path)


def lines_of(text):
    return re.split(r"\r\n|\r|\n", text)


def units(s):
    return len(s.encode("utf-16-le")) // 2 if ENC == "utf-16" else len(s.encode())


def col_to_index(line, character):
    n = 0
    for i, ch in enumerate(line):
        if n >= character:
            return i
        n += units(ch)
    return len(line)


def offset(text, pos):
    # Offset in characters of a position, line ends as they are in text.
    starts = [0]
    for m in re.finditer(r"\r\n|\r|\n", text):
        starts.append(m.end())
    line = min(pos["line"], len(starts) - 1)
    end = re.search(r"\r\n|\r|\n", text[starts[line]:])
    content = text[starts[line]:starts[line] + (end.start() if end else len(text))]
    return starts[line] + col_to_index(content, pos["character"])


def position(text, index):
    before = text[:index]
    ls = lines_of(before)
    return {"line": len(ls) - 1, "character": units(ls[-1])}


def word_at(text, pos):
    i = offset(text, pos)
    s = i
    while s > 0 and (text[s - 1].isalnum() or text[s - 1] == "_"):
        s -= 1
    e = i
    while e < len(text) and (text[e].isalnum() or text[e] == "_"):
        e += 1
    return text[s:e]


def occurrences(text, word):
    return [m.start() for m in re.finditer(r"\b%s\b" % re.escape(word), text)]


def rng(text, start, end):
    return {"start": position(text, start), "end": position(text, end)}


def root_files():
    for name in sorted(os.listdir(root)):
        p = os.path.join(root, name)
        if os.path.isfile(p) and name.endswith((".c", ".txt", ".py")):
            yield p


def publish(uri):
    global sent_garbage
    text = docs[uri]
    diags = []
    # Line starts once per document, so thousands of diagnostics stay quick.
    starts = [0] + [m.end() for m in re.finditer(r"\r\n|\r|\n", text)]

    def pos(index):
        line = bisect.bisect_right(starts, index) - 1
        return {"line": line, "character": units(text[starts[line]:index])}

    for word, sev in (("ERROR", 1), ("WARN", 2)):
        for i in occurrences(text, word):
            diags.append({"range": {"start": pos(i), "end": pos(i + len(word))}, "severity": sev,
                          "message": "%s here" % word.lower()})
    if MODE == "garbage" and not sent_garbage:
        sent_garbage = True
        out.write(b"this is no header\r\n\r\n{}")
        out.write(b"Content-Length: 99999999999999999999999\r\n\r\n")
        out.write(b"Content-Length: 40000000\r\n\r\n" + b" " * 40000000)
        out.write(b"Content-Length: 5\r\n\r\nnope!")
        out.flush()
    version = versions[uri] - 1 if MODE == "stale" else versions[uri]
    send({"jsonrpc": "2.0", "method": "textDocument/publishDiagnostics",
          "params": {"uri": uri, "version": version, "diagnostics": diags}})


def dump(uri):
    if DUMP:
        with open(os.path.join(DUMP, os.path.basename(path_of(uri))), "w", encoding="utf-8", newline="") as f:
            f.write(docs[uri])


def answer(msg, result):
    send({"jsonrpc": "2.0", "id": msg["id"], "result": result})


while True:
    msg = read()
    method = msg.get("method")
    params = msg.get("params", {})
    if method == "initialize":
        answer(msg, {"capabilities": {
            "positionEncoding": ENC,
            "textDocumentSync": {"openClose": True, "change": 2, "save": True},
            "hoverProvider": True, "definitionProvider": True, "declarationProvider": True,
            "referencesProvider": True, "renameProvider": True, "documentFormattingProvider": True,
            "documentSymbolProvider": True,
            "completionProvider": {"triggerCharacters": ["."]},
            "signatureHelpProvider": {"triggerCharacters": ["("]}}})
    elif method == "shutdown":
        answer(msg, None)
    elif method == "exit":
        sys.exit(0)
    elif method == "textDocument/didOpen":
        td = params["textDocument"]
        docs[td["uri"]] = td["text"]
        versions[td["uri"]] = td["version"]
        dump(td["uri"])
        if MODE == "crash":
            sys.exit(3)
        publish(td["uri"])
    elif method == "textDocument/didChange":
        uri = params["textDocument"]["uri"]
        versions[uri] = params["textDocument"]["version"]
        for change in params["contentChanges"]:
            if "range" in change:
                t = docs[uri]
                s = offset(t, change["range"]["start"])
                e = offset(t, change["range"]["end"])
                docs[uri] = t[:s] + change["text"] + t[e:]
            else:
                docs[uri] = change["text"]
        dump(uri)
        publish(uri)
    elif method == "textDocument/didClose":
        docs.pop(params["textDocument"]["uri"], None)
    elif method == "textDocument/definition" or method == "textDocument/declaration":
        word = word_at(docs[params["textDocument"]["uri"]], params["position"])
        result = None
        sources = [(u, t) for u, t in docs.items()]
        for p in root_files():
            u = "file://" + urllib.request.pathname2url(p)
            if u not in docs:
                sources.append((u, open(p, encoding="utf-8").read()))
        for u, t in sources:
            i = t.find("def " + word)
            if word and i >= 0:
                result = {"uri": u, "range": rng(t, i + 4, i + 4 + len(word))}
                break
        answer(msg, result)
    elif method == "textDocument/references":
        word = word_at(docs[params["textDocument"]["uri"]], params["position"])
        answer(msg, [{"uri": u, "range": rng(t, i, i + len(word))} for u, t in docs.items() for i in occurrences(t, word)])
    elif method == "textDocument/hover":
        word = word_at(docs[params["textDocument"]["uri"]], params["position"])
        answer(msg, {"contents": {"kind": "plaintext", "value": "hover: " + word}})
    elif method == "textDocument/rename":
        word = word_at(docs[params["textDocument"]["uri"]], params["position"])
        changes = {}
        for u, t in docs.items():
            changes[u] = [{"range": rng(t, i, i + len(word)), "newText": params["newName"]} for i in occurrences(t, word)]
        for p in root_files():
            u = "file://" + urllib.request.pathname2url(p)
            if u not in docs:
                t = open(p, encoding="utf-8", newline="").read()
                edits = [{"range": rng(t, i, i + len(word)), "newText": params["newName"]} for i in occurrences(t, word)]
                if edits:
                    changes[u] = edits
        answer(msg, {"changes": changes})
    elif method == "textDocument/formatting":
        t = docs[params["textDocument"]["uri"]]
        edits = []
        for m in re.finditer(r"[ \t]+(?=\r\n|\r|\n|$)", t):
            edits.append({"range": rng(t, m.start(), m.end()), "newText": ""})
        answer(msg, edits)
    elif method == "textDocument/completion":
        uri = params["textDocument"]["uri"]
        t = docs[uri]
        i = offset(t, params["position"])
        s = i
        while s > 0 and (t[s - 1].isalnum() or t[s - 1] == "_"):
            s -= 1
        answer(msg, {"isIncomplete": False, "items": [
            {"label": " alpha_long(int)", "textEdit": {"range": rng(t, s, i), "newText": "alpha_long()"}},
            {"label": "beta", "insertText": "beta"}]})
    elif method == "textDocument/documentSymbol":
        t = docs[params["textDocument"]["uri"]]
        symbols = []
        for m in re.finditer(r"def (\w+)", t):
            inner = [{"name": "local", "kind": 13, "range": rng(t, m.start(), m.end()),
                      "selectionRange": rng(t, m.start(1), m.end(1))}]
            symbols.append({"name": m.group(1), "kind": 12, "range": rng(t, m.start(), m.end()),
                            "selectionRange": rng(t, m.start(1), m.end(1)), "children": inner})
        answer(msg, symbols)
    elif "id" in msg and method:
        send({"jsonrpc": "2.0", "id": msg["id"], "error": {"code": -32601, "message": "unknown"}})
