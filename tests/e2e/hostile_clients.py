#!/usr/bin/env python3
"""The real program under a desktop session's descriptor limit (1,024) while one
address floods it with heads that never end: everyone else is still served, the
flood's connections beyond its share get 503, the ones it was given are cut at the
head's deadline, and the program raises its own limit when the hard one allows.
Usage: hostile_clients.py PROGRAM BUILD_FOLDER"""
import os
import resource
import selectors
import socket
import sys
import tempfile
import time
import unittest

import support

FLOOD = 2000
SHARE = 256
SOCKET_TIMEOUT = 4  # Seconds: the head's deadline is twice that.
ATTACKER = "127.0.0.2"
NEIGHBOUR = "127.0.0.3"
SMALL = os.urandom(1024)


def open_file_limit(pid):
    with open(f"/proc/{pid}/limits") as limits:
        for line in limits:
            if line.startswith("Max open files"):
                return int(line.split()[3]), int(line.split()[4])
    raise AssertionError("no open files line")


def raise_own_limit(needed):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < needed:
        raise unittest.SkipTest(f"this process may open only {hard} files, {needed} are needed")
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


class Flood:
    """FLOOD connections from ATTACKER: each is first given a moment to be refused;
    those not refused send a head that never ends, one byte a second."""

    def __init__(self, port):
        self.selector = selectors.DefaultSelector()
        self.replies = {}
        self.closed = set()
        self.sockets = []
        for _ in range(FLOOD):
            client = socket.socket()
            client.setblocking(False)
            client.bind((ATTACKER, 0))
            client.connect_ex(("127.0.0.1", port))
            self.sockets.append(client)
            self.replies[client] = b""
            self.selector.register(client, selectors.EVENT_READ)
        self.read_for(2.0)
        # Only the connections that got no refusal start their heads.
        self.admitted = [client for client in self.sockets if client not in self.closed and not self.replies[client]]
        for client in self.admitted:
            self.send(client, b"GET /small.bin HTTP/1.1\r\n")
        self.started = time.time()

    def send(self, client, data):
        try:
            client.send(data)
        except OSError:
            pass

    def read_for(self, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            for key, _ in self.selector.select(timeout=max(0.0, min(0.2, deadline - time.time()))):
                client = key.fileobj
                try:
                    data = client.recv(65536)
                except BlockingIOError:
                    continue
                except OSError:
                    data = b""
                if data:
                    self.replies[client] += data
                else:
                    self.closed.add(client)
                    self.selector.unregister(client)

    def trickle_for(self, seconds):
        """One more header byte a second on every open admitted connection."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            for client in self.admitted:
                if client not in self.closed:
                    self.send(client, b"X")
            self.read_for(min(1.0, max(0.0, deadline - time.time())))

    def close(self):
        self.selector.close()
        for client in self.sockets:
            client.close()


def fetch_from_neighbour(port):
    """One plain GET from another address; the reply and how long it took."""
    started = time.time()
    with socket.socket() as client:
        client.settimeout(5)
        client.bind((NEIGHBOUR, 0))
        client.connect(("127.0.0.1", port))
        client.sendall(b"GET /small.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        received = b""
        while True:
            data = client.recv(65536)
            if not data:
                break
            received += data
    return support.Reply(received), time.time() - started


class HostileClients(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="httpd-hostile-")
        with open(os.path.join(self.root, "small.bin"), "wb") as small:
            small.write(SMALL)

    def tearDown(self):
        import shutil
        shutil.rmtree(self.root, ignore_errors=True)

    def test_program_raises_its_descriptor_limit_to_the_hard_limit(self):
        program = support.RunningProgram(support.PROGRAM, self.root, open_files=(1024, 4096))
        try:
            self.assertEqual(open_file_limit(program.process.pid), (4096, 4096))
            self.assertNotIn("limit of open files could not be raised", program.log())
        finally:
            program.stop()

    def test_a_flood_of_endless_heads_takes_nothing_from_the_others(self):
        raise_own_limit(FLOOD + 200)
        program = support.RunningProgram(support.PROGRAM, self.root,
                                         extra_settings=support.store_seconds(SOCKET_TIMEOUT), open_files=(1024, 1024))
        flood = None
        try:
            flood = Flood(program.port)
            refused = [client for client in flood.sockets if client not in flood.admitted]
            self.assertEqual(len(flood.admitted), SHARE)
            for client in refused:
                reply = support.Reply(flood.replies[client])
                self.assertEqual(reply.status, "HTTP/1.1 503 Service Unavailable")
                self.assertEqual(reply.header("Retry-After"), "5")
            # The flood goes on; once it has run for 5 s the neighbour fetches, and is
            # served every time.
            flood.trickle_for(3.0)
            times = []
            for _ in range(8):
                reply, took = fetch_from_neighbour(program.port)
                self.assertEqual(reply.status, "HTTP/1.1 200 OK")
                self.assertEqual(reply.body, SMALL)
                times.append(took)
                flood.trickle_for(0.25)
            print(f"neighbour fetches during the flood: {', '.join(f'{t * 1000:.1f} ms' for t in times)}")
            # Past the head's deadline every admitted connection has been cut with the
            # time-out reply, although each byte came within the time-out.
            flood.trickle_for(2 * SOCKET_TIMEOUT + 2 - (time.time() - flood.started))
            for client in flood.admitted:
                self.assertIn(client, flood.closed)
                self.assertEqual(support.Reply(flood.replies[client]).status, "HTTP/1.1 502 Timed Out")
            log = program.wait_for_log(lambda text: text.count(f"[{ATTACKER}]  HTTP/1.1 502 Timed Out") == SHARE)
            self.assertIn(f"Too many connections from {ATTACKER}; refusing more for now.", log)
            # At most once a second for the address.
            self.assertLessEqual(log.count("Too many connections from"), 3)
        finally:
            if flood:
                flood.close()
            program.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
