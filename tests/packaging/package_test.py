#!/usr/bin/env python3
"""Builds the Debian package with CPack, unpacks it into a temporary root and checks
what it installs: the files and their owners and modes, the control fields, the
icons, the desktop entry and the AppStream file (with the desktop's own validators),
and the installed program started the way a desktop menu starts it. Usage:
    package_test.py CPACK CPACK_CONFIG SOURCE_FOLDER VERSION
"""
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

if len(sys.argv) != 5:
    sys.exit(__doc__)
CPACK, CPACK_CONFIG, SOURCE, VERSION = sys.argv[1:]
# The icon maker's XPM reader, so that the small icon is compared with the window's own.
sys.path.insert(0, os.path.join(SOURCE, "resources", "icons"))
sys.dont_write_bytecode = True  # Leaves no cache folder in the source tree.
import make_icons  # noqa: E402

APP_ID = "example.lintrawen.httpd"
PROGRAM = "usr/bin/lintrawen-httpd"
DESKTOP_ENTRY = f"usr/share/applications/{APP_ID}.desktop"
METAINFO = f"usr/share/metainfo/{APP_ID}.metainfo.xml"
ICON_SIZES = (16, 32, 48, 256)
SCALABLE_ICON = "usr/share/icons/hicolor/scalable/apps/lintrawen-httpd.svg"
STORE_KEY = "[HKEY_CURRENT_USER\\Software\\Marrowby Development\\Lintrawen HTTPd]"


def icon_path(size):
    return f"usr/share/icons/hicolor/{size}x{size}/apps/lintrawen-httpd.png"


def tool(name):
    """The path of a program the checks need; a missing one fails the test."""
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} is not installed (see scripts/install-dependencies.sh)")
    return path


def run(*arguments, **options):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=240, **options)


def png_chunks(path):
    """Returns the chunks of a PNG file as (kind, body) pairs."""
    with open(path, "rb") as png:
        data = png.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    chunks, position = [], 8
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks.append((kind, data[position + 8:position + 8 + length]))
        position += 12 + length
    return chunks


def png_size(path):
    return struct.unpack(">II", png_chunks(path)[0][1][:8])


def read_png(path):
    """Returns the rows of pixels of an 8-bit RGBA PNG."""
    chunks = png_chunks(path)
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError(f"{path} is not 8-bit RGBA without interlacing")
    compressed = b"".join(body for kind, body in chunks if kind == b"IDAT")
    return unfilter(zlib.decompress(compressed), width, height)


def unfilter(raw, width, height):
    """Undoes the PNG line filters of RGBA data."""
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up, corner = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                # The Paeth predictor: the neighbour closest to the guess, ties in this order.
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[x] = (line[x] + nearest[2]) & 255
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        previous = line
    return rows


def desktop_entry_keys(path):
    """Returns the keys of the [Desktop Entry] group of a desktop file."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as entry:
        for line in entry.read().splitlines():
            if line.startswith("["):
                group = line.strip()
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


class Built:
    """The package, built and unpacked once for every check."""
    work = deb = root = architecture = None


def setUpModule():
    Built.work = tempfile.mkdtemp(prefix="httpd-package-")
    out = os.path.join(Built.work, "out")
    built = run(CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", out)
    if built.returncode != 0:
        raise AssertionError("cpack failed:\n" + built.stdout + built.stderr)
    Built.architecture = run(tool("dpkg"), "--print-architecture").stdout.strip()
    name = f"lintrawen-httpd_{VERSION}_{Built.architecture}.deb"
    Built.deb = os.path.join(out, name)
    if not os.path.isfile(Built.deb):
        raise AssertionError(f"cpack made no {name}: {os.listdir(out)}")
    Built.root = os.path.join(Built.work, "root")
    unpacked = run(tool("dpkg-deb"), "-x", Built.deb, Built.root)
    if unpacked.returncode != 0:
        raise AssertionError("dpkg-deb -x failed: " + unpacked.stderr)


def tearDownModule():
    shutil.rmtree(Built.work, ignore_errors=True)


class Package(unittest.TestCase):
    def setUp(self):
        self.deb, self.root, self.architecture = Built.deb, Built.root, Built.architecture

    def installed(self, path):
        return os.path.join(self.root, path)

    def field(self, name):
        return run(tool("dpkg-deb"), "--field", self.deb, name).stdout.strip()

    def test_control_fields(self):
        for name, expected in [("Package", "lintrawen-httpd"), ("Version", VERSION), ("Section", "net"),
                               ("Architecture", self.architecture)]:
            with self.subTest(field=name):
                self.assertEqual(self.field(name), expected)
        self.assertRegex(self.field("Maintainer"), r"^\S.* <[^@\s]+@[^@\s]+>$")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 1, "the description has no long text")
        depends = [alternative.split("(")[0].strip() for alternative in re.split(r"[,|]", self.field("Depends"))]
        for package in ["libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6", "libqrencode4", "libdeflate0",
                        "libc6", "libstdc++6"]:
            with self.subTest(depends=package):
                self.assertIn(package, depends)

    def test_files_and_nothing_else(self):
        expected = {PROGRAM, DESKTOP_ENTRY, METAINFO, SCALABLE_ICON} | {icon_path(size) for size in ICON_SIZES}
        listing = run(tool("dpkg-deb"), "--contents", self.deb).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[os.path.normpath(path)] = mode
        self.assertEqual(set(files), expected)
        for path, mode in files.items():
            with self.subTest(path=path):
                self.assertEqual(mode, "-rwxr-xr-x" if path == PROGRAM else "-rw-r--r--")
        self.assertTrue(os.stat(self.installed(PROGRAM)).st_mode & stat.S_IXUSR)

    def test_icons_have_their_sizes_and_the_small_one_is_the_window_icon(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                self.assertEqual(png_size(self.installed(icon_path(size))), (size, size))
                rows = read_png(self.installed(icon_path(size)))
                self.assertTrue(any(pixel[3] == 0 for row in rows for pixel in row), "no transparent background")
        small = read_png(self.installed(icon_path(16)))
        self.assertEqual(small, make_icons.read_xpm(os.path.join(SOURCE, "resources", "MainIcon.cpp")))
        svg = ElementTree.parse(self.installed(SCALABLE_ICON)).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_desktop_entry_is_valid_and_names_the_program(self):
        path = self.installed(DESKTOP_ENTRY)
        checked = run(tool("desktop-file-validate"), path)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        keys = desktop_entry_keys(path)
        for key, expected in [("Type", "Application"), ("Name", "Lintrawen HTTPd"), ("Exec", "lintrawen-httpd"),
                              ("Icon", "lintrawen-httpd"), ("Terminal", "false"), ("StartupNotify", "true"),
                              ("Categories", "Network;FileTransfer;")]:
            with self.subTest(key=key):
                self.assertEqual(keys.get(key), expected)
        self.assertTrue(keys.get("Comment"))
        self.assertEqual(os.path.basename(PROGRAM), keys["Exec"].split()[0])

    def test_metainfo_is_valid_and_names_the_desktop_entry_and_screenshot(self):
        path = self.installed(METAINFO)
        checked = run(tool("appstreamcli"), "validate", "--no-net", path)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), os.path.basename(DESKTOP_ENTRY))
        self.assertGreater(len(component.find("description")), 0)
        image = component.find("screenshots/screenshot/image")
        screenshot = os.path.join(SOURCE, "docs", os.path.basename(image.text.strip()))
        width, height = png_size(screenshot)
        self.assertEqual((image.get("width"), image.get("height")), (str(width), str(height)))
        releases = [release.get("version") for release in component.findall("releases/release")]
        self.assertIn(VERSION, releases)


class StartedFromTheMenu(unittest.TestCase):
    """The installed program, started in the user's home as a desktop menu starts it,
    serves ~/wwwroot with folder listings."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="httpd-home-")
        # Port 0: the system picks a free port as the program binds, so no other test
        # can take it in between; the bound line then tells which.
        self.port = None
        store = os.path.join(self.home, ".config", "lintrawen-httpd", "user.reg")
        os.makedirs(os.path.dirname(store), mode=0o700)
        with open(store, "w", encoding="utf-8") as file:
            file.write(f'REGEDIT4\n\n{STORE_KEY}\n"ServerPort"=hex:00,00\n\n')
        os.makedirs(os.path.join(self.home, "wwwroot", "holiday photos"))
        with open(os.path.join(self.home, "wwwroot", "holiday photos", "beach.txt"), "w") as file:
            file.write("sand\n")
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        # What a desktop session gives a program; the configuration folder is left to
        # its default under the home folder.
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY")}
        environment.update(HOME=self.home, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen")
        # In a ThreadSanitizer build the program gets the test programs' suppressions
        # (tests/support/SanitizerDefaults.cpp says why each is there).
        environment["TSAN_OPTIONS"] = "suppressions=" + os.path.join(SOURCE, "tests", "e2e", "tsan-suppressions.txt")
        self.output = open(os.path.join(self.home, "output.txt"), "w+")
        self.process = subprocess.Popen([os.path.join(Built.root, PROGRAM)], cwd=self.home, env=environment,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def tearDown(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def log(self):
        with open(self.output.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def wait_for_bind(self):
        for _ in range(400):
            bound = re.search(r"Server bound to 127\.0\.0\.1:(\d+)\.", self.log())
            if bound:
                self.port = int(bound.group(1))
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.fail("the program did not bind:\n" + self.log())

    def test_lists_a_folder_of_wwwroot_in_the_home_folder(self):
        self.wait_for_bind()
        fetched = run(tool("curl"), "--silent", "--show-error", "--max-time", "30", "--write-out", "\n%{http_code}",
                      f"http://127.0.0.1:{self.port}/holiday%20photos/")
        self.assertEqual(fetched.returncode, 0, fetched.stderr)
        body, status = fetched.stdout.rsplit("\n", 1)
        self.assertEqual(status, "200", body + self.log())
        self.assertIn("Listing of /holiday photos/", body)
        self.assertIn("beach.txt", body)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
