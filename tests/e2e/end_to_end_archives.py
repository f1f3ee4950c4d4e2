#!/usr/bin/env python3
"""End-to-end checks of folders downloaded as one archive (?zip) with the real program
and Debian's tools on loopback. A tree with nested and empty folders, awkward names
(spaces, '#', '%', '&', Japanese, Cyrillic, one that is not UTF-8), a link loop and
a 5 GiB sparse file with random marker blocks (and a file after it, past 4 GiB) is
tested by unzip, 7z, bsdtar and Python's zipfile, and extracted; so is a tree of
70,000 empty files. A medium tree is downloaded by Chromium from the listing's
link, resumed by curl and wget after a cut and fetched by aria2c in four segments.
The 5 GiB archive is saved sparse (its runs of zeros as holes), so the suite needs
little disk. Usage:
    end_to_end_archives.py PROGRAM BUILD_FOLDER
"""
import os
import re
import socket
import subprocess
import sys
import time
import unittest
import zipfile

from support import (ServedSuite, check_same_bytes, chromium, client, digest, exchange, request_text, run,
                     write_random, write_sparse)

MIB, GIB = 1 << 20, 1 << 30
FILM_SIZE = 5 * GIB
# Even seconds, so that the MS-DOS times (2 s steps) and the extended timestamp agree.
TREE_TIME = 1700000000
NOT_UTF8 = b"caf\xe9 menu.txt"
MANY = 70_000
LINK_TEXT = "Download this folder as one .zip file"


def tree_files():
    """The tree's entries below it, as {relative path (bytes): content or None for a
    folder}, the film left out (it is checked apart)."""
    return {
        b"a": None,
        b"a/b": None,
        b"a/b/c.txt": b"nested three deep",
        b"a/notes.txt": b"notes",
        b"empty": None,
        b"a b#c%d&e.txt": b"spaces and marks",
        "日本語".encode(): None,
        "日本語/写真.txt".encode(): "Japanese".encode(),
        "Фото.txt".encode(): "Cyrillic".encode(),
        NOT_UTF8: b"latin-1",
        b"zz-after.txt": b"after the film, past 4 GiB",
    }


def download_sparse(port, url, path, seconds=300):
    """GETs url and saves the body at path, its runs of zeros as holes; returns the
    reply's head as text."""
    deadline = time.time() + seconds
    with socket.create_connection(("127.0.0.1", port), timeout=60) as connection, open(path, "wb") as out:
        connection.sendall(request_text("GET", url).encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(65536)
            if not chunk:
                raise AssertionError(f"the reply ended in its head: {data!r}")
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        buffer = bytearray(8 * MIB)
        zeros = bytes(len(buffer))
        pending = memoryview(buffer)
        filled = len(body)
        buffer[:filled] = body
        while time.time() < deadline:
            count = connection.recv_into(pending[filled:])
            filled += count
            if count == 0 or filled == len(buffer):
                block = pending[:filled]
                if block == zeros[:filled]:
                    out.seek(filled, os.SEEK_CUR)
                else:
                    out.write(block)
                filled = 0
            if count == 0:
                out.truncate()
                return head.decode("latin-1")
    raise AssertionError("the download did not end in time")


def in_utf8(*arguments, **options):
    """Runs a tool in a UTF-8 locale, as a desktop's terminal does, so that it shows and
    makes names in any language as they are."""
    return run("env", "LC_ALL=C.UTF-8", *arguments, **options)


def walk_tree(top):
    """What a folder holds below it: {relative path (bytes): content or None}, links
    not included."""
    found = {}
    top = os.fsencode(top)
    for folder, folders, files in os.walk(top):
        for name in folders + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, top)
            if os.path.islink(path):
                continue
            if os.path.isdir(path):
                found[relative] = None
            else:
                with open(path, "rb") as file:
                    found[relative] = file.read()
    return found


class Archives(ServedSuite):
    @classmethod
    def fill_root(cls):
        tree = os.path.join(cls.root, "tree")
        for relative, content in tree_files().items():
            path = os.path.join(os.fsencode(tree), relative)
            if content is None:
                os.makedirs(path, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as file:
                    file.write(content)
        os.symlink("..", os.path.join(tree, "a", "loop"))  # back to the tree: left out
        cls.markers = {4 * GIB - 4096: os.urandom(64 * 1024), FILM_SIZE - MIB: os.urandom(MIB)}
        cls.film = os.path.join(tree, "film.bin")
        write_sparse(cls.film, FILM_SIZE, cls.markers)
        for folder, folders, files in os.walk(os.fsencode(tree)):
            for name in folders + files:
                os.utime(os.path.join(folder, name), (TREE_TIME, TREE_TIME), follow_symlinks=False)
        many = os.path.join(cls.root, "many")
        os.makedirs(many)
        for index in range(MANY):
            open(os.path.join(many, f"entry-{index:05d}"), "wb").close()
        medium = os.path.join(cls.root, "medium")
        os.makedirs(os.path.join(medium, "inner", "deeper"))
        write_random(os.path.join(medium, "film.bin"), 40 * MIB + 333)
        for index in range(50):
            with open(os.path.join(medium, "inner", f"photo-{index:02d}.jpg"), "wb") as photo:
                photo.write(os.urandom(1000 + index * 997))
        with open(os.path.join(medium, "inner", "deeper", "note.txt"), "w") as note:
            note.write("deep")

    def setUp(self):
        self.program.wait_for_log(lambda log: "Server bound" in log)

    def archive_path(self, name):
        return os.path.join(self.work, name)

    def check_tools(self, archive, entry_count):
        """unzip -t, 7z t and bsdtar -tvf pass the archive; returns bsdtar's names."""
        unzip = in_utf8("unzip", "-t", archive, seconds=600, check=False)
        self.assertEqual(unzip.returncode, 0, unzip.stdout[-3000:])
        self.assertIn("No errors detected in compressed data", unzip.stdout)
        seven = in_utf8("7z", "t", archive, seconds=600, check=False)
        self.assertEqual(seven.returncode, 0, seven.stdout[-3000:])
        self.assertIn("Everything is Ok", seven.stdout)
        listing = in_utf8("bsdtar", "-tvf", archive, text=False)
        names = [line.split(None, 8)[8] for line in listing.stdout.splitlines()]
        self.assertEqual(len(names), entry_count)
        return names

    def check_zipfile(self, archive, expected_names):
        """Python's zipfile: testzip, the names (with the UTF-8 flag exactly where a
        name is UTF-8), sizes and MS-DOS times; returns its entries."""
        with zipfile.ZipFile(archive) as opened:
            self.assertIsNone(opened.testzip())
            entries = opened.infolist()
        names = []
        for entry in entries:
            utf8 = bool(entry.flag_bits & 0x800)
            raw = entry.filename.encode("utf-8" if utf8 else "cp437")
            names.append(raw)
            try:
                raw.decode("utf-8")
                self.assertTrue(utf8, raw)
            except UnicodeDecodeError:
                self.assertFalse(utf8, raw)
            self.assertEqual(entry.compress_type, zipfile.ZIP_STORED)
        self.assertEqual(names, expected_names)
        return entries

    def test_tools_pass_the_tree_and_extract_it(self):
        archive = self.archive_path("tree.zip")
        head = download_sparse(self.program.port, "/tree/?zip", archive)
        self.assertIn("\r\nContent-Type: application/zip\r\n", head)
        self.assertIn(f"\r\nContent-Length: {os.path.getsize(archive)}\r\n", head)
        expected = tree_files()
        # Each folder's entries in the listing's order, then its folders' content.
        order = [b"a/", b"a b#c%d&e.txt", NOT_UTF8, b"empty/", b"film.bin", b"zz-after.txt", "Фото.txt".encode(),
                 "日本語/".encode(), b"a/b/", b"a/notes.txt", b"a/b/c.txt", "日本語/写真.txt".encode()]
        # bsdtar shows the bytes of a name that is not UTF-8 escaped.
        names = self.check_tools(archive, len(order))
        self.assertEqual([name for name in names if not name.startswith(b"caf")],
                         [name for name in order if name != NOT_UTF8])
        entries = self.check_zipfile(archive, order)
        local = time.localtime(TREE_TIME)
        for entry in entries:
            self.assertEqual(entry.date_time, tuple(local[:5]) + (local.tm_sec // 2 * 2,), entry.filename)
        by_name = {entry.filename: entry for entry in entries}
        self.assertEqual(by_name["film.bin"].file_size, FILM_SIZE)
        self.assertGreater(by_name["zz-after.txt"].header_offset, 4 * GIB)

        # Extracted by each tool: the same tree, the same times. The film goes through
        # a pipe into a comparison instead of onto the disk.
        for tool, command in (("bsdtar", ["bsdtar", "-xf", archive, "--exclude", "film.bin", "-C", "{}"]),
                              ("7z", ["7z", "x", archive, "-x!film.bin", "-o{}"]),
                              ("unzip", ["unzip", "-q", archive, "-x", "film.bin", "-d", "{}"])):
            with self.subTest(tool=tool):
                out = self.archive_path("out-" + tool)
                os.makedirs(out)
                in_utf8(*[part.format(out) for part in command], seconds=300, text=False)
                extracted, want = walk_tree(out), dict(expected)
                if tool == "unzip":
                    # Info-ZIP's unzip makes a name of its own of one that is not
                    # UTF-8 (it drops bytes); the others keep its bytes as they are.
                    del want[NOT_UTF8]
                    extracted = {path: content for path, content in extracted.items() if not path.startswith(b"caf")}
                self.assertEqual(extracted, want)
                for path, content in want.items():
                    if content is not None:
                        self.assertEqual(int(os.stat(os.path.join(os.fsencode(out), path)).st_mtime), TREE_TIME, path)
        with subprocess.Popen([client("bsdtar"), "-xOf", archive, "film.bin"], stdout=subprocess.PIPE) as extract:
            compared = subprocess.run(["cmp", "-", self.film], stdin=extract.stdout, capture_output=True, timeout=600)
            extract.stdout.close()
            self.assertEqual(extract.wait(timeout=600), 0)
        self.assertEqual(compared.returncode, 0, compared.stdout + compared.stderr)

        # Ranges from every part of it, past 4 GiB too, equal the archive's bytes.
        film = by_name["film.bin"]
        after = by_name["zz-after.txt"]
        size = os.path.getsize(archive)
        data_start = film.header_offset + 30 + len("film.bin") + 20 + 9
        for first, last in [(film.header_offset + 3, data_start + 100),
                            (data_start + 4 * GIB - 5000, data_start + 4 * GIB + 70000),
                            (data_start + FILM_SIZE - 100, after.header_offset + 40),
                            (size - 2000, size - 30), (size - 50, size - 1)]:
            with self.subTest(first=first, last=last):
                reply = exchange(self.program.port, request_text("GET", "/tree/?zip", f"Range: bytes={first}-{last}"))
                self.assertEqual(reply.status, "HTTP/1.1 206 Partial Content")
                with open(archive, "rb") as whole:
                    whole.seek(first)
                    check_same_bytes(self, reply.body, whole.read(last - first + 1))
        head_reply = exchange(self.program.port, request_text("HEAD", "/tree/?zip"))
        self.assertEqual(head_reply.header("Content-Length"), str(size))
        os.remove(archive)

    def test_tools_pass_seventy_thousand_entries(self):
        archive = self.archive_path("many.zip")
        download_sparse(self.program.port, "/many/?zip", archive)
        order = [f"entry-{index:05d}".encode() for index in range(MANY)]
        self.assertEqual(self.check_tools(archive, MANY), order)
        self.check_zipfile(archive, order)
        out = self.archive_path("out-many")
        os.makedirs(out)
        run("unzip", "-q", archive, "-d", out, seconds=300)
        self.assertEqual(sorted(os.listdir(out)), [name.decode() for name in order])

    def reference(self):
        """The medium tree's archive, fetched whole by curl."""
        path = self.archive_path("medium-reference.zip")
        if not os.path.exists(path):
            run("curl", "--silent", "--show-error", "--max-time", "120", "-o", path, self.base + "/medium/?zip")
        return path

    def test_chromium_downloads_from_the_listing_link(self):
        saved = self.archive_path("chromium-medium.zip")
        outcome = chromium("download.mjs", self.base + "/medium/", LINK_TEXT, saved)
        self.assertEqual(outcome, {"failure": None, "suggestedFilename": "medium.zip"})
        self.assertEqual(digest(saved), digest(self.reference()))

    def test_curl_and_wget_resume_after_a_cut(self):
        reference = self.reference()
        size = os.path.getsize(reference)
        for name, command, cut in (
                ("curl", ["curl", "--silent", "--show-error", "--max-time", "120", "-C", "-", "-w", "%{http_code}",
                          "-o"], 20 * MIB + 12345),
                ("wget", ["wget", "-c", "--tries=1", "--timeout=30", "-O"], size - 3000)):
            with self.subTest(client=name):
                path = self.archive_path(f"cut-{name}.zip")
                with open(reference, "rb") as whole, open(path, "wb") as part:
                    part.write(whole.read(cut))
                result = run(*command, path, self.base + "/medium/?zip", check=False)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr[-3000:])
                self.assertTrue(result.stdout == "206" or "206 Partial Content" in result.stderr,
                                result.stdout + result.stderr[-3000:])
                self.assertEqual(digest(path), digest(reference))

    def test_aria2c_downloads_in_four_segments(self):
        folder = self.archive_path("aria2c")
        log = os.path.join(folder, "aria2c.log")
        os.makedirs(folder)
        result = run("aria2c", "-x4", "-s4", "-k1M", "--max-tries=1", "--timeout=30", "--max-download-limit=10M",
                     "--file-allocation=none", "--console-log-level=warn", "--enable-color=false",
                     "--summary-interval=0", "--log", log, "--log-level=info", "--dir", folder, "--out", "medium.zip",
                     self.base + "/medium/?zip", check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(digest(os.path.join(folder, "medium.zip")), digest(self.reference()))
        with open(log, encoding="utf-8", errors="replace") as file:
            partial = re.findall(r"Response received:\nHTTP/1.1 206 Partial Content\n", file.read())
        self.assertGreaterEqual(len(partial), 3, "aria2c did not get its segments as ranges")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
