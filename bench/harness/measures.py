"""One measurement each on a running server: a single-stream download, a wrk run, the
listing's completeness, memory with connections held, and our start figures."""
import re
import socket
import subprocess
import time

from harness.processes import CpuMeter, rss_kib
from harness.servers import GIB


def single_stream_round(server, reader):
    """One 1 GiB download with the fast reader: bytes, MB/s and the server's CPU
    seconds per GiB sent."""
    meter = CpuMeter(server.pid)
    output = subprocess.run([reader, str(server.port), "/1g.bin"], capture_output=True, text=True,
                            timeout=300).stdout.split()
    cpu, source = meter.stop()
    received = int(output[0])
    return {"bytes": received, "reader_MBps": float(output[1]), "cpu_s_per_GiB": cpu * GIB / max(received, 1),
            "cpu_source": source}


def curl_rate(server):
    """One 1 GiB download with curl, in MB/s."""
    curl = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{speed_download}",
                           f"http://127.0.0.1:{server.port}/1g.bin"], capture_output=True, text=True, timeout=300)
    return float(curl.stdout) / 1e6


def parse_latency(text):
    """Milliseconds from one of wrk's times (850.00us, 1.20ms, 2.00s, 1.50m)."""
    value, unit = re.fullmatch(r"([\d.]+)(us|ms|s|m|h)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1, "s": 1000, "m": 60_000, "h": 3_600_000}[unit]


def parse_wrk(text):
    """The figures of one wrk --latency report; raises with the report when it has none."""
    rate, requests = re.search(r"Requests/sec:\s+([\d.]+)", text), re.search(r"(\d+) requests in", text)
    if not rate or not requests:
        raise RuntimeError(f"wrk reported no rate: {text.strip()[-400:]!r}")
    # The 99th percentile row of the latency distribution, not a "+/- Stdev" share
    # such as 87.99% in the thread statistics above it.
    p99 = re.search(r"(?m)^\s*99%\s+(\S+)\s*$", text)
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", text)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
    figures = {"requests": int(requests.group(1)), "requests_per_s": float(rate.group(1)),
               "p99_ms": parse_latency(p99.group(1)) if p99 else None,
               "socket_errors": sum(int(n) for n in errors.groups()) if errors else 0,
               "non_2xx": int(non2xx.group(1)) if non2xx else 0}
    figures["errors"] = figures["socket_errors"] + figures["non_2xx"]
    return figures


def wrk(server, path, connections, seconds, threads=8):
    """A wrk run of new connections (Connection: close) for a path from `threads` load
    threads (at most one per connection): its figures and the server's CPU
    microseconds per request (see CpuMeter)."""
    meter = CpuMeter(server.pid)
    result = subprocess.run(["wrk", f"-t{min(connections, threads)}", f"-c{connections}", f"-d{seconds}s", "--latency",
                             "-H", "Connection: close", f"http://127.0.0.1:{server.port}{path}"],
                            capture_output=True, text=True, timeout=seconds + 60)
    cpu, source = meter.stop()
    figures = parse_wrk(result.stdout + result.stderr)
    figures["cpu_us_per_request"] = cpu * 1e6 / max(figures["requests"], 1)
    figures["cpu_source"] = source
    return figures


def listing_complete(server):
    """Whether one fetch of the 1,000-entry listing names every entry and ends."""
    page = subprocess.run(["curl", "-s", "--max-time", "30", f"http://127.0.0.1:{server.port}/many/"],
                          capture_output=True, text=True, timeout=60).stdout
    return page.count("file-") >= 1000 and "</html>" in page


# Our server admits at most 256 connections from one address, so the memory figures
# spread their clients over 127.0.0.10 and up, 200 to an address.
CLIENTS_PER_ADDRESS = 200


def connect_spread(port, index):
    """A connection to the server from the index'th client's own loopback address."""
    source = f"127.0.0.{10 + index // CLIENTS_PER_ADDRESS}"
    return socket.create_connection(("127.0.0.1", port), timeout=10, source_address=(source, 0))


def held_mid_transfer(server, count):
    """Memory with `count` connections each stalled in the middle of the 1 GiB file
    (a 4 KiB receive buffer, read once)."""
    idle = rss_kib(server.pid)
    clients = []
    try:
        for index in range(count):
            client = connect_spread(server.port, index)
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            client.sendall(b"GET /1g.bin HTTP/1.1\r\nHost: x\r\n\r\n")
            clients.append(client)
        time.sleep(2)
        for client in clients:
            client.recv(1024)
        time.sleep(1)
        held = rss_kib(server.pid)
    finally:
        for client in clients:
            client.close()
    return {"connections": count, "idle_rss_KiB": idle, "held_rss_KiB": held,
            "KiB_per_connection": (held - idle) / count}


def time_to_first_log_line(kind, root, work, attempt):
    """Seconds from starting one of ours to its first log line (the version line)."""
    started = time.time()
    server = kind.start(root, work, suffix=f"-start{attempt}")
    try:
        deadline = started + 20
        while "Lintrawen HTTPd version" not in server.log_text():
            if time.time() > deadline:
                raise RuntimeError(f"{kind.name} wrote no version line within 20 s")
            time.sleep(0.002)
        return time.time() - started
    finally:
        server.stop()


def idle_figures(kind, root, work, connections=500):
    """Idle memory of one of ours and its memory per idle (silent) connection."""
    server = kind.start(root, work, suffix="-idle")
    clients = []
    try:
        time.sleep(1)
        idle = rss_kib(server.pid)
        clients = [connect_spread(server.port, index) for index in range(connections)]
        time.sleep(2)
        held = rss_kib(server.pid)
    finally:
        for client in clients:
            client.close()
        server.stop()
    return {"idle_rss_KiB": idle, "KiB_per_idle_connection": (held - idle) / connections}

