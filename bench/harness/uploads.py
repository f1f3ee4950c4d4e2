"""The uploads section: a 1 GiB PUT to ours and to nginx's WebDAV PUT (nginx-light:
dav_methods PUT, its client_body_temp_path and the target folder on one file system,
client_max_body_size 0), the same file as a browser's multipart POST to ours, our
memory while a 5 GiB upload arrives, and 8 concurrent 256 MiB uploads that must all
arrive whole. Each server gets a fresh folder; what arrives is removed after each
figure, so that the disk holds at most one round's files."""
import hashlib
import os
import shutil
import subprocess
import time

from harness.processes import CpuMeter, free_port, rss_kib
from harness.servers import GIB, Server

MIB = 1 << 20
ROWS = [("put_MBps", "1 GiB PUT, MB/s", ">= 0.9x nginx"),
        ("put_cpu_s_per_GiB", "1 GiB PUT, server CPU s per GiB", "<= 1.0x nginx"),
        ("form_MBps", "1 GiB multipart POST, MB/s", ">= 0.8x nginx's PUT"),
        ("rss_growth_5g_MiB", "memory growth during a 5 GiB upload, MiB", "<= 8"),
        ("concurrent_whole", "8 concurrent 256 MiB uploads whole", "8 of 8")]


def start_ours(kind, work):
    folder = os.path.join(work, kind.name + "-uploads")
    inbox = os.path.join(folder, "inbox")
    config = os.path.join(folder, "config", "lintrawen-httpd")
    os.makedirs(inbox)
    os.makedirs(config)
    port = free_port()
    with open(os.path.join(config, "user.reg"), "w") as store:
        store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                    f'"LocalRoot"="{folder}"\n"ServerPort"=hex:{port & 255:02x},{port >> 8:02x}\n'
                    f'"EnableReceive"=dword:00000001\n"ReceiveFolder"="{inbox}"\n\n')
    environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder,
                       QT_QPA_PLATFORM="offscreen")
    server = Server(kind.name, "ours", [kind.binary], port, folder, environment)
    server.inbox = inbox
    return server


def start_nginx(work):
    folder = os.path.join(work, "nginx-uploads")
    inbox = os.path.join(folder, "inbox")
    for one in (folder, inbox, os.path.join(folder, "body")):
        os.makedirs(one, exist_ok=True)
        os.chmod(one, 0o777)  # Its workers run as another user.
    port = free_port()
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w") as config:
        config.write(f"""daemon off; worker_processes auto; pid {folder}/nginx.pid; error_log {folder}/nginx-error.log;
events {{ worker_connections 4096; }}
http {{ access_log off; client_body_temp_path {folder}/body; proxy_temp_path {folder}/proxy;
  fastcgi_temp_path {folder}/fastcgi; uwsgi_temp_path {folder}/uwsgi; scgi_temp_path {folder}/scgi;
  server {{ listen 127.0.0.1:{port} backlog=4096; root {inbox}; dav_methods PUT; client_max_body_size 0; }} }}
""")
    server = Server("nginx", "nginx", ["nginx", "-c", conf, "-p", folder], port, folder)
    server.inbox = inbox
    return server


def empty(folder):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))


def curl_upload(server, source, name, form=False):
    """One upload with curl; (seconds, HTTP status)."""
    url = f"http://127.0.0.1:{server.port}/"
    sending = ["-F", f"file=@{source};filename={name}", url + "?send"] if form else ["-T", source, url + name]
    result = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{time_total} %{http_code}", *sending],
                            capture_output=True, text=True, timeout=600)
    seconds, status = result.stdout.split()
    return float(seconds), int(status)


def rate_round(server, source, form=False):
    """One upload of the source: MB/s and the server's CPU s per GiB received."""
    size = os.path.getsize(source)
    meter = CpuMeter(server.pid)
    seconds, status = curl_upload(server, source, "1g.bin", form)
    cpu, _ = meter.stop()
    arrived = os.path.getsize(os.path.join(server.inbox, "1g.bin")) if status in (200, 201) else 0
    empty(server.inbox)
    if arrived != size:
        raise RuntimeError(f"status {status}, {arrived} of {size} bytes arrived")
    key = "form" if form else "put"
    return {f"{key}_MBps": size / seconds / 1e6, f"{key}_cpu_s_per_GiB": cpu * GIB / size}


def memory_growth(server, source):
    """The most the server's resident memory grows while the (sparse) 5 GiB source
    arrives, in MiB."""
    before = rss_kib(server.pid)
    upload = subprocess.Popen(["curl", "-s", "-o", "/dev/null", "-T", source,
                               f"http://127.0.0.1:{server.port}/5g.bin"])
    most = before
    while upload.poll() is None:
        most = max(most, rss_kib(server.pid))
        time.sleep(0.05)
    whole = os.path.getsize(os.path.join(server.inbox, "5g.bin")) == os.path.getsize(source)
    empty(server.inbox)
    if not whole:
        raise RuntimeError("the 5 GiB upload did not arrive whole")
    return (most - before) / 1024


def digest(path):
    hasher = hashlib.sha256()
    with open(path, "rb") as data:
        while block := data.read(8 * MIB):
            hasher.update(block)
    return hasher.hexdigest()


def concurrent_whole(server, source, count=8):
    """How many of count concurrent uploads of the source arrive whole."""
    uploads = [subprocess.Popen(["curl", "-s", "-o", "/dev/null", "-T", source,
                                 f"http://127.0.0.1:{server.port}/part-{index}.bin"]) for index in range(count)]
    for upload in uploads:
        upload.wait(timeout=600)
    expected = digest(source)
    whole = sum(1 for index in range(count) if os.path.exists(os.path.join(server.inbox, f"part-{index}.bin"))
                and digest(os.path.join(server.inbox, f"part-{index}.bin")) == expected)
    empty(server.inbox)
    return whole


def make_sources(work):
    sources = {"1g": os.path.join(work, "upload-1g.bin"), "256m": os.path.join(work, "upload-256m.bin"),
               "5g": os.path.join(work, "upload-5g.bin")}
    for name, size in (("1g", GIB), ("256m", 256 * MIB)):
        with open(sources[name], "wb") as file:
            chunk = os.urandom(MIB)
            for _ in range(size // MIB):
                file.write(chunk)
    with open(sources["5g"], "wb") as file:
        file.truncate(5 * GIB)  # Sparse: read as zeros at memory's speed.
    return sources


def uploads_section(kinds, work, rounds, attempt, summarize):
    """Every figure for each build of ours and nginx (which takes no form)."""
    sources = make_sources(work)
    servers = [start_ours(kind, work) for kind in kinds] + [start_nginx(work)]
    results = {server.name: {} for server in servers}
    try:
        collected = {server.name: [] for server in servers}
        for index in range(rounds):
            for server in servers[index % len(servers):] + servers[:index % len(servers)]:
                figure = attempt(f"PUT round {index + 1} {server.name}", lambda: rate_round(server, sources["1g"]))
                if server.kind == "ours" and "error" not in figure:
                    figure.update(attempt(f"POST round {index + 1} {server.name}",
                                          lambda: rate_round(server, sources["1g"], form=True)))
                collected[server.name].append(figure)
        for server in servers:
            good = [figure for figure in collected[server.name] if "error" not in figure]
            results[server.name] = summarize(good) if good else collected[server.name][-1]
            if server.kind == "ours":
                results[server.name]["rss_growth_5g_MiB"] = attempt(
                    f"5 GiB {server.name}", lambda: memory_growth(server, sources["5g"]))
            results[server.name]["concurrent_whole"] = attempt(
                f"8 x 256 MiB {server.name}", lambda: concurrent_whole(server, sources["256m"]))
    finally:
        for server in servers:
            server.stop()
        for source in sources.values():
            os.remove(source)
    return results


def print_uploads(results, ours):
    """The uploads' figures for each build of ours and nginx, with the targets."""
    from harness.report import cell, print_rows
    measured = [name for name in ours + ["nginx"] if isinstance(results.get(name, {}).get("uploads"), dict)]
    if not measured:
        return
    rows = [[label] + [cell(results[name]["uploads"].get(key)) for name in measured] + [target]
            for key, label, target in ROWS]
    print("\n== Uploads, side by side with nginx's WebDAV PUT ==")
    print_rows(["figure (median, range over rounds)"] + measured + ["target"], rows)
