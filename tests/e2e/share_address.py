#!/usr/bin/env python3
"""The window's QR code as a phone's camera reads it: the real program under Xvfb
with a window manager (openbox), in the network namespace that
tests/app/run_in_network_namespace.sh makes: a docker-like bridge (docker0) and a
cable-like interface (eth1) that come first in the system's order and do not carry
the default route, then a Wi-Fi-like interface (wlp2s0) that does. Screenshots of
the screen (ffmpeg's x11grab) are decoded with zbarimg; what the code names is
fetched inside the namespace, and nothing leaves it. Exits 77 (skipped), saying why,
where no namespace can be made.
Usage: share_address.py PROGRAM BUILD_FOLDER"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import support

NAMESPACE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app",
                                "run_in_network_namespace.sh")
WIFI = "192.168.77.23"
PORT = 8080  # The namespace's own: no other test holds it there.
WITHIN = 5  # Seconds in which a change of the network must show.
SCREEN = (1600, 1200)


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True)


def join_wifi(address):
    """What joining a Wi-Fi does: a new address and a default route through it."""
    ip("link", "set", "wlp2s0", "up")
    ip("addr", "flush", "dev", "wlp2s0")
    ip("addr", "add", address + "/24", "dev", "wlp2s0")
    ip("route", "replace", "default", "via", address.rsplit(".", 1)[0] + ".1", "dev", "wlp2s0")


def go_offline():
    for interface in ("wlp2s0", "eth1", "docker0"):
        ip("link", "set", interface, "down")


def come_back():
    """The network as the namespace script made it."""
    for interface in ("docker0", "eth1"):
        ip("link", "set", interface, "up")
    join_wifi(WIFI)


def url(host):
    return f"http://{host}:{PORT}/"


class CodeOnScreen(unittest.TestCase):
    """One X server and window manager for the suite; each test starts the program."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="httpd-share-")
        cls.root = os.path.join(cls.work, "wwwroot")
        os.mkdir(cls.root)
        with open(os.path.join(cls.root, "index.html"), "w") as page:
            page.write("<p>shared</p>")
        ready, told = os.pipe()
        # -displayfd: the server picks a display number that no other X server uses.
        cls.xvfb = subprocess.Popen([support.client("Xvfb"), "-displayfd", str(told), "-nolisten", "tcp",
                                     "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24"],
                                    pass_fds=(told,), stderr=subprocess.DEVNULL)
        os.close(told)
        with os.fdopen(ready) as reader:
            cls.display = ":" + reader.readline().strip()
        # A window mapped while the window manager is still starting may never be
        # shown: openbox runs its start-up command once it manages the screen.
        managing = os.path.join(cls.work, "openbox-ready")
        cls.openbox = subprocess.Popen([support.client("openbox"), "--sm-disable", "--startup", "touch " + managing],
                                       env=dict(os.environ, DISPLAY=cls.display),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(managing) and time.monotonic() < deadline:
            time.sleep(0.05)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.openbox, cls.xvfb):
            process.terminate()
            process.wait(timeout=10)
        shutil.rmtree(cls.work, ignore_errors=True)

    def tearDown(self):
        come_back()

    def start(self, scale="1", binds=True):
        program = support.RunningProgram(
            support.PROGRAM, self.root, port=PORT, binds=binds,
            extra_environment={"QT_QPA_PLATFORM": "xcb", "DISPLAY": self.display, "QT_SCALE_FACTOR": scale})
        self.addCleanup(program.stop)
        return program

    def screenshot(self, name):
        path = os.path.join(support.BUILD, f"share-{name}.png")
        support.run(support.client("ffmpeg"), "-loglevel", "error", "-f", "x11grab", "-video_size",
                    f"{SCREEN[0]}x{SCREEN[1]}", "-i", self.display, "-frames:v", "1", "-y", path, seconds=30)
        return path

    def picture(self, name):
        with open(self.screenshot(name), "rb") as png:
            return png.read()

    def decode(self, name):
        """The texts of every code on the screen now; empty when there is none."""
        path = self.screenshot(name)
        # Exit status 4: no symbol found.
        found = support.run(support.client("zbarimg"), "-q", "--raw", path, check=False)
        self.assertIn(found.returncode, (0, 4), found.stderr)
        return found.stdout.splitlines()

    def wait_for_code(self, name, expected, seconds):
        """Decodes the screen until it shows exactly the one code; the seconds taken."""
        started = time.monotonic()
        while True:
            codes = self.decode(name)
            taken = time.monotonic() - started
            if codes == [expected]:
                return taken
            if taken > seconds:
                self.fail(f"after {taken:.1f} s the screen shows {codes}, not [{expected!r}]")
            time.sleep(0.2)

    def fetch_from(self, host, port):
        """The reply to GET / at the address, fetched inside the namespace."""
        with socket.create_connection((host, port), timeout=10) as client:
            client.sendall(b"GET / HTTP/1.1\r\nHost: phone\r\n\r\n")
            reply = b""
            while chunk := client.recv(65536):
                reply += chunk
        return reply

    def test_the_code_names_the_default_routes_address_and_the_bound_port(self):
        self.start()
        self.wait_for_code("wifi", url(WIFI), 10)
        self.assertIn(b"<p>shared</p>", self.fetch_from(WIFI, PORT))

    def test_the_code_reads_on_a_screen_of_twice_the_pixels(self):
        self.start(scale="2")
        self.wait_for_code("wifi-scale-2", url(WIFI), 10)

    def test_another_wifi_offline_and_back_show_within_5_seconds(self):
        self.start()
        self.wait_for_code("before", url(WIFI), 10)
        join_wifi("10.44.0.7")
        print(f"new address shown after {self.wait_for_code('new', url('10.44.0.7'), WITHIN):.1f} s")
        go_offline()
        print(f"offline shown after {self.wait_for_code('offline', url('127.0.0.1'), WITHIN):.1f} s")
        come_back()
        print(f"back shown after {self.wait_for_code('back', url(WIFI), WITHIN):.1f} s")

    def test_with_only_loopback_the_code_names_loopback(self):
        go_offline()
        self.start()
        self.wait_for_code("loopback", url("127.0.0.1"), 10)
        self.assertIn(b"<p>shared</p>", self.fetch_from("127.0.0.1", PORT))

    def test_with_the_port_taken_no_code(self):
        empty = self.decode("desktop")
        self.assertEqual(empty, [])
        before = self.picture("desktop")
        with socket.create_server(("", PORT)):
            program = self.start(binds=False)
            # The window is there (the screen changed), its log says why, and it
            # shows no code.
            program.wait_for_log(lambda log: "Another server may be running on this port." in log)
            deadline = time.monotonic() + 10
            while self.picture("port-taken") == before and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertNotEqual(self.picture("port-taken"), before, "no window appeared")
            # Past the window's next look at the network too.
            time.sleep(2.5)
            self.assertEqual(self.decode("port-taken"), [])


if __name__ == "__main__":
    if os.environ.get("HTTPD_TEST_NETWORK_NAMESPACE") != "1":
        # Runs this script again inside the namespace; the script exits 77, saying
        # why, where it can make none.
        os.execv(NAMESPACE_SCRIPT, [NAMESPACE_SCRIPT, sys.executable, *sys.argv])
    unittest.main(argv=sys.argv[:1], verbosity=2)
