#!/usr/bin/env python3
"""Python's json on the app's snapshot bytes, as work equal to the app's:
"load" loads the text and base64-decodes the photos (what restore does);
"full" goes on to base64-encode them again and dump (restore and a save).
Prints the best CPU time of five rounds in milliseconds.

Usage: python_snapshot.py PREFS_FILE [load|full] [KEY]
"""
import base64
import json
import sys
import time


def value(data, key):
    """One key's value from the preferences file: a header line, then for
    each key "key<TAB>length<LF>value<LF>"."""
    at = data.index(b"\n") + 1
    while at < len(data):
        tab = data.index(b"\t", at)
        newline = data.index(b"\n", tab)
        length = int(data[tab + 1:newline])
        if data[at:tab] == key:
            return data[newline + 1:newline + 1 + length]
        at = newline + 1 + length + 1
    raise KeyError(key)


def main():
    raw = open(sys.argv[1], "rb").read()
    full = (sys.argv[2] if len(sys.argv) > 2 else "full") == "full"
    key = (sys.argv[3] if len(sys.argv) > 3 else "mivo.state").encode()
    text = value(raw, key)
    best = float("inf")
    for _ in range(5):
        start = time.process_time()
        snapshot = json.loads(text)
        for item in snapshot["items"]:
            item["photo"] = base64.b64decode(item["photo"])
        if full:
            for item in snapshot["items"]:
                item["photo"] = base64.b64encode(item["photo"]).decode()
            json.dumps(snapshot, ensure_ascii=False, separators=(",", ":"))
        best = min(best, time.process_time() - start)
    print(f"{best * 1000:.1f}")


if __name__ == "__main__":
    main()
