"""The servers under measurement, each started in its own folder on a free loopback
port: builds of ours, nginx (Debian's nginx-light) and python3 -m http.server, all
serving the same fixture folder; and that fixture."""
import os
import signal
import subprocess
import sys
import time

from harness.processes import free_port, wait_for_port

GIB = 1 << 30


def make_fixture(root, big):
    """The files every server serves: 1k.bin and small.bin (1 KiB each), a folder of
    1,000 entries, the sparse 1 GiB stalled.bin, and with `big` the 1 GiB 1g.bin."""
    os.makedirs(root, exist_ok=True)
    if big and not os.path.exists(os.path.join(root, "1g.bin")):
        with open(os.path.join(root, "1g.bin"), "wb") as file:
            chunk = os.urandom(1 << 20)
            for _ in range(GIB // len(chunk)):
                file.write(chunk)
    # Sparse: what stalled readers ask for, far larger than any buffer takes.
    with open(os.path.join(root, "stalled.bin"), "wb") as file:
        file.truncate(GIB)
    for name in ("1k.bin", "small.bin"):
        with open(os.path.join(root, name), "wb") as file:
            file.write(os.urandom(1024))
    many = os.path.join(root, "many")
    os.makedirs(many, exist_ok=True)
    for index in range(1000):
        with open(os.path.join(many, f"file-{index:04d}.txt"), "w") as entry:
            entry.write("x" * index)


class Server:
    """One running server process; `kind` is "ours", "nginx" or "python"."""

    def __init__(self, name, kind, command, port, folder, environment=None):
        self.name, self.kind, self.port, self.folder = name, kind, port, folder
        self.log = open(os.path.join(folder, f"{name}.log"), "w+")
        self.started = time.time()
        # prlimit and the shell-free command exec the server itself, so the pid is
        # the server's own.
        self.process = subprocess.Popen(command, cwd=folder, env=environment, stdout=self.log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        try:
            wait_for_port(port, self.process)
        except RuntimeError:
            self.stop()
            raise

    def log_text(self):
        with open(self.log.name, errors="replace") as text:
            return text.read()

    def stop(self):
        """Ends the server with SIGTERM, or SIGKILL after 10 s; only this pid."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class ServerKind:
    """How to start one of the compared servers: a build of ours, nginx or python.
    `descriptors` (an int) starts it under prlimit with that soft and hard limit."""

    def __init__(self, name, kind, binary=None):
        self.name, self.kind, self.binary = name, kind, binary

    def start(self, root, work, descriptors=None, suffix=""):
        folder = os.path.join(work, self.name + suffix)
        os.makedirs(folder, mode=0o700, exist_ok=True)
        # nginx's workers run as another user, who must reach the fixture and the folder.
        os.chmod(folder, 0o700 if self.kind == "ours" else 0o755)
        port = free_port()
        command, environment = {"ours": self._ours, "nginx": self._nginx, "python": self._python}[self.kind](
            root, folder, port)
        if descriptors:
            command = ["prlimit", f"--nofile={descriptors}:{descriptors}", "--"] + command
        return Server(self.name, self.kind, command, port, folder, environment)

    def _ours(self, root, folder, port):
        config = os.path.join(folder, "config", "lintrawen-httpd")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "user.reg"), "w") as store:
            store.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]\n"
                        f'"LocalRoot"="{root}"\n"ServerPort"=hex:{port & 255:02x},{port >> 8:02x}\n\n')
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder,
                           QT_QPA_PLATFORM="offscreen")
        return [self.binary], environment

    def _nginx(self, root, folder, port):
        conf = os.path.join(folder, "nginx.conf")
        with open(conf, "w") as config:
            config.write(f"""daemon off; worker_processes auto; pid {folder}/nginx.pid; error_log {folder}/nginx-error.log;
events {{ worker_connections 4096; }}
http {{ access_log off; sendfile on; include /etc/nginx/mime.types;
  client_body_temp_path {folder}/body; proxy_temp_path {folder}/proxy; fastcgi_temp_path {folder}/fastcgi;
  uwsgi_temp_path {folder}/uwsgi; scgi_temp_path {folder}/scgi;
  server {{ listen 127.0.0.1:{port} backlog=4096; root {root}; autoindex on; }} }}
""")
        return ["nginx", "-c", conf, "-p", folder], None

    def _python(self, root, folder, port):
        return [sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1", "--directory", root], None


def find_binary(path):
    """The lintrawen-httpd program in a build folder, or the program itself."""
    candidate = os.path.join(path, "lintrawen-httpd") if os.path.isdir(path) else path
    if not os.access(candidate, os.X_OK):
        raise SystemExit(f"no lintrawen-httpd program at {candidate}")
    return os.path.abspath(candidate)
