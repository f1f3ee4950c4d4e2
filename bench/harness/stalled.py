"""The stalled-reader measurement: N clients spread over eight loopback addresses
(127.0.0.20 to .27) each ask for a large file, read its first 4 KiB through a small
window and then read no more, without closing, as paused players and phones that
walked out of the Wi-Fi do; meanwhile a client from 127.0.0.3 fetches a 1 KiB file once
a second. The figures: how long after they stopped the server had ended every one of
them (none of its connections to those addresses still established), the server's
threads and descriptors idle, at their peak and at the end, and the normal client's
fetches. Everything is bounded in time and every socket is closed."""
import errno
import selectors
import socket
import statistics
import threading
import time

from harness.processes import open_descriptors, tasks
from harness.slowhead import bound_socket, normal_fetches, percentile

STALL_ADDRESSES = [f"127.0.0.{20 + index}" for index in range(8)]
RECEIVE_BUFFER = 4096
READ_FIRST = 4096
REQUEST = b"GET /stalled.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def established_from(port, addresses):
    """The server's established connections on the port whose peers are among the
    addresses, from /proc/net/tcp (addresses there are hex, in the host's order)."""
    wanted = {"".join(f"{int(part):02X}" for part in reversed(address.split("."))) for address in addresses}
    count = 0
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            local, remote, state = fields[1], fields[2], fields[3]
            if state == "01" and int(local.split(":")[1], 16) == port and remote.split(":")[0] in wanted:
                count += 1
    return count


def server_figures(server):
    return {"threads": len(tasks(server.pid)), "descriptors": open_descriptors(server.pid)}


def open_stalled_readers(port, count, seconds=60):
    """Connects count readers, sends each its request and reads its first bytes; returns
    the sockets and how many got those bytes within the time."""
    selector = selectors.DefaultSelector()
    readers, received = [], {}
    for index in range(count):
        reader = bound_socket(STALL_ADDRESSES[index % len(STALL_ADDRESSES)])
        reader.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
        reader.setblocking(False)
        if reader.connect_ex(("127.0.0.1", port)) not in (0, errno.EINPROGRESS):
            reader.close()
            continue
        readers.append(reader)
        received[reader] = 0
        selector.register(reader, selectors.EVENT_WRITE)
    deadline = time.monotonic() + seconds
    started = 0
    while selector.get_map() and time.monotonic() < deadline:
        for key, events in selector.select(timeout=0.5):
            reader = key.fileobj
            try:
                if events & selectors.EVENT_WRITE:
                    reader.send(REQUEST)
                    selector.modify(reader, selectors.EVENT_READ)
                    continue
                data = reader.recv(READ_FIRST)
            except OSError:
                data = b""
            received[reader] += len(data)
            if not data or received[reader] >= READ_FIRST:
                started += received[reader] >= READ_FIRST
                selector.unregister(reader)  # From now on it reads no more.
    selector.close()
    return readers, started


def stalled_run(server, count, limit_seconds, margin_seconds=30):
    """The stalled-reader figures of one server whose stall limit is limit_seconds."""
    time.sleep(2)
    idle = server_figures(server)
    readers, started = open_stalled_readers(server.port, count)
    stopped = time.monotonic()
    peak = dict(idle)
    all_ended_after = None
    fetches = []
    fetcher = threading.Thread(target=lambda: fetches.extend(
        normal_fetches(server.port, int(limit_seconds + margin_seconds))), daemon=True)
    fetcher.start()
    try:
        while fetcher.is_alive():
            now = server_figures(server)
            peak = {key: max(peak[key], now[key]) for key in peak}
            if all_ended_after is None and established_from(server.port, STALL_ADDRESSES) == 0:
                all_ended_after = time.monotonic() - stopped
            fetcher.join(timeout=0.5)
        # Threads that have nothing to do end after a few seconds of their own.
        settle_deadline = time.monotonic() + 30
        while server_figures(server) != idle and time.monotonic() < settle_deadline:
            time.sleep(0.5)
        end = server_figures(server)
        still_established = established_from(server.port, STALL_ADDRESSES)
    finally:
        for reader in readers:
            reader.close()
    times = [elapsed * 1000 for served, elapsed in fetches if served]
    return {"stalled_readers": count, "connected": len(readers), "started": started,
            "all_ended_after_s": all_ended_after, "still_established_at_end": still_established,
            "idle": idle, "peak": peak, "end": end, "back_to_idle": end["threads"] <= idle["threads"]
            and end["descriptors"] <= idle["descriptors"],
            "fetches_attempted": len(fetches), "fetches_served": len(times),
            "fetch_median_ms": statistics.median(times) if times else None, "fetch_p99_ms": percentile(times, 0.99),
            "server_alive": server.process.poll() is None}
