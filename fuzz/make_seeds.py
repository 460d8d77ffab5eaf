#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/). Run from anywhere:
    python3 fuzz/make_seeds.py
Cipher seeds are made with the openssl command line tool from the default key and IV."""
import base64
import gzip
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = b"Qe4TbVr8LpZw1XnKc7HyFm2DgJu5SoAi"
# The IV the default 16-byte constant yields: "Rhythmora", e-acute, U+FFFD, "-1", cut to 16 bytes.
IV = bytes([0x52, 0x68, 0x79, 0x74, 0x68, 0x6D, 0x6F, 0x72, 0x61, 0xC3, 0xA9, 0xEF, 0xBF, 0xBD, 0x2D, 0x31])

SONGS = ('[[2017,"Lights","The Band","normal","coin","300","",100,"img.png","Zigzag",128.5,1200,185000,"a;b","1","0","1.5"],'
         '[3017,"Lights","The Band","hard","video",5,"http://127.0.0.1/m.mp3","100","","Flat","90","0","1000","","","",""],'
         '["1002","\\u00c9t\\u00e9 \\ud83c\\udfb5","","normal","star","","",0,"","Zigzag",1e2,0,0,";;","1","1",2]]')
CHART = ('[[1500,"0",2],[2000,"3",1,0,"0.5",0,1.5,7],[2500,"",5],["3000","4","6","","-0.25","","",""],'
         '[3500,"1",3,120,"",30,0.75,9,"extra"],[4000,2,4]]')
PATTERNS = '[["Zigzag",4,3,2,1,"0.1;-0.1"],["Flat","1","0","0","0",""],["One",0,0,0,1,0.25]]'


def encrypt(plain: bytes) -> bytes:
    return subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", KEY.hex(), "-iv", IV.hex()],
                          input=plain, capture_output=True, check=True).stdout


def write(target: str, name: str, data: bytes) -> None:
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def prefs_input(main: bytes, wal: bytes = b"", flags: int = 0) -> bytes:
    """The prefs target's input: flags, the main file's length, the main file, its log."""
    return bytes([flags]) + struct.pack("<I", len(main)) + main + wal


def prefs_files(rows, wal_rows=(), page_size=1024):
    """A preference database as the store writes it; `wal_rows` stay in its log, uncheckpointed."""
    folder = tempfile.mkdtemp()
    try:
        path = os.path.join(folder, "prefs.db")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA page_size=%d" % page_size)
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")
        db.executemany("INSERT INTO prefs VALUES (?, ?, ?)", rows)
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        db.execute("PRAGMA wal_autocheckpoint=0")
        for r in wal_rows:
            db.execute("INSERT OR REPLACE INTO prefs VALUES (?, ?, ?)", r)
        # Copied while open: the log still holds its frames.
        main = open(path, "rb").read()
        wal = open(path + "-wal", "rb").read() if os.path.exists(path + "-wal") else b""
        db.close()
        return main, wal
    finally:
        shutil.rmtree(folder)


def prefs_seeds():
    profile = [("firstEnterGame", 0, 1), ("PlayerCoin", 0, 123456), ("PlayerBgmVolume", 1, 0.5),
               ("DailyTime", 2, "03/15/2024 02:15:09"), ("nan", 1, None)]
    levels = [("%dLevelScore" % i, 0, i * 3) for i in range(1, 120)]
    long_values = [("long%d" % i, 2, "x" * (300 * i)) for i in range(1, 8)]
    main, _ = prefs_files(profile)
    yield "profile", prefs_input(main)
    main, _ = prefs_files(profile + levels + long_values)
    yield "levels", prefs_input(main)
    yield "levels-half", prefs_input(main[:len(main) // 2])
    yield "levels-no-header", prefs_input(bytes(100) + main[100:])
    main, wal = prefs_files(profile + levels, [("PlayerCoin", 0, 654321), ("late", 2, "y" * 2000)])
    yield "with-log", prefs_input(main, wal)
    yield "with-log-torn", prefs_input(main, wal[:len(wal) - 100])
    yield "log-only", prefs_input(b"", wal)
    yield "garbage", prefs_input(b"this is not a database at all\n")
    yield "empty", prefs_input(b"")


def lzw(indices: bytes, min_size: int) -> bytes:
    """GIF's variable-width LZW, packed into 255-byte sub-blocks."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    size, next_code, bits, nbits, out = min_size + 1, end + 1, 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    run = b""
    for i in indices:
        step = run + bytes([i])
        if step in table:
            run = step
            continue
        emit(table[run])
        if next_code < 4096:
            table[step] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            size, next_code = min_size + 1, end + 1
        run = bytes([i])
    if run:
        emit(table[run])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_size])
    for k in range(0, len(out), 255):
        blocks += bytes([len(out[k:k + 255])]) + out[k:k + 255]
    return bytes(blocks + b"\0")


def gif(width, height, palette, frames, loop=0, interlace=False) -> bytes:
    """frames: (left, top, w, h, indices, transparent or -1, disposal, delay)."""
    bits = max(1, (len(palette) - 1).bit_length())
    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * ((1 << bits) - len(palette))
    data = b"GIF89a" + width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0xF0 | (bits - 1), 0, 0]) + table
    if loop is not None:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + loop.to_bytes(2, "little") + b"\0"
    for left, top, w, h, indices, transparent, disposal, delay in frames:
        flags = (disposal << 2) | (1 if transparent >= 0 else 0)
        data += bytes([0x21, 0xF9, 4, flags]) + delay.to_bytes(2, "little") + bytes([max(transparent, 0), 0])
        data += b"\x2C" + b"".join(v.to_bytes(2, "little") for v in (left, top, w, h))
        data += bytes([0x40 if interlace else 0]) + lzw(bytes(indices), max(2, bits))
    return data + b";"


def main() -> None:
    for name, data in prefs_seeds():
        write("prefs", name, data)

    for name, kind, text in [("songs", 0, SONGS), ("chart", 1, CHART), ("patterns", 2, PATTERNS),
                             ("song-short", 0, '[[1,"a"]]'), ("chart-bad-kind", 1, '[[1,"1",9]]'),
                             ("not-array", 0, '{"a":[1]}'), ("empty", 1, "[]")]:
        write("records", name, bytes([kind]) + text.encode())

    enc_chart = base64.b64encode(encrypt(CHART.encode()))
    for name, data in [("plain", b"Zm9vYmFy"), ("pad1", b"Zm9vYg=="), ("pad2", b"Zm9vYmE="), ("empty", b""),
                       ("wrapped", b"Zm9v\r\nYmFy\n"), ("chart", enc_chart)]:
        write("base64", name, data)

    for name, plain in [("chart", CHART.encode()), ("empty", b""), ("block", b"0123456789abcdef"),
                        ("songs", SONGS.encode())]:
        write("decrypt", name + ".bin", encrypt(plain))
    write("decrypt", "chart.txt", enc_chart)
    write("decrypt", "short.bin", bytes(range(31)))
    server_seeds()


def server_seeds() -> None:
    h = "Host: a\r\n"
    for name, text in [
        ("get", "GET /a.bin HTTP/1.1\r\n" + h + "\r\n"),
        ("range", "GET /a.bin HTTP/1.1\r\n" + h + "Range: bytes=400-\r\n\r\n"),
        ("suffix", "GET /dir/b.json HTTP/1.1\r\n" + h + "Range: BYTES=-10\r\n\r\n"),
        ("if-range", "GET /a.bin HTTP/1.1\r\n" + h + "Range: bytes=10-19\r\nIf-Range: W/\"x\"\r\n\r\n"),
        ("head-pipelined", "HEAD /a.bin HTTP/1.1\r\n" + h + "\r\nGET /empty HTTP/1.1\r\n" + h +
         "Range: bytes=0-\r\n\r\n"),
        ("link", "GET /link/secret.txt HTTP/1.1\r\n" + h + "\r\n"),
        ("escaped", "GET /My%20Song.mp3?x=1 HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n"),
        ("post", "POST /a.bin HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nhello"),
        ("two-lengths", "POST /a.bin HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!"),
        ("http10", "GET /dir/b.json HTTP/1.0\r\n\r\n"),
    ]:
        write("server", name, text.encode())

    rgbw = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    write("gif", "four-colours.gif", gif(8, 6, rgbw, [(0, 0, 8, 6, [k] * 48, -1, 1, d) for k, d in enumerate([10, 20, 50, 5])]))
    write("gif", "disposal.gif", gif(4, 4, rgbw, [(0, 0, 4, 4, [0] * 16, -1, 1, 10), (1, 1, 2, 2, [1, 1, 1, 3], 3, 2, 10),
                                                 (0, 0, 1, 1, [2], -1, 3, 10), (3, 3, 1, 1, [3], -1, 1, 10),
                                                 (2, 2, 5, 5, [2] * 25, -1, 1, 10)], loop=None))
    write("gif", "interlaced.gif", gif(3, 11, rgbw, [(0, 0, 3, 11, [(y % 4) for y in range(11) for _ in range(3)],
                                                      -1, 0, 0)], interlace=True))
    ramp = [(i, 255 - i, (i * 7) % 256) for i in range(256)]
    write("gif", "ramp.gif", gif(32, 32, ramp, [(0, 0, 32, 32, [(x + y * 3 + f) % 256 for y in range(32) for x in range(32)],
                                                 255, 2, 4) for f in range(3)], loop=2))
    catalogue_seeds()


def gift(package, title="App", depth=0, cut=None):
    fields = [("title", title), ("info", "About " + title), ("packagename", package),
              ("icon_imagePath", "V2/icons/%s.png" % package), ("icon_gifPath", "V2/gifs/%s.gif" % package),
              ("icon_bannerPath", "V2/banners/%s.png" % package)]
    text = "<gift>" + "".join("<%s>%s</%s>" % (k, v, k) for k, v in fields) + "</gift>"
    return "<g>" * depth + text + "</g>" * depth


def catalogue_seeds() -> None:
    """The promotion catalogue as the content build writes it, and the shapes a hostile one takes."""
    head = '<?xml version="1.0" encoding="utf-8"?>\n'
    whole = (head + '<promotion version="2"><featured>' + gift("com.brindle.orbithop", "Orbit Hop") +
             gift("com.rhythmora.game", "Rhythmora") + '</featured><more><group name="casual">' +
             gift("com.brindle.tilegarden", "Tile &amp; Garden", depth=2) + "</group></more></promotion>\n")
    write("catalogue", "catalogue.xml", whole.encode())
    write("catalogue", "cut-short.xml", whole[: whole.find("com.brindle.tilegarden") + 10].encode())
    write("catalogue", "missing-child.xml",
          ("<p>" + gift("com.b.a") + gift("com.b.b").replace("<info>About App</info>", "") + "</p>").encode())
    write("catalogue", "hostile-paths.xml",
          ("<p>" + gift("../../escape") + gift("com.b.x").replace("V2/icons/", "V2/../../") + "</p>").encode())
    lol = '<!ENTITY lol0 "lol">' + "".join('<!ENTITY lol%d "%s">' % (i, ("&lol%d;" % (i - 1)) * 10) for i in range(1, 6))
    write("catalogue", "entities.xml",
          ("<!DOCTYPE p [" + lol + ']><p>' + gift("com.b.e", "&lol5; &#x41; <![CDATA[</gift>]]>") + "</p>").encode())
    write("catalogue", "wrong-end-tag.xml", ("<p>" + gift("com.b.a") + "<gift><title>x</titel></gift></p>").encode())

    # Snapshots: the first byte picks the form (0 packed, 1 JSON, 2 gzip bytes, 3 server answer).
    snap = {"isUpdate": False, "version": 4,
            "person": {"name": "", "avatar": "", "userId": "", "openId": "", "coin": 120, "star": 9},
            "themeList": [2, 5], "songList": [{"id": 1001, "star": 3, "score": 9800, "unlock": True, "fav": True},
                                              {"id": 1002, "star": 0, "score": 0, "unlock": True, "fav": False}]}
    text = json.dumps(snap, separators=(",", ":")).encode()
    gz = gzip.compress(text, mtime=0)
    packed = base64.b64encode(gz)
    for name, data in [("packed", b"\x00" + packed), ("json", b"\x01" + text), ("gzip", b"\x02" + gz),
                       ("json-minimal", b"\x01{}"), ("json-unknown", b'\x01{"version":1,"x":[{"y":null}]}'),
                       ("reply", b'\x03{"head":{"code":"200"},"data":{"per_data":"' + packed + b'"}}'),
                       ("reply-empty", b'\x03{"head":{"code":200},"data":{"per_data":""}}'),
                       ("reply-login", b'\x03{"head":{"code":"200"},"data":{"user_id":"0a1b"}}')]:
        write("snapshot", name, data)


if __name__ == "__main__":
    main()
