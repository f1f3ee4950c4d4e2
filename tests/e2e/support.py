"""What the end-to-end suites share: the real program with its own store, port and
current folder; raw HTTP exchanges over loopback; the clients they drive, which must
be installed (a missing one fails the suite); and file helpers for large fixtures."""
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from email.utils import parsedate_to_datetime

HERE = os.path.dirname(os.path.abspath(__file__))
# Each suite is run as: SUITE.py PROGRAM BUILD_FOLDER
PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build/lintrawen-httpd"
BUILD = sys.argv[2] if len(sys.argv) > 2 else "build"
CLIENT_SECONDS = 120
IMF_FIXDATE = re.compile(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
                         r" \d{4} \d\d:\d\d:\d\d GMT")
STRONG_ETAG = re.compile(r'"[\x21\x23-\x7e\x80-\xff]*"')


class RunningProgram:
    """The real program with its own store, current folder and root."""

    def __init__(self, program, root, port=0, extra_settings="", open_files=None, extra_environment=None, binds=True):
        """port: 0 lets the system pick a free one as the program binds, which no other
        test can take in between (self.port then tells it); extra_settings: more value
        lines for the store; open_files: the (soft, hard) limit of open descriptors the
        program starts with, as a desktop session's; extra_environment: variables to set
        or replace (QT_QPA_PLATFORM="xcb" and DISPLAY for a window on an X server);
        binds: False waits for the bind's failure instead, as on a taken port."""
        self.home = tempfile.mkdtemp(prefix="httpd-e2e-")
        config = os.path.join(self.home, "config", "lintrawen-httpd")
        os.makedirs(config, mode=0o700)
        escaped = root.replace("\\", "\\\\").replace('"', '\\"')
        with open(os.path.join(config, "user.reg"), "w", encoding="utf-8") as store:
            store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                        f'"LocalRoot"="{escaped}"\n"ServerPort"=hex:{port & 255:02x},{port >> 8:02x}\n'
                        f"{extra_settings}\n")
        # In a ThreadSanitizer build the program gets the test programs' suppressions
        # (tests/support/SanitizerDefaults.cpp says why each is there).
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                           XDG_RUNTIME_DIR=self.home, QT_QPA_PLATFORM="offscreen",
                           TSAN_OPTIONS="suppressions=" + os.path.join(HERE, "tsan-suppressions.txt"))
        environment.update(extra_environment or {})
        self.output = open(os.path.join(self.home, "stdout.txt"), "w+")
        def limit_open_files():
            if open_files:
                import resource
                resource.setrlimit(resource.RLIMIT_NOFILE, open_files)

        self.process = subprocess.Popen([os.path.abspath(program)], cwd=self.home, env=environment,
                                        stdout=self.output, stderr=subprocess.STDOUT, preexec_fn=limit_open_files)
        deadline = time.time() + 20
        while time.time() < deadline and self.process.poll() is None:
            bound = re.search(r"Server bound to 127\.0\.0\.1:(\d+)\.", self.log())
            if not binds and "ERROR: bind() returned SOCKET_ERROR." in self.log():
                self.port = port
                return
            if bound:
                self.port = int(bound.group(1))
                self.base = f"http://127.0.0.1:{self.port}"
                return
            time.sleep(0.05)
        # Not bound in time, or ended: the program is stopped (by its pid) and its
        # folder goes, so that nothing outlives the suite.
        ended = self.process.poll()
        self.end_process()
        log = self.log()
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)
        raise RuntimeError(f"the program did not bind (exit status {ended}): " + log)

    def end_process(self):
        """SIGTERM to the program's pid; SIGKILL when it has not ended 10 s later.
        True when it had to be killed."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
            return False
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return True

    def log(self):
        self.output.flush()
        with open(self.output.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def wait_for_log(self, predicate, seconds=10):
        """Waits until predicate(log text) holds, since log lines follow the replies;
        returns the log, or raises with the log when it never holds."""
        deadline = time.time() + seconds
        while True:
            log = self.log()
            if predicate(log):
                return log
            if time.time() > deadline:
                raise AssertionError("the log never showed what was expected:\n" + log[-4000:])
            time.sleep(0.05)

    def stop(self):
        """Ends the program by its pid; fails when it had already ended (a crash, or a
        sanitizer stopping it) or when its output holds a sanitizer report."""
        ended = self.process.poll()
        killed = self.end_process()
        log = self.log()
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)
        if killed:
            raise AssertionError(f"the program did not end within 10 s of SIGTERM:\n{log[-20000:]}")
        if ended is not None or re.search(r"(ERROR|WARNING): \w+Sanitizer|runtime error:", log):
            raise AssertionError(f"the program ended on its own ({ended}) or reported a fault:\n{log[-20000:]}")


class ServedSuite(unittest.TestCase):
    """A suite with its own root folder, filled by the suite's fill_root, served by its
    own program, and a work folder for what the clients save; both go at the end."""

    # More value lines for the program's store, such as a time-out of the suite's own.
    settings = ""

    @classmethod
    def fill_root(cls):
        pass

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="httpd-e2e-root-")
        cls.work = tempfile.mkdtemp(prefix="httpd-e2e-work-")
        try:
            cls.fill_root()
            cls.program = RunningProgram(PROGRAM, cls.root, extra_settings=cls.settings)
        except BaseException:
            cls.remove_folders()
            raise
        cls.base = cls.program.base

    @classmethod
    def tearDownClass(cls):
        try:
            cls.program.stop()
        finally:
            cls.remove_folders()

    @classmethod
    def remove_folders(cls):
        shutil.rmtree(cls.root, ignore_errors=True)
        shutil.rmtree(cls.work, ignore_errors=True)


def store_seconds(seconds):
    """The store's value line of a socket time-out of that many seconds."""
    return f'"SocketTimeout"=hex:{seconds & 255:02x},{seconds >> 8:02x}\n'


def process_figures(pid):
    """The threads and the open descriptors of a process, from /proc."""
    with open(f"/proc/{pid}/status") as status:
        threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
    return threads, len(os.listdir(f"/proc/{pid}/fd"))


def log_line(url, status_line):
    return f"[{url} -> 127.0.0.1]  {status_line}"


class Reply:
    """One raw HTTP reply: its status line, its header lines in order and its body."""

    def __init__(self, raw):
        head, separator, self.body = raw.partition(b"\r\n\r\n")
        if not separator:
            raise AssertionError(f"the reply has no end of head: {raw[:2000]!r}")
        lines = head.decode("latin-1").split("\r\n")
        self.status = lines[0]
        self.fields = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]

    def header(self, name):
        """The value of the one header line of that name (any case), or None; a
        repeated line is an error, since clients would have to guess between them."""
        values = [value for field, value in self.fields if field.lower() == name.lower()]
        if len(values) > 1:
            raise AssertionError(f"{name} appears {len(values)} times: {self.fields}")
        return values[0] if values else None


def exchange(port, request, seconds=30, most=64 << 20):
    """Sends one request (text or bytes, sent as given) and reads the reply until the
    server closes the connection; a reply of more than most bytes fails, so that a
    wrong answer about a huge file cannot fill the memory."""
    data = request.encode("utf-8") if isinstance(request, str) else request
    deadline = time.time() + seconds
    chunks, received = [], 0
    with socket.create_connection(("127.0.0.1", port), timeout=seconds) as connection:
        connection.sendall(data)
        while time.time() < deadline and received <= most:
            chunk = connection.recv(1 << 20)
            if not chunk:
                return Reply(b"".join(chunks))
            chunks.append(chunk)
            received += len(chunk)
    if received > most:
        raise AssertionError(f"the reply goes on past {most} bytes: {b''.join(chunks)[:500]!r}")
    raise AssertionError("the server did not close the connection in time")


def request_text(method, url, *lines):
    return "".join([f"{method} {url} HTTP/1.1\r\nHost: 127.0.0.1\r\n", *(line + "\r\n" for line in lines), "\r\n"])


def client(name):
    """The path of a client program, failing the test when it is not installed."""
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} is not installed (scripts/install-dependencies.sh --with-tests installs it)")
    return path


def run(*arguments, seconds=CLIENT_SECONDS, check=True, text=True):
    """Runs a client with a time limit; its output is text (undecodable bytes replaced)
    unless text is false."""
    result = subprocess.run([client(arguments[0]), *arguments[1:]], capture_output=True, timeout=seconds,
                            stdin=subprocess.DEVNULL)
    if text:
        result.stdout = result.stdout.decode("utf-8", errors="replace")
        result.stderr = result.stderr.decode("utf-8", errors="replace")
    if check and result.returncode != 0:
        raise AssertionError(f"{arguments[0]} exited {result.returncode}:\n{result.stdout}\n{result.stderr}")
    return result


def curl(*arguments):
    """Runs curl with the given arguments and returns the reply it received: the head
    (the last one, for a HEAD request the only one) and the body it saved."""
    with tempfile.TemporaryDirectory(prefix="httpd-e2e-curl-") as folder:
        body = os.path.join(folder, "body")
        result = run("curl", "--silent", "--show-error", "--max-time", "60", "--dump-header", "-",
                     "--output", body, *arguments, text=False)
        reply = Reply(result.stdout)
        if os.path.exists(body):
            with open(body, "rb") as saved:
                reply.body = saved.read()
        return reply


def chromium(script, *arguments):
    """Runs one of the Chromium scripts beside this file and returns what it reports (JSON)."""
    if not os.path.isdir(os.path.join(HERE, "node_modules", "playwright-core")):
        raise AssertionError("playwright-core is needed (npm ci in tests/e2e)")
    result = run("node", os.path.join(HERE, script), *arguments)
    return json.loads(result.stdout.strip().splitlines()[-1])


def digest(path, start=0, length=None):
    """The SHA-256 of a file, or of length bytes of it from start, read in blocks."""
    hasher = hashlib.sha256()
    with open(path, "rb") as data:
        data.seek(start)
        left = os.path.getsize(path) - start if length is None else length
        while left > 0:
            block = data.read(min(left, 8 << 20))
            if not block:
                break
            hasher.update(block)
            left -= len(block)
    return hasher.hexdigest()


def write_random(path, size):
    """Writes size random bytes to path, in blocks, so large fixtures stay cheap in memory."""
    with open(path, "wb") as file:
        left = size
        while left > 0:
            block = min(left, 8 << 20)
            file.write(os.urandom(block))
            left -= block


def write_sparse(path, size, blocks):
    """Makes a file of that size that is a hole except for the given {offset: bytes}."""
    with open(path, "wb") as file:
        file.truncate(size)
        for offset, data in blocks.items():
            file.seek(offset)
            file.write(data)


def check_validators(test, reply, path):
    """Checks that a file reply's Last-Modified is the file's modification time as an
    IMF-fixdate and that its ETag is a quoted strong validator; returns the ETag."""
    modified = reply.header("Last-Modified")
    test.assertIsNotNone(modified, reply.fields)
    test.assertRegex(modified, "^" + IMF_FIXDATE.pattern + "$")
    test.assertEqual(int(parsedate_to_datetime(modified).timestamp()), int(os.stat(path).st_mtime))
    etag = reply.header("ETag")
    test.assertIsNotNone(etag, reply.fields)
    test.assertRegex(etag, "^" + STRONG_ETAG.pattern + "$")
    return etag


def check_same_bytes(test, actual, expected, what="the body"):
    """Fails unless the two byte strings are equal, saying where they first differ
    rather than printing megabytes of both."""
    if actual == expected:
        return
    first = next((index for index, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    test.fail(f"{what} differs: {len(actual)} bytes where {len(expected)} were expected, first at offset {first}")
