#!/usr/bin/env python3
"""End-to-end checks of large downloads with real clients on loopback: aria2c in four
segments, wget and curl resuming a 5 GiB file past its 4 GiB mark and resuming a file
they already have whole, and Chromium downloading a 200 MiB file. The 5 GiB file is
sparse, with random marker blocks where the resume matters, so the suite needs little
disk and time. Usage:
    end_to_end_downloads.py PROGRAM BUILD_FOLDER
"""
import os
import re
import shutil
import sys
import unittest

from support import (ServedSuite, check_same_bytes, chromium, digest, exchange, log_line, request_text, run,
                     write_random, write_sparse)

MIB, GIB = 1 << 20, 1 << 30
SEGMENTED_SIZE = 50 * MIB
LARGE_SIZE = 5 * GIB
# The local copy ends 32 MiB and some bytes before the end, well past 4 GiB, so a
# range start kept in 32 bits would name an offset near 1 GiB instead.
RESUME_AT = LARGE_SIZE - 32 * MIB - 12345
DOWNLOAD_SIZE = 200 * MIB
RESUMING_CLIENTS = ("wget", "curl")


class Downloads(ServedSuite):
    @classmethod
    def fill_root(cls):
        cls.segmented = os.path.join(cls.root, "segmented.bin")
        write_random(cls.segmented, SEGMENTED_SIZE + 77)
        cls.markers = {
            4 * GIB - 4096: os.urandom(64 * 1024),  # across the 4 GiB mark, in the local part
            RESUME_AT - 300_000: os.urandom(MIB),  # across the resume point
            LARGE_SIZE - 65536: os.urandom(65536),  # the last bytes
        }
        # One copy for each resuming client, so that each finds its own log line.
        for name in ("film.bin", *(f"film-{client}.bin" for client in RESUMING_CLIENTS)):
            write_sparse(os.path.join(cls.root, name), LARGE_SIZE, cls.markers)
        cls.large = os.path.join(cls.root, "film.bin")
        cls.download = os.path.join(cls.root, "download.bin")
        write_random(cls.download, DOWNLOAD_SIZE)

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path)
        return path

    def test_aria2c_downloads_in_four_segments(self):
        folder = self.folder("aria2c")
        log = os.path.join(folder, "aria2c.log")
        # A 1 MiB smallest segment lets aria2c really split the file four ways; one
        # try each, so that a segment that goes wrong is not quietly fetched again. The
        # speed limit keeps the first connection from fetching the whole file before the
        # others have their replies, as it can against a slow (sanitized) build.
        result = run("aria2c", "-x4", "-s4", "-k1M", "--max-tries=1", "--timeout=30", "--max-download-limit=25M",
                     "--file-allocation=none", "--console-log-level=warn", "--enable-color=false",
                     "--summary-interval=0", "--download-result=full", "--log", log, "--log-level=info",
                     "--dir", folder, "--out", "segmented.bin", self.base + "/segmented.bin", check=False)
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        errors = [line for line in output.splitlines() if re.search(r"ERROR|WARN|errorCode|\|ERR ", line)]
        self.assertEqual(errors, [], output)
        self.assertEqual(digest(os.path.join(folder, "segmented.bin")), digest(self.segmented))
        # aria2c itself checks each reply's Content-Range against what it asked for;
        # its log shows that the segments were really asked for and answered as ranges.
        with open(log, encoding="utf-8", errors="replace") as file:
            partial = re.findall(r"Response received:\nHTTP/1.1 206 Partial Content\n", file.read())
        self.assertGreaterEqual(len(partial), 3, "aria2c did not get its segments as ranges")

    def local_part(self, folder, name):
        """A sparse copy of the first RESUME_AT bytes of the large file."""
        path = os.path.join(folder, name)
        write_sparse(path, RESUME_AT, {offset: data[:max(0, RESUME_AT - offset)]
                                       for offset, data in self.markers.items() if offset < RESUME_AT})
        return path

    def check_resumed(self, path):
        self.assertEqual(os.path.getsize(path), LARGE_SIZE)
        # What the client wrote itself: from before the resume point to the end.
        start = RESUME_AT - MIB
        self.assertEqual(digest(path, start), digest(self.large, start), "the resumed tail differs")
        first = min(self.markers)
        self.assertEqual(digest(path, first, 65536), digest(self.large, first, 65536), "the kept part changed")

    def test_wget_and_curl_resume_past_4_gib(self):
        # Each client, and what it shows when the server answered its resume with a 206.
        clients = {
            "wget": (lambda path: ["wget", "-c", "--tries=1", "--timeout=30", "--progress=dot:giga",
                                   "--directory-prefix", os.path.dirname(path)],
                     lambda result: "awaiting response... 206 Partial Content" in result.stderr),
            "curl": (lambda path: ["curl", "--silent", "--show-error", "--max-time", "120", "-C", "-",
                                   "-w", "%{http_code}", "-o", path],
                     lambda result: result.stdout == "206"),
        }
        for name in RESUMING_CLIENTS:
            arguments, answered_206 = clients[name]
            with self.subTest(client=name):
                file = f"film-{name}.bin"
                path = self.local_part(self.folder("resume-" + name), file)
                result = run(*arguments(path), f"{self.base}/{file}", check=False)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr[:3000])
                self.assertTrue(answered_206(result), result.stdout + result.stderr[:3000])
                self.check_resumed(path)
                os.remove(path)
                self.program.wait_for_log(lambda log: log_line(f"/{file}", "HTTP/1.1 206 Partial Content") in log)
        # The head that both got, exactly.
        reply = exchange(self.program.port, request_text("HEAD", "/film.bin", f"Range: bytes={RESUME_AT}-"))
        self.assertEqual(reply.status, "HTTP/1.1 206 Partial Content")
        self.assertEqual(reply.header("Content-Range"), f"bytes {RESUME_AT}-{LARGE_SIZE - 1}/{LARGE_SIZE}")
        self.assertEqual(reply.header("Content-Length"), str(LARGE_SIZE - RESUME_AT))

    def test_resuming_a_complete_file_reports_it_complete(self):
        size = os.path.getsize(self.segmented)
        folder = self.folder("complete")
        path = os.path.join(folder, "segmented.bin")
        shutil.copyfile(self.segmented, path)
        before = digest(path)
        wget = run("wget", "-c", "--tries=1", "--timeout=30", "--directory-prefix", folder,
                   self.base + "/segmented.bin", check=False)
        self.assertEqual(wget.returncode, 0, wget.stderr)
        self.assertIn("416 Range Not Satisfiable", wget.stderr)
        self.assertIn("already fully retrieved", wget.stderr)
        # curl takes the 416 with "bytes */SIZE" for a finished download: exit 0 and the
        # file left as it was.
        curl = run("curl", "--silent", "--show-error", "--max-time", "60", "-C", "-", "-w", "%{http_code}",
                   "-o", path, self.base + "/segmented.bin", check=False)
        self.assertEqual((curl.returncode, curl.stdout), (0, "416"), curl.stderr)
        self.assertEqual((os.path.getsize(path), digest(path)), (size, before), "the complete file changed")
        # Past 4 GiB as well: the size, not a 32-bit remainder of it, is the end.
        for first, status, content_range in [
                (LARGE_SIZE, "HTTP/1.1 416 Range Not Satisfiable", f"bytes */{LARGE_SIZE}"),
                (LARGE_SIZE - 1, "HTTP/1.1 206 Partial Content", f"bytes {LARGE_SIZE - 1}-{LARGE_SIZE - 1}/{LARGE_SIZE}")]:
            with self.subTest(first=first):
                reply = exchange(self.program.port, request_text("GET", "/film.bin", f"Range: bytes={first}-"))
                self.assertEqual((reply.status, reply.header("Content-Range")), (status, content_range))
                if status.startswith("HTTP/1.1 206"):
                    check_same_bytes(self, reply.body, self.markers[LARGE_SIZE - 65536][-1:])

    def test_chromium_downloads_a_large_file_whole(self):
        saved = os.path.join(self.folder("chromium"), "download.bin")
        outcome = chromium("download.mjs", self.base + "/", "download.bin", saved)
        self.assertEqual(outcome, {"failure": None, "suggestedFilename": "download.bin"})
        self.assertEqual(os.path.getsize(saved), DOWNLOAD_SIZE)
        self.assertEqual(digest(saved), digest(self.download))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
