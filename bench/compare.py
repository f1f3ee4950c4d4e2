#!/usr/bin/env python3
"""Side-by-side benchmark on loopback: lintrawen-httpd, python3 -m http.server and
nginx (Debian's nginx-light) serving the same fixture folder.

Measures, for each server: a single-stream download of a 1 GiB file (a fast C++
reader and curl), the server's CPU seconds per GiB sent, new-connection requests per
second for a 1 KiB file with wrk -H 'Connection: close' at 16 and 128 connections
(p99 latency, errors), a 1,000-entry folder listing at 16 connections, and memory
with 1,000 connections held mid-transfer. For lintrawen-httpd also the time from
start to the first log line, idle memory and memory per idle connection.

Usage: bench/compare.py BUILD_FOLDER [--quick]
Needs: wrk, curl, nginx-light, g++ (apt-get install wrk curl nginx-light).
"""
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv
HERE = os.path.dirname(os.path.abspath(__file__))
DURATION = "5s" if QUICK else "10s"
GIB = 1 << 30


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, limit=20):
    deadline = time.time() + limit
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on {port}")


def process_tree(pid):
    """The pid and its children (nginx's workers)."""
    pids = [pid]
    try:
        children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
        pids += [int(child) for child in children]
    except OSError:
        pass
    return pids


def cpu_seconds(pid):
    """CPU time of every thread of the process and its children, from schedstat
    (nanoseconds, where /proc/PID/stat counts 10 ms ticks)."""
    total = 0
    for one in process_tree(pid):
        try:
            for task in os.listdir(f"/proc/{one}/task"):
                with open(f"/proc/{one}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0]) / 1e9
        except OSError:
            pass
    return total


def rss_kib(pid):
    total = 0
    for one in process_tree(pid):
        try:
            with open(f"/proc/{one}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def make_fixture(folder):
    with open(os.path.join(folder, "1g.bin"), "wb") as big:
        chunk = os.urandom(1 << 20)
        for _ in range(1024):
            big.write(chunk)
    with open(os.path.join(folder, "1k.bin"), "wb") as small:
        small.write(os.urandom(1024))
    many = os.path.join(folder, "many")
    os.makedirs(many)
    for index in range(1000):
        with open(os.path.join(many, f"file-{index:04d}.txt"), "w") as entry:
            entry.write("x" * index)


class Server:
    def __init__(self, name, command, port, cwd, environment=None, ready_text=None):
        self.name, self.port = name, port
        self.log = open(os.path.join(cwd, f"{name}.log"), "w+")
        self.started = time.time()
        self.process = subprocess.Popen(command, cwd=cwd, env=environment, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for_port(port)
        self.pid = self.process.pid

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def start_lintrawen(root, work, port):
    config = os.path.join(work, "config", "lintrawen-httpd")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "user.reg"), "w") as store:
        store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                    f'"LocalRoot"="{root}"\n"ServerPort"=hex:{port & 255:02x},{port >> 8:02x}\n\n')
    environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=work,
                       QT_QPA_PLATFORM="offscreen")
    return Server("lintrawen", [os.path.join(BUILD, "lintrawen-httpd")], port, work, environment)


def start_python(root, work, port):
    return Server("python", [sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                             "--directory", root], port, work)


def start_nginx(root, work, port):
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w") as config:
        config.write(f"""daemon off; worker_processes auto; pid {work}/nginx.pid; error_log {work}/nginx-error.log;
events {{ worker_connections 4096; }}
http {{ access_log off; sendfile on; include /etc/nginx/mime.types;
  client_body_temp_path {work}/body; proxy_temp_path {work}/proxy; fastcgi_temp_path {work}/fastcgi;
  uwsgi_temp_path {work}/uwsgi; scgi_temp_path {work}/scgi;
  server {{ listen 127.0.0.1:{port} backlog=4096; root {root}; autoindex on; }} }}
""")
    return Server("nginx", ["nginx", "-c", conf, "-p", work], port, work)


def single_stream(server, reader, rounds=5):
    """The median of a few downloads (loopback rates on a virtual machine vary a lot
    from one to the next), and the CPU per GiB over all of them."""
    before = cpu_seconds(server.pid)
    received, rates = 0, []
    for _ in range(rounds):
        output = subprocess.run([reader, str(server.port), "/1g.bin"], capture_output=True, text=True,
                                timeout=300).stdout.split()
        received += int(output[0])
        rates.append(float(output[1]))
    rate = statistics.median(rates)
    cpu = cpu_seconds(server.pid) - before
    curl = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{speed_download}",
                           f"http://127.0.0.1:{server.port}/1g.bin"], capture_output=True, text=True, timeout=300)
    return {"bytes": received, "reader_MBps": rate, "curl_MBps": float(curl.stdout) / 1e6,
            "cpu_s_per_GiB": cpu * GIB / max(received, 1)}


def parse_latency(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1, "s": 1000}[unit]


def wrk(server, path, connections):
    threads = min(connections, 8)
    result = subprocess.run(["wrk", f"-t{threads}", f"-c{connections}", f"-d{DURATION}", "--latency",
                             "-H", "Connection: close", f"http://127.0.0.1:{server.port}{path}"],
                            capture_output=True, text=True, timeout=120).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", result).group(1))
    p99 = re.search(r"99%\s+(\S+)", result)
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", result)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", result)
    error_count = sum(int(n) for n in errors.groups()) if errors else 0
    return {"requests_per_s": rate, "p99_ms": parse_latency(p99.group(1)) if p99 else None,
            "socket_errors": error_count, "non_2xx": int(non2xx.group(1)) if non2xx else 0}


def listing_complete(server):
    page = subprocess.run(["curl", "-s", f"http://127.0.0.1:{server.port}/many/"], capture_output=True,
                          text=True).stdout
    return page.count("file-") >= 1000 and "</html>" in page


def held_mid_transfer(server, count):
    idle = rss_kib(server.pid)
    clients = []
    for _ in range(count):
        client = socket.create_connection(("127.0.0.1", server.port))
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        client.sendall(b"GET /1g.bin HTTP/1.1\r\nHost: x\r\n\r\n")
        clients.append(client)
    time.sleep(2)
    for client in clients:
        client.recv(1024)
    time.sleep(1)
    held = rss_kib(server.pid)
    for client in clients:
        client.close()
    return {"connections": count, "idle_rss_KiB": idle, "held_rss_KiB": held,
            "KiB_per_connection": (held - idle) / count}


def lintrawen_start_figures(root, work):
    """Time to the first log line, idle RSS and RSS per idle connection."""
    times = []
    for _ in range(3 if QUICK else 5):
        port = free_port()
        started = time.time()
        server = start_lintrawen(root, work, port)
        while "Lintrawen HTTPd version" not in open(server.log.name).read():
            time.sleep(0.002)
        times.append(time.time() - started)
        server.stop()
    server = start_lintrawen(root, work, free_port())
    time.sleep(1)
    idle = rss_kib(server.pid)
    clients = [socket.create_connection(("127.0.0.1", server.port)) for _ in range(500)]
    time.sleep(2)
    held = rss_kib(server.pid)
    for client in clients:
        client.close()
    server.stop()
    return {"first_log_line_ms_median": statistics.median(times) * 1000, "idle_rss_KiB": idle,
            "KiB_per_idle_connection": (held - idle) / 500}


def main():
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    work = tempfile.mkdtemp(prefix="httpd-bench-")
    # nginx's workers run as another user, who must be able to read the fixture.
    os.chmod(work, 0o755)
    root = os.path.join(work, "root")
    os.makedirs(root)
    make_fixture(root)
    reader = os.path.join(work, "FastReader")
    subprocess.run(["g++", "-O2", "-o", reader, os.path.join(HERE, "FastReader.cpp")], check=True)
    results = {"lintrawen_start": lintrawen_start_figures(root, work)}
    for name, start in (("lintrawen", start_lintrawen), ("nginx", start_nginx), ("python", start_python)):
        server = start(root, work, free_port())
        try:
            figures = {"single_stream": single_stream(server, reader)}
            for connections in (16, 128):
                figures[f"1k_close_c{connections}"] = wrk(server, "/1k.bin", connections)
            figures["listing_c16"] = wrk(server, "/many/", 16)
            figures["listing_complete"] = listing_complete(server)
            if name != "python":
                figures["held_mid_transfer"] = held_mid_transfer(server, 1000)
            results[name] = figures
        finally:
            server.stop()
        print(name, json.dumps(results[name], indent=1), flush=True)
    base = results["nginx"]
    ours = results["lintrawen"]
    results["ratios_to_nginx"] = {
        "single_stream": ours["single_stream"]["reader_MBps"] / base["single_stream"]["reader_MBps"],
        "cpu_per_GiB": ours["single_stream"]["cpu_s_per_GiB"] / max(base["single_stream"]["cpu_s_per_GiB"], 1e-9),
        "1k_close_c16": ours["1k_close_c16"]["requests_per_s"] / base["1k_close_c16"]["requests_per_s"],
        "1k_close_c128": ours["1k_close_c128"]["requests_per_s"] / base["1k_close_c128"]["requests_per_s"],
        "listing_c16": ours["listing_c16"]["requests_per_s"] / base["listing_c16"]["requests_per_s"],
    }
    print(json.dumps(results, indent=1))
    with open(os.path.join(BUILD, "bench-results.json"), "w") as out:
        json.dump(results, out, indent=1)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
