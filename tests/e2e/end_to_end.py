#!/usr/bin/env python3
"""End-to-end checks of the real program with real clients on loopback: curl for
whole files, a range start and a resumed download; wget mirroring a listing with
awkward names; Chromium following a listing's link. Usage:
    end_to_end.py PROGRAM BUILD_FOLDER
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build/lintrawen-httpd"
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
HERE = os.path.dirname(os.path.abspath(__file__))

AWKWARD_NAMES = [
    "plain.txt",
    "my file.txt",
    "my r\u00e9sum\u00e9.txt",
    "a&b.txt",
    "less<more>.txt",
    "quote\"d.txt",
    "hash#tag.txt",
    "per%cent.txt",
    "question?.txt",
    "plus+sign.txt",
    "x" * 50 + ".txt",
]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RunningProgram:
    """The real program with its own store, current folder and root."""

    def __init__(self, root, port):
        self.home = tempfile.mkdtemp(prefix="httpd-e2e-")
        config = os.path.join(self.home, "config", "lintrawen-httpd")
        os.makedirs(config, mode=0o700)
        escaped = root.replace("\\", "\\\\").replace('"', '\\"')
        with open(os.path.join(config, "user.reg"), "w", encoding="utf-8") as store:
            store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                        f'"LocalRoot"="{escaped}"\n"ServerPort"=hex:{port & 255:02x},{port >> 8:02x}\n\n')
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                           XDG_RUNTIME_DIR=self.home, QT_QPA_PLATFORM="offscreen")
        self.output = open(os.path.join(self.home, "stdout.txt"), "w+")
        self.process = subprocess.Popen([os.path.abspath(PROGRAM)], cwd=self.home, env=environment,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.port = port
        deadline = time.time() + 20
        while time.time() < deadline:
            if "Server bound to" in self.log():
                return
            time.sleep(0.05)
        raise RuntimeError("the program did not bind: " + self.log())

    def log(self):
        self.output.flush()
        with open(self.output.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="httpd-e2e-root-")
        with open(os.path.join(cls.root, "big.bin"), "wb") as big:
            big.write(os.urandom(3 * 1024 * 1024 + 123))
        listing = os.path.join(cls.root, "awkward")
        os.makedirs(os.path.join(listing, "sub folder"))
        for index, name in enumerate(AWKWARD_NAMES):
            with open(os.path.join(listing, name), "w", encoding="utf-8") as file:
                file.write(f"content {index}\n")
        with open(os.path.join(listing, "sub folder", "inner \u00e9.txt"), "w", encoding="utf-8") as inner:
            inner.write("inner content\n")
        cls.program = RunningProgram(cls.root, free_port())
        cls.base = f"http://127.0.0.1:{cls.program.port}"
        cls.work = tempfile.mkdtemp(prefix="httpd-e2e-work-")

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        shutil.rmtree(cls.root, ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)

    def curl(self, *arguments):
        return subprocess.run(["curl", "--silent", "--show-error", "--max-time", "60", *arguments],
                              check=True, capture_output=True)

    def test_curl_whole_file_and_range_start(self):
        whole = os.path.join(self.work, "whole.bin")
        self.curl("-o", whole, self.base + "/big.bin")
        self.assertEqual(digest(whole), digest(os.path.join(self.root, "big.bin")))
        tail = self.curl("-r", "100-", self.base + "/big.bin").stdout
        with open(os.path.join(self.root, "big.bin"), "rb") as original:
            self.assertEqual(tail, original.read()[100:])

    def test_curl_resumes_a_download(self):
        partial = os.path.join(self.work, "resumed.bin")
        with open(os.path.join(self.root, "big.bin"), "rb") as original, open(partial, "wb") as start:
            start.write(original.read(1_000_001))
        self.curl("-C", "-", "-o", partial, self.base + "/big.bin")
        self.assertEqual(digest(partial), digest(os.path.join(self.root, "big.bin")))

    def test_wget_mirrors_a_listing_with_awkward_names(self):
        mirror = os.path.join(self.work, "mirror")
        log = subprocess.run(["wget", "--recursive", "--no-parent", "--no-host-directories",
                              "--restrict-file-names=nocontrol", "--timeout=30", "--tries=2",
                              "--directory-prefix", mirror, self.base + "/awkward/"],
                             capture_output=True, text=True).stderr
        # wget names its local copies by its own rules (it decodes "%25ce" twice, for
        # instance), so each file is found by its content, which is unique.
        fetched = {}
        for folder, _, files in os.walk(mirror):
            for file in files:
                fetched[digest(os.path.join(folder, file))] = file
        for name in AWKWARD_NAMES + [os.path.join("sub folder", "inner \u00e9.txt")]:
            with self.subTest(name=name):
                self.assertIn(digest(os.path.join(self.root, "awkward", name)), fetched, f"{name} was not fetched")
        self.assertNotIn("try: 2", log, "wget had to retry a request")

    def test_chromium_follows_a_listing_link(self):
        if shutil.which("node") is None or not os.path.isdir(os.path.join(HERE, "node_modules", "playwright-core")):
            self.fail("node and playwright-core are needed (npm install in tests/e2e)")
        screenshot = os.path.join(os.path.abspath(BUILD), "listing-chromium.png")
        result = subprocess.run(["node", os.path.join(HERE, "browser.mjs"), self.base + "/awkward/",
                                 "my r\u00e9sum\u00e9.txt", "content 2", screenshot],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.getsize(screenshot) > 0)

    def test_every_reply_is_logged(self):
        self.curl("-o", os.devnull, self.base + "/awkward/plain.txt")
        deadline = time.time() + 10
        while "[/awkward/plain.txt -> 127.0.0.1]  HTTP/1.1 200 OK" not in self.program.log():
            self.assertLess(time.time(), deadline, self.program.log())
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
