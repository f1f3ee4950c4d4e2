"""The slow-head measurement: one loopback address (127.0.0.2) holds N connections that
each send a request line and then one header byte every 5 s, never ending the head,
while a normal client on another address (127.0.0.3) fetches a 1 KiB file once a
second with a 5 s time-out. Everything is bounded in time and every socket is closed."""
import errno
import selectors
import socket
import statistics
import threading
import time

from harness.processes import open_descriptors

IP_BIND_ADDRESS_NO_PORT = getattr(socket, "IP_BIND_ADDRESS_NO_PORT", 24)
SLOW_ADDRESS, NORMAL_ADDRESS = "127.0.0.2", "127.0.0.3"
REQUEST_LINE = b"GET /small.bin HTTP/1.1\r\n"
TRICKLE_SECONDS = 5.0
FETCH_TIMEOUT = 5.0


def bound_socket(source):
    """A socket bound to a source address with the port left to connect()."""
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        client.setsockopt(socket.SOL_IP, IP_BIND_ADDRESS_NO_PORT, 1)
        client.bind((source, 0))
    except OSError:
        client.close()
        raise
    return client


class SlowConnection:
    """One trickling client and what the server did to it."""

    def __init__(self, client):
        self.client = client
        self.state = "connecting"  # then "open", "closed" (by the server) or "failed"
        self.next_byte = 0.0
        self.reply = b""


class SlowHeads:
    """N slow-head connections, driven by one thread with a selector until stop()."""

    def __init__(self, port, count):
        self.port, self.count = port, count
        self.connections = []
        self.selector = selectors.DefaultSelector()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        for _ in range(self.count):
            client = bound_socket(SLOW_ADDRESS)
            client.setblocking(False)
            connection = SlowConnection(client)
            code = client.connect_ex(("127.0.0.1", self.port))
            if code not in (0, errno.EINPROGRESS):
                connection.state = "failed"
                client.close()
            else:
                self.selector.register(client, selectors.EVENT_WRITE, connection)
            self.connections.append(connection)
        self.thread.start()

    def settled(self):
        """Whether no connection is still waiting for the server to take it."""
        return all(connection.state != "connecting" for connection in self.connections)

    def _run(self):
        while not self.stopping.is_set():
            for key, _ in self.selector.select(timeout=0.1):
                connection = key.data
                if connection.state == "connecting":
                    self._connected(connection)
                else:
                    self._readable(connection)
            now = time.monotonic()
            for connection in self.connections:
                if connection.state == "open" and connection.next_byte <= now:
                    self._send(connection, b"X")
                    connection.next_byte = now + TRICKLE_SECONDS

    def _connected(self, connection):
        if connection.client.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) != 0:
            self._finish(connection, "failed")
            return
        connection.state = "open"
        connection.next_byte = time.monotonic() + TRICKLE_SECONDS
        self.selector.modify(connection.client, selectors.EVENT_READ, connection)
        self._send(connection, REQUEST_LINE)

    def _readable(self, connection):
        try:
            data = connection.client.recv(4096)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if data:
            connection.reply = (connection.reply + data)[:64]
        else:
            self._finish(connection, "closed")

    def _send(self, connection, data):
        try:
            connection.client.send(data)
        except BlockingIOError:
            pass
        except OSError:
            self._finish(connection, "closed")

    def _finish(self, connection, state):
        connection.state = state
        self.selector.unregister(connection.client)
        connection.client.close()

    def stop(self):
        """Stops the thread, closes every socket and returns what happened to them."""
        self.stopping.set()
        if self.thread.is_alive():
            self.thread.join(timeout=10)
        figures = {"slow_connections": self.count, "connected": 0, "never_connected": 0, "replied_503": 0,
                   "cut": 0, "other_replies": {}}
        for connection in self.connections:
            status = connection.reply[9:12].decode("ascii", "replace") if connection.reply.startswith(b"HTTP/") else None
            figures["never_connected"] += connection.state in ("connecting", "failed")
            figures["connected"] += connection.state in ("open", "closed")
            if status == "503":
                figures["replied_503"] += 1
            elif connection.state == "closed":
                figures["cut"] += 1
            if status and status != "503":
                figures["other_replies"][status] = figures["other_replies"].get(status, 0) + 1
            if connection.state in ("connecting", "open"):
                connection.client.close()
        self.selector.close()
        return figures


def fetch(port, path="/small.bin", size=1024):
    """One fetch of the 1 KiB file from the normal client's address: (served, seconds)."""
    started = time.monotonic()
    deadline = started + FETCH_TIMEOUT
    client = bound_socket(NORMAL_ADDRESS)
    try:
        client.settimeout(FETCH_TIMEOUT)
        client.connect(("127.0.0.1", port))
        client.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        reply = b""
        while time.monotonic() < deadline:
            client.settimeout(max(deadline - time.monotonic(), 0.001))
            data = client.recv(65536)
            if not data:
                break
            reply += data
        head, _, body = reply.partition(b"\r\n\r\n")
        served = head.startswith(b"HTTP/1.1 200") and len(body) == size
        return served, time.monotonic() - started
    except OSError:
        return False, time.monotonic() - started
    finally:
        client.close()


def normal_fetches(port, seconds):
    """A fetch started every second for `seconds`, each in its own thread so that a
    stalled one does not delay the next; returns the (served, seconds) of each."""
    results, threads = [], []
    lock = threading.Lock()

    def one():
        outcome = fetch(port)
        with lock:
            results.append(outcome)

    started = time.monotonic()
    for index in range(seconds):
        time.sleep(max(started + index - time.monotonic(), 0))
        thread = threading.Thread(target=one, daemon=True)
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join(timeout=FETCH_TIMEOUT + 5)
    return results


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else None


def slow_head_run(server, count, seconds, ramp_seconds=10):
    """The slow-head figures of one server at `count` slow connections."""
    attack = SlowHeads(server.port, count)
    try:
        attack.start()
        ramp_deadline = time.monotonic() + ramp_seconds
        while not attack.settled() and time.monotonic() < ramp_deadline:
            time.sleep(0.1)
        time.sleep(1)
        outcomes = normal_fetches(server.port, seconds)
        held = open_descriptors(server.pid)
    finally:
        figures = attack.stop()
    times = [elapsed * 1000 for served, elapsed in outcomes if served]
    figures.update({"fetches_attempted": len(outcomes), "fetches_served": len(times),
                    "fetch_median_ms": statistics.median(times) if times else None,
                    "fetch_p99_ms": percentile(times, 0.99), "server_alive": server.process.poll() is None,
                    "server_open_descriptors_at_end": held})
    return figures
