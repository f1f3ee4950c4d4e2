"""Receiving files with real clients: curl's PUT with a length and from a pipe, its
forms of three files with and without 100 Continue, wget's PUT, and Chromium on the
send page as a phone shows it, with scripts on and off; and the faults: a disk that
fills (a small tmpfs in a mount namespace of the test's own), the program killed
mid-upload and started again, a receive folder missing or read-only, a disk with no
room for another file. Nothing half received ever carries a real name.

The suite turns receiving on through the program's store, as the options dialog does."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from support import (BUILD, HERE, PROGRAM, RunningProgram, chromium, client, digest, exchange, log_line, request_text,
                     run, write_random)

PREFIX = ".lintrawen-receiving-"


def receiving_settings(folder):
    escaped = folder.replace("\\", "\\\\").replace('"', '\\"')
    return f'"EnableReceive"=dword:00000001\n"ReceiveFolder"="{escaped}"\n'


def send(*arguments):
    """Runs curl to send; the final reply's status code and its body (past any 100
    Continue), and what curl printed about the exchange."""
    result = run("curl", "--silent", "--show-error", "--max-time", "60", "--verbose", "--output", "-",
                 "--write-out", "\n%{http_code}", *arguments)
    body, _, code = result.stdout.rpartition("\n")
    return int(code), body, result.stderr


def entries(folder):
    return sorted(os.listdir(folder))


def start(root, inbox, environment=None, program=PROGRAM):
    return RunningProgram(program, root, extra_settings=receiving_settings(inbox), extra_environment=environment)


def in_namespace(root, inbox, mount, reserve=1 << 20):
    """The program in a mount namespace of its own with the mount given (see
    in_namespace.sh), keeping reserve bytes free; what it sees of the inbox is read
    through /proc/PID/root."""
    environment = {"HTTPD_PROGRAM": os.path.abspath(PROGRAM), "HTTPD_MOUNT": mount,
                   "LINTRAWEN_RECEIVE_RESERVE": str(reserve)}
    return start(root, inbox, environment, program=os.path.join(HERE, "in_namespace.sh"))


class Receiving(unittest.TestCase):

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="httpd-e2e-receive-")
        self.root = os.path.join(self.base, "root")
        self.inbox = os.path.join(self.base, "inbox")
        self.files = os.path.join(self.base, "files")
        for folder in (self.root, self.inbox, self.files):
            os.makedirs(folder)
        with open(os.path.join(self.root, "index.txt"), "w") as index:
            index.write("served")
        self.programs = []

    def tearDown(self):
        try:
            for program in self.programs:
                program.stop()
        finally:
            shutil.rmtree(self.base, ignore_errors=True)

    def program(self, **arguments):
        program = start(self.root, self.inbox, **arguments)
        self.programs.append(program)
        return program

    def fixture(self, name, size):
        path = os.path.join(self.files, name)
        write_random(path, size)
        return path

    def assert_received(self, name, source):
        self.assertEqual(digest(os.path.join(self.inbox, name)), digest(source), name)

    def test_curl_puts_with_a_length_and_from_a_pipe(self):
        program = self.program()
        source = self.fixture("photo.jpg", 3 << 20)
        code, body, _ = send("-T", source, program.base + "/")
        self.assertEqual(code, 201)
        self.assertIn("<b>photo.jpg</b>", body)
        with open(source, "rb") as pipe_source:
            piped = subprocess.run([client("curl"), "--silent", "--show-error", "--max-time", "60", "-T", "-",
                                    "--trace-ascii", "-", program.base + "/piped.jpg"], stdin=pipe_source,
                                   capture_output=True, timeout=120)
        self.assertIn(b"Transfer-Encoding: chunked", piped.stdout)
        self.assertIn(b"<b>piped.jpg</b>", piped.stdout)
        self.assert_received("photo.jpg", source)
        self.assert_received("piped.jpg", source)
        program.wait_for_log(lambda log: f"Received piped.jpg ({3 << 20} bytes) from 127.0.0.1." in log
                             and log_line("/piped.jpg", "HTTP/1.1 201 Created") in log)

    def test_curl_forms_of_three_files_with_and_without_expect(self):
        program = self.program()
        sources = [self.fixture(name, size) for name, size in
                   (("one.bin", 2 << 20), ("two.bin", 1), ("three.bin", 5 << 20))]
        forms = [f"file=@{source}" for source in sources]
        for expect, names in (("100-continue", ("one.bin", "two.bin", "three.bin")),
                              ("", ("one (2).bin", "two (2).bin", "three (2).bin"))):
            with self.subTest(expect=expect):
                code, body, shown = send("-H", f"Expect: {expect}" if expect else "Expect:",
                                         *sum((["-F", form] for form in forms), []), program.base + "/?send")
                self.assertEqual("< HTTP/1.1 100 Continue" in shown, bool(expect), shown)
                self.assertEqual(code, 200)
                for name, source in zip(names, sources):
                    self.assertIn(f"stored as <b>{name}</b>", body)
                    self.assert_received(name, source)
        self.assertEqual(len(entries(self.inbox)), 6)

    def test_wget_puts_a_body_file(self):
        program = self.program()
        source = self.fixture("notes.txt", 100000)
        result = run("wget", "-q", "-O", "-", "--method=PUT", f"--body-file={source}",
                     program.base + "/sub/notes.txt")
        self.assertIn("<b>notes.txt</b>", result.stdout)
        self.assert_received("notes.txt", source)

    def test_chromium_sends_from_the_send_page_with_scripts(self):
        program = self.program()
        sources = [self.fixture(name, size) for name, size in
                   (("\u5199\u771f.jpg", 24 << 20), ("b.txt", 1000), ("c.bin", 8 << 20))]
        screenshot = os.path.join(BUILD, "send-phone-script.png")
        seen = chromium("send.mjs", program.base + "/?send", "script", screenshot, *sources)
        self.assertEqual(seen["layout"], {"innerWidth": 390, "scale": 1})
        self.assertEqual([file["name"] for file in seen["files"]], ["\u5199\u771f.jpg", "b.txt", "c.bin"])
        for file in seen["files"]:
            self.assertTrue(file["stored"], file)
            self.assertEqual(file["state"], "Stored as " + file["name"])
        self.assertTrue(seen["partlySent"], "no bar showed a file partly sent")
        self.assertGreater(seen["speeds"], 0)
        for source in sources:
            self.assert_received(os.path.basename(source), source)

    def test_chromium_sends_through_the_form_without_javascript(self):
        program = self.program()
        sources = [self.fixture(name, 4096) for name in ("a.txt", "\u5199\u771f.jpg")]
        open(os.path.join(self.inbox, "a.txt"), "w").close()
        screenshot = os.path.join(BUILD, "send-phone-form.png")
        seen = chromium("send.mjs", program.base + "/?send", "noscript", screenshot, *sources)
        self.assertEqual((seen["status"], seen["heading"]), (200, "HTTP/1.1 200 OK"))
        self.assertEqual(seen["items"], ["a.txt: stored as a (2).txt", "\u5199\u771f.jpg: stored as \u5199\u771f.jpg"])
        self.assert_received("a (2).txt", sources[0])

    def test_a_disk_that_fills(self):
        program = in_namespace(self.root, self.inbox, f"tmpfs 8m {self.inbox}")
        self.programs.append(program)
        seen = f"/proc/{program.process.pid}/root{self.inbox}"
        source = self.fixture("big.bin", 12 << 20)
        # Announced: refused before a byte is stored.
        code, body, _ = send("-T", source, program.base + "/big.bin")
        self.assertEqual(code, 507)
        self.assertIn("too little free space", body)
        self.assertEqual(entries(seen), [])
        # In chunks: stopped where the reserve would be passed.
        with open(source, "rb") as pipe_source:
            chunked = subprocess.run([client("curl"), "--silent", "--max-time", "60", "-T", "-", "--dump-header",
                                      "-", program.base + "/chunked.bin"], stdin=pipe_source, capture_output=True,
                                     timeout=120)
        self.assertIn(b"507 Insufficient Storage", chunked.stdout)
        program.wait_for_log(lambda log: log_line("/chunked.bin", "Transfer interrupted.") in log)
        self.assertEqual(entries(seen), [])
        # Space enough again: a small file arrives, and others were served throughout.
        small = self.fixture("small.txt", 1000)
        self.assertEqual(send("-T", small, program.base + "/")[0], 201)
        self.assertEqual(entries(seen), ["small.txt"])
        self.assertEqual(exchange(program.port, request_text("GET", "/index.txt")).body, b"served")

    def test_a_disk_that_is_full_before_the_reserve(self):
        # No reserve: the write itself finds the disk full.
        program = in_namespace(self.root, self.inbox, f"tmpfs 8m {self.inbox}", reserve=0)
        self.programs.append(program)
        seen = f"/proc/{program.process.pid}/root{self.inbox}"
        source = self.fixture("big.bin", 12 << 20)
        with open(source, "rb") as pipe_source:
            chunked = subprocess.run([client("curl"), "--silent", "--max-time", "60", "-T", "-", "--dump-header",
                                      "-", program.base + "/full.bin"], stdin=pipe_source, capture_output=True,
                                     timeout=120)
        self.assertIn(b"507 Insufficient Storage", chunked.stdout)
        program.wait_for_log(lambda log: log_line("/full.bin", "Transfer interrupted.") in log)
        self.assertEqual(entries(seen), [])
        self.assertEqual(send("-T", self.fixture("small.txt", 1000), program.base + "/")[0], 201)
        self.assertEqual(entries(seen), ["small.txt"])

    def test_a_disk_without_room_for_another_file(self):
        # Inodes for the folder and one file: a form's first file is stored, the
        # second cannot even be begun, and the page tells which is which.
        program = in_namespace(self.root, self.inbox, f"tmpfs 8m,nr_inodes=2 {self.inbox}", reserve=0)
        self.programs.append(program)
        seen = f"/proc/{program.process.pid}/root{self.inbox}"
        first, second = self.fixture("first.txt", 1000), self.fixture("second.txt", 1000)
        code, body, _ = send("-F", f"file=@{first}", "-F", f"file=@{second}", program.base + "/?send")
        self.assertEqual(code, 507)
        self.assertIn("first.txt: stored as <b>first.txt</b>", body)
        self.assertIn("second.txt: not stored: The receiving computer keeps its last free space", body)
        self.assertEqual(entries(seen), ["first.txt"])
        self.assertEqual(digest(os.path.join(seen, "first.txt")), digest(first))
        code, body, _ = send("-T", second, program.base + "/")
        self.assertEqual(code, 507)
        self.assertEqual(entries(seen), ["first.txt"])

    def test_killed_mid_upload_then_started_again(self):
        program = start(self.root, self.inbox)
        sender = socket.create_connection(("127.0.0.1", program.port), timeout=10)
        try:
            sender.sendall(request_text("PUT", "/film.mkv", f"Content-Length: {64 << 20}").encode())
            sender.sendall(b"x" * (1 << 20))
            deadline = time.time() + 10
            while time.time() < deadline and not any(name.startswith(PREFIX) for name in entries(self.inbox)):
                time.sleep(0.05)
            left = entries(self.inbox)
            self.assertEqual(len(left), 1)
            self.assertTrue(left[0].startswith(PREFIX), left)
            program.process.send_signal(signal.SIGKILL)
            program.process.wait()
        finally:
            sender.close()
            program.output.close()
            shutil.rmtree(program.home, ignore_errors=True)
        self.assertEqual(len(entries(self.inbox)), 1)
        again = self.program()
        self.assertEqual(entries(self.inbox), [])
        self.assertEqual(exchange(again.port, request_text("GET", "/index.txt")).body, b"served")

    def test_a_receive_folder_missing_or_read_only(self):
        missing = start(self.root, os.path.join(self.base, "gone"))
        self.programs.append(missing)
        reply = exchange(missing.port, request_text("PUT", "/a.txt", "Content-Length: 1") + "x")
        self.assertEqual(reply.status, "HTTP/1.1 503 Service Unavailable")
        self.assertIn(b"The folder that receives files is missing.", reply.body)
        read_only = in_namespace(self.root, self.inbox, f"readonly {self.inbox}")
        self.programs.append(read_only)
        reply = exchange(read_only.port, request_text("PUT", "/a.txt", "Content-Length: 1") + "x")
        self.assertEqual(reply.status, "HTTP/1.1 503 Service Unavailable")
        self.assertIn(b"The folder that receives files cannot be written.", reply.body)
        self.assertEqual(entries(self.inbox), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
