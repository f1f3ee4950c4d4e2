#!/usr/bin/env python3
"""Clients that take nothing more, with a socket time-out of one second, so that a
reply ends once nothing new has been acknowledged for four: a peer whose packets are
dropped (in a network namespace of the test's own, with nftables) is ended by that
rule and gives back its thread and descriptor; Chromium and mpv, paused for longer
than that, play on when resumed, asking again where they stopped.
Usage: stalled_clients.py PROGRAM BUILD_FOLDER"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import support
from support import ServedSuite, client, log_line, process_figures, request_text, run

SOCKET_TIMEOUT = 1
STALL_LIMIT = 4 * SOCKET_TIMEOUT
# Sixty seconds of 720p at a high rate (about 100 MB): more than a player buffers
# ahead while it is paused, so that it stops reading and its connection stalls.
CLIP = ["-f", "lavfi", "-i", "testsrc2=duration=60:size=1280x720:rate=25", "-c:v", "libx264", "-preset", "ultrafast",
        "-qp", "4", "-pix_fmt", "yuv420p", "-g", "25", "-movflags", "+faststart"]
PLAYER = "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Player</title>\n<video playsinline></video>\n"
VANISHED_PEER = "--vanished-peer"


def wait_until(condition, seconds, what):
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            raise AssertionError(f"{what} did not happen within {seconds} s")
        time.sleep(0.1)


class PausedPlayers(ServedSuite):
    settings = support.store_seconds(SOCKET_TIMEOUT)

    @classmethod
    def fill_root(cls):
        media = os.path.join(cls.root, "media")
        os.makedirs(media)
        run("ffmpeg", "-nostdin", "-hide_banner", "-v", "error", *CLIP, os.path.join(media, "chromium.mp4"))
        # The same clip under a name of its own for each player, so that the log lines
        # tell them apart.
        os.link(os.path.join(media, "chromium.mp4"), os.path.join(media, "mpv.mp4"))
        with open(os.path.join(media, "player.html"), "w", encoding="utf-8") as page:
            page.write(PLAYER)

    def wait_for_stall_end(self, url, count):
        """Waits until the log holds count lines of url's reply ended by the rule."""
        line = log_line(url, "Transfer interrupted.")
        self.program.wait_for_log(lambda log: log.count(line) >= count, seconds=STALL_LIMIT + 30)

    def test_chromium_plays_on_after_a_pause_longer_than_the_limit(self):
        if not os.path.isdir(os.path.join(support.HERE, "node_modules", "playwright-core")):
            raise AssertionError("playwright-core is needed (npm ci in tests/e2e)")
        player = subprocess.Popen([client("node"), os.path.join(support.HERE, "paused.mjs"),
                                   self.base + "/media/player.html", "chromium.mp4"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            paused = json.loads(player.stdout.readline())
            # Paused, Chromium stops reading once it has buffered enough; the rule then
            # ends its connection.
            self.wait_for_stall_end("/media/chromium.mp4", 1)
            player.stdin.write("resume\n")
            player.stdin.flush()
            output, _ = player.communicate(timeout=support.CLIENT_SECONDS)
        finally:
            if player.poll() is None:
                player.kill()
                player.wait()
        self.assertEqual(player.returncode, 0, output)
        played = json.loads(output.strip().splitlines()[-1])
        self.assertLess(paused["bufferedTo"], 50, "Chromium buffered the whole clip; nothing stalled")
        # It played past what it held when paused: it asked for the rest anew.
        self.assertGreater(played["playedTo"], paused["bufferedTo"] + 1)

    def test_mpv_plays_on_after_a_pause_longer_than_the_limit(self):
        with tempfile.TemporaryDirectory(prefix="httpd-e2e-mpv-") as folder:
            control = os.path.join(folder, "control")
            player = subprocess.Popen([client("mpv"), "--no-config", "--vo=null", "--ao=null", "--really-quiet",
                                       "--cache=yes", "--demuxer-max-bytes=4MiB", f"--input-ipc-server={control}",
                                       self.base + "/media/mpv.mp4"],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: os.path.exists(control), 30, "mpv's control socket")
                with socket.socket(socket.AF_UNIX) as connection:
                    connection.connect(control)
                    connection.settimeout(30)
                    replies = connection.makefile("r")

                    def ask(*command):
                        connection.sendall((json.dumps({"command": list(command)}) + "\n").encode())
                        while True:
                            reply = json.loads(replies.readline())
                            if "event" not in reply:
                                return reply.get("data")

                    wait_until(lambda: (ask("get_property", "time-pos") or 0) > 1, 30, "mpv's playback")
                    ask("set_property", "pause", True)
                    self.wait_for_stall_end("/media/mpv.mp4", 1)
                    cached_to = ask("get_property", "demuxer-cache-state")["cache-end"]
                    self.assertLess(cached_to, 50, "mpv cached the whole clip; nothing stalled")
                    ask("set_property", "pause", False)
                    wait_until(lambda: (ask("get_property", "time-pos") or 0) > cached_to + 2, 60,
                               "playback past what mpv had cached")
                    ask("quit")
                player.wait(timeout=30)
            finally:
                if player.poll() is None:
                    player.kill()
                    player.wait()


class VanishedPeer(unittest.TestCase):
    def test_peer_whose_packets_are_dropped_is_ended_by_the_rule(self):
        client("nft")
        if subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode != 0:
            raise unittest.SkipTest("this user may not make a network namespace (unshare -rn)")
        inside = subprocess.run(["unshare", "-rn", sys.executable, os.path.abspath(__file__), VANISHED_PEER,
                                 support.PROGRAM], capture_output=True, text=True, timeout=120)
        self.assertEqual(inside.returncode, 0, inside.stdout + inside.stderr)


def drop_packets_of(port):
    """Drops every packet to or from the local port: its peer vanishes without a word."""
    rules = ("add table inet vanish\n"
             "add chain inet vanish out { type filter hook output priority 0; }\n"
             f"add rule inet vanish out tcp sport {port} drop\n"
             f"add rule inet vanish out tcp dport {port} drop\n")
    subprocess.run([client("nft"), "-f", "-"], input=rules, text=True, check=True)


def vanished_peer_in_this_namespace():
    """Runs in a network namespace of its own, with only loopback: a client that has
    read the start of a large file vanishes; the program ends its reply at the limit
    and comes back to its threads and descriptors."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    root = tempfile.mkdtemp(prefix="httpd-e2e-root-")
    support.write_sparse(os.path.join(root, "large.bin"), 1 << 30, {})
    program = support.RunningProgram(support.PROGRAM, root, extra_settings=support.store_seconds(SOCKET_TIMEOUT))
    try:
        # Once served, so that what a first request sets up for good is there before.
        support.exchange(program.port, request_text("HEAD", "/large.bin"))
        program.wait_for_log(lambda log: log_line("/large.bin", "HTTP/1.1 200 OK") in log)
        time.sleep(0.5)
        threads, descriptors = process_figures(program.process.pid)

        peer = socket.create_connection(("127.0.0.1", program.port), timeout=10)
        peer.sendall(request_text("GET", "/large.bin").encode())
        received = 0
        while received < 1 << 20:
            received += len(peer.recv(1 << 16))
        drop_packets_of(peer.getsockname()[1])
        vanished = time.time()
        program.wait_for_log(lambda log: log_line("/large.bin", "Transfer interrupted.") in log,
                             seconds=STALL_LIMIT + 30)
        ended_after = time.time() - vanished
        if ended_after < STALL_LIMIT - 0.5:
            raise AssertionError(f"ended {ended_after:.1f} s after the peer vanished, before the limit")
        wait_until(lambda: all(now <= before for now, before in
                               zip(process_figures(program.process.pid), (threads, descriptors))), 20,
                   f"the return to {threads} threads and {descriptors} descriptors "
                   f"(now {process_figures(program.process.pid)})")
        peer.close()
        program.stop()
    except BaseException:
        program.end_process()
        raise
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if VANISHED_PEER in sys.argv:
        support.PROGRAM = sys.argv[sys.argv.index(VANISHED_PEER) + 1]
        vanished_peer_in_this_namespace()
    else:
        unittest.main(argv=[sys.argv[0], "-v"])
