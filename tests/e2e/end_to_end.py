#!/usr/bin/env python3
"""End-to-end checks of the real program with everyday clients on loopback: curl for
whole files, ranges, resumes, HEAD, validators and conditional requests; wget
mirroring a listing with awkward names and checking a link; the probes that phones'
media players send, over a raw socket; a listing of long Japanese and Cyrillic names
followed link by link; Chromium following a listing's link and showing text files;
a small shared folder's listing read and tapped through on a phone-sized Chromium.
Usage:
    end_to_end.py PROGRAM BUILD_FOLDER
"""
import os
import struct
import sys
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import zlib
from email.utils import formatdate, parsedate_to_datetime
from html.parser import HTMLParser

from support import (BUILD, Reply, ServedSuite, check_same_bytes, check_validators, chromium, curl, digest,
                     exchange, log_line, request_text, run, write_random)

AWKWARD_NAMES = [
    "plain.txt",
    "my file.txt",
    "my r\u00e9sum\u00e9.txt",
    "a&b.txt",
    "less<more>.txt",
    "quote\"d.txt",
    "hash#tag.txt",
    "per%cent.txt",
    "question?.txt",
    "plus+sign.txt",
    "x" * 50 + ".txt",
]

# Folder names as people give them: Japanese of 8, 9 and 13 letters three deep, a
# Cyrillic name of 40 letters, and a chain of 80-letter names whose links are over
# 5,000 characters long, still within the head line limit.
JAPANESE = ["写真と動画の整理", "家族旅行の思い出帳", "北海道から沖縄への長い船旅"]
CYRILLIC = "Воспоминания о летнем путешествии к морю"
LONG_LEVELS = [f"{level}" + ("日本語の長い名前" * 10)[:79] for level in range(6)]
NAMED_FILES = [
    [*JAPANESE, "最終報告書.txt"],
    [*JAPANESE, "メモ 2024 & 予定.txt"],
    [CYRILLIC, "Отчёт за год.txt"],
    [CYRILLIC, CYRILLIC, CYRILLIC + ".txt"],
    [CYRILLIC + ".txt"],
    [*LONG_LEVELS, LONG_LEVELS[0] + ".txt"],
]

UTF8_TEXT = "café crème, naïve façade, Ærøskøbing, Zürich, São Paulo, Ελληνικά, Привет, 日本語\n"
LATIN1_TEXT = "café crème, naïve façade, Zürich, São Paulo, ½ °C\n"

# The phone that the listing is read on, in CSS pixels, and its device pixels to each.
PHONE_WIDTH, PHONE_HEIGHT, PHONE_PIXEL_RATIO = 390, 844, 3
# Text smaller than this, at scale 1, cannot be read on a phone without zooming.
SMALLEST_READABLE_PIXELS = 12
PHONE_FOLDER = "holiday photos"


def small_png():
    """A 2 x 2 red PNG picture, as a folder shared with a phone holds photos."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# What a folder shared with a phone holds, by path below the root: names of everyday
# length, one with non-ASCII letters, one longer than the listing shows, and a folder.
PHONE_FILES = {
    "notes.txt": b"shopping: bread, milk\n",
    "\u00e9t\u00e9 \u00e0 Z\u00fcrich \u2013 r\u00e9sum\u00e9.txt": "Zürich, été 2024\n".encode("utf-8"),
    "the minutes of the neighbourhood meeting in March.txt": b"minutes\n",
    "red.png": small_png(),
    os.path.join(PHONE_FOLDER, "beach day.txt"): b"sand and sea\n",
}


class Links(HTMLParser):
    """Collects the targets of a page's links."""

    def __init__(self):
        super().__init__()
        self.targets = []

    def handle_starttag(self, tag, attributes):
        if tag == "a":
            self.targets += [value for name, value in attributes if name == "href"]


# A browser sends a link as it stands, with only non-ASCII letters encoded.
BROWSER_SAFE = "/%!$&'()*+,;=:@~"


def fetch(url):
    """Status, Content-Type and body of a GET by Python's own client."""
    try:
        with urllib.request.urlopen(url, timeout=30) as reply:
            return reply.status, reply.headers.get("Content-Type"), reply.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type"), error.read()


class EndToEnd(ServedSuite):
    @classmethod
    def fill_root(cls):
        cls.big = os.path.join(cls.root, "big.bin")
        write_random(cls.big, 3 * 1024 * 1024 + 123)
        with open(cls.big, "rb") as big:
            cls.big_bytes = big.read()
        listing = os.path.join(cls.root, "awkward")
        os.makedirs(os.path.join(listing, "sub folder"))
        for index, name in enumerate(AWKWARD_NAMES):
            with open(os.path.join(listing, name), "w", encoding="utf-8") as file:
                file.write(f"content {index}\n")
        with open(os.path.join(listing, "sub folder", "inner \u00e9.txt"), "w", encoding="utf-8") as inner:
            inner.write("inner content\n")
        for index, parts in enumerate(NAMED_FILES):
            path = os.path.join(cls.root, "names", *parts)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(f"named file {index}: {parts[-1]}\n")
        os.makedirs(os.path.join(cls.root, "text"))
        with open(os.path.join(cls.root, "text", "utf8.txt"), "w", encoding="utf-8") as text:
            text.write(UTF8_TEXT)
        with open(os.path.join(cls.root, "text", "latin1.txt"), "w", encoding="latin-1") as text:
            text.write(LATIN1_TEXT)

    def raw(self, method, url, *lines):
        return exchange(self.program.port, request_text(method, url, *lines))

    def test_curl_whole_file_and_range_start(self):
        whole = curl(self.base + "/big.bin")
        check_same_bytes(self, whole.body, self.big_bytes)
        tail = curl("-r", "100-", self.base + "/big.bin")
        check_same_bytes(self, tail.body, self.big_bytes[100:])

    def test_curl_resumes_a_download(self):
        partial = os.path.join(self.work, "resumed.bin")
        with open(partial, "wb") as start:
            start.write(self.big_bytes[:1_000_001])
        run("curl", "--silent", "--show-error", "--max-time", "60", "-C", "-", "-o", partial, self.base + "/big.bin")
        self.assertEqual(digest(partial), digest(self.big))

    def test_wget_mirrors_a_listing_with_awkward_names(self):
        mirror = os.path.join(self.work, "mirror")
        log = run("wget", "--recursive", "--no-parent", "--no-host-directories", "--restrict-file-names=nocontrol",
                  "--timeout=30", "--tries=2", "--directory-prefix", mirror, self.base + "/awkward/",
                  check=False).stderr
        # wget names its local copies by its own rules (it decodes "%25ce" twice, for
        # instance), so each file is found by its content, which is unique.
        fetched = {}
        for folder, _, files in os.walk(mirror):
            for file in files:
                fetched[digest(os.path.join(folder, file))] = file
        for name in AWKWARD_NAMES + [os.path.join("sub folder", "inner \u00e9.txt")]:
            with self.subTest(name=name):
                self.assertIn(digest(os.path.join(self.root, "awkward", name)), fetched, f"{name} was not fetched")
        self.assertNotIn("try: 2", log, "wget had to retry a request")

    def test_chromium_follows_a_listing_link(self):
        screenshot = os.path.join(os.path.abspath(BUILD), "listing-chromium.png")
        if os.path.exists(screenshot):
            os.remove(screenshot)  # So that only this run's picture counts.
        followed = chromium("browser.mjs", self.base + "/awkward/", "my r\u00e9sum\u00e9.txt", "content 2", screenshot)
        self.assertEqual(followed, {"followed": "/awkward/my r\u00e9sum\u00e9.txt", "status": 200})
        self.assertTrue(os.path.getsize(screenshot) > 0)

    def test_every_reply_is_logged(self):
        curl(self.base + "/awkward/plain.txt")
        self.program.wait_for_log(lambda log: log_line("/awkward/plain.txt", "HTTP/1.1 200 OK") in log)

    def test_curl_head_and_wget_spider(self):
        head = run("curl", "--silent", "--show-error", "--max-time", "60", "-I", self.base + "/big.bin", text=False)
        reply = Reply(head.stdout)
        self.assertEqual(reply.status, "HTTP/1.1 200 OK")
        self.assertEqual(reply.header("Content-Length"), str(len(self.big_bytes)))
        self.assertEqual(reply.header("Accept-Ranges"), "bytes")
        check_validators(self, reply, self.big)
        check_same_bytes(self, reply.body, b"")

        spider = run("wget", "--spider", "--timeout=30", "--tries=1", self.base + "/big.bin", check=False)
        self.assertEqual(spider.returncode, 0, spider.stderr)
        self.assertIn("Remote file exists", spider.stderr)
        self.assertNotIn("broken link", spider.stderr)
        missing = run("wget", "--spider", "--timeout=30", "--tries=1", self.base + "/missing-for-wget.bin", check=False)
        self.assertNotEqual(missing.returncode, 0, missing.stderr)
        self.assertIn("broken link", missing.stderr)
        self.program.wait_for_log(lambda log: log_line("/missing-for-wget.bin", "HTTP/1.1 404 Not Found") in log)

    def test_head_gets_the_head_that_get_gets(self):
        size = len(self.big_bytes)
        etag = self.raw("HEAD", "/big.bin").header("ETag")
        cases = [
            ("/big.bin", [], "HTTP/1.1 200 OK"),
            ("/big.bin", ["Range: bytes=10-19"], "HTTP/1.1 206 Partial Content"),
            ("/big.bin", [f"Range: bytes={size}-"], "HTTP/1.1 416 Range Not Satisfiable"),
            ("/big.bin", [f"If-None-Match: {etag}"], "HTTP/1.1 304 Not Modified"),
            ("/awkward/", [], "HTTP/1.1 200 OK"),
            ("/no-such-file.bin", [], "HTTP/1.1 404 Not Found"),
        ]
        for url, lines, status in cases:
            with self.subTest(url=url, lines=lines):
                got = self.raw("GET", url, *lines)
                head = self.raw("HEAD", url, *lines)
                self.assertEqual(got.status, status)
                # A Date line may tick between the two requests; every other line must match.
                undated = [[field for field in reply.fields if field[0].lower() != "date"] for reply in (head, got)]
                self.assertEqual((head.status, undated[0]), (got.status, undated[1]))
                check_same_bytes(self, head.body, b"", "the body of a HEAD reply")
                if status != "HTTP/1.1 304 Not Modified":
                    self.assertEqual(head.header("Content-Length"), str(len(got.body)))
                if url == "/awkward/":
                    self.assertEqual(got.header("Accept-Ranges"), "bytes")
                    self.assertIsNone(got.header("ETag"), "listings carry no validators")
                    self.assertIsNone(got.header("Last-Modified"), "listings carry no validators")

    def test_phone_media_probe_sequence(self):
        # The order in which phones' media players probe a video before they play it.
        size = len(self.big_bytes)
        middle = size // 2 - 1000
        for first, last in [(0, 1), (0, size - 1), (middle, middle + 65535)]:
            with self.subTest(range=f"{first}-{last}"):
                reply = self.raw("GET", "/big.bin", f"Range: bytes={first}-{last}", "Accept: */*",
                                 "User-Agent: AppleCoreMedia/1.0.0.21A351 (iPhone; U; CPU OS 17_0 like Mac OS X)",
                                 "Accept-Encoding: identity", "X-Playback-Session-Id: 6F0D3A4E-0C63-4E0C-8D6B")
                self.assertEqual(reply.status, "HTTP/1.1 206 Partial Content")
                self.assertEqual(reply.header("Content-Range"), f"bytes {first}-{last}/{size}")
                self.assertEqual(reply.header("Content-Length"), str(last - first + 1))
                self.assertEqual(reply.header("Accept-Ranges"), "bytes")
                check_same_bytes(self, reply.body, self.big_bytes[first:last + 1])

    def test_error_replies_say_where_their_body_ends(self):
        size = len(self.big_bytes)
        # Over 8 KiB: the first part of each names an existing file, which must not be sent.
        long_url, long_query = "/awkward/plain.txt" + "/x" * 4500, "/awkward/plain.txt?" + "q" * 9000
        cases = [
            (request_text("POST", "/big.bin"), "HTTP/1.1 400 Bad Request", None),
            (request_text("GET", "/.."), "HTTP/1.1 403 Forbidden", None),
            (request_text("GET", "/no-such-file.bin"), "HTTP/1.1 404 Not Found", None),
            (request_text("GET", long_url), "HTTP/1.1 414 URI Too Long", None),
            (request_text("HEAD", long_url), "HTTP/1.1 414 URI Too Long", None),
            (request_text("GET", long_query), "HTTP/1.1 414 URI Too Long", None),
            (request_text("GET", "/big.bin", f"Range: bytes={size}-"), "HTTP/1.1 416 Range Not Satisfiable",
             f"bytes */{size}"),
            (request_text("GET", "/big.bin", "Range: bytes=-0"), "HTTP/1.1 416 Range Not Satisfiable",
             f"bytes */{size}"),
        ]
        for request, status, content_range in cases:
            with self.subTest(request=request[:60], status=status):
                reply = exchange(self.program.port, request)
                self.assertEqual(reply.status, status)
                self.assertEqual((reply.header("Content-Type") or "").split(";")[0], "text/html", reply.fields)
                if not request.startswith("HEAD"):
                    self.assertEqual(reply.header("Content-Length"), str(len(reply.body)))
                self.assertEqual(reply.header("Connection"), "close")
                self.assertEqual(reply.header("Content-Range"), content_range)
        self.program.wait_for_log(lambda log: "HTTP/1.1 414 URI Too Long" in log)

    def test_if_range_after_the_file_changed(self):
        path = os.path.join(self.root, "changing.bin")
        url = self.base + "/changing.bin"
        old, new = os.urandom(200_000), os.urandom(200_000)
        with open(path, "wb") as file:
            file.write(old)
        stamp = time.time_ns() - 100 * 10**9
        os.utime(path, ns=(stamp, stamp))
        start = curl("-r", "0-99999", url)
        self.assertEqual(start.status, "HTTP/1.1 206 Partial Content")
        check_same_bytes(self, start.body, old[:100000])
        old_etag = check_validators(self, start, path)
        old_date = start.header("Last-Modified")

        # The same size, other bytes, a later time: only the validators tell them apart.
        with open(path, "wb") as file:
            file.write(new)
        os.utime(path, ns=(stamp + 5 * 10**9, stamp + 5 * 10**9))
        current = curl("-r", "0-0", url)
        new_etag = check_validators(self, current, path)
        new_date = current.header("Last-Modified")
        self.assertNotEqual(new_etag, old_etag)
        self.assertNotEqual(new_date, old_date)
        cases = [
            (old_etag, "HTTP/1.1 200 OK", new),
            (old_date, "HTTP/1.1 200 OK", new),
            ('"not-the-etag"', "HTTP/1.1 200 OK", new),
            ("W/" + new_etag, "HTTP/1.1 200 OK", new),
            (new_etag, "HTTP/1.1 206 Partial Content", new[100000:]),
            (new_date, "HTTP/1.1 206 Partial Content", new[100000:]),
        ]
        for validator, status, body in cases:
            with self.subTest(validator=validator):
                reply = curl("-H", "Range: bytes=100000-", "-H", f"If-Range: {validator}", url)
                self.assertEqual(reply.status, status)
                self.assertEqual(reply.header("Content-Length"), str(len(body)))
                check_same_bytes(self, reply.body, body)

    def test_conditional_requests_get_304(self):
        path = os.path.join(self.root, "awkward", "plain.txt")
        url = self.base + "/awkward/plain.txt"
        whole = curl(url)
        etag = check_validators(self, whole, path)
        date = whole.header("Last-Modified")
        seconds = parsedate_to_datetime(date).timestamp()
        earlier, later = formatdate(seconds - 1, usegmt=True), formatdate(seconds + 86400, usegmt=True)
        cases = [
            (["If-None-Match: " + etag], True),
            (['If-None-Match: "other", ' + etag], True),
            (["If-None-Match: *"], True),
            (['If-None-Match: "other"'], False),
            (['If-None-Match: "other"', "If-Modified-Since: " + later], False),
            (["If-Modified-Since: " + date], True),
            (["If-Modified-Since: " + later], True),
            (["If-Modified-Since: " + earlier], False),
        ]
        for lines, not_modified in cases:
            with self.subTest(lines=lines):
                reply = curl(*[argument for line in lines for argument in ("-H", line)], url)
                if not_modified:
                    self.assertEqual(reply.status, "HTTP/1.1 304 Not Modified")
                    check_same_bytes(self, reply.body, b"")
                    self.assertEqual((reply.header("ETag"), reply.header("Last-Modified")), (etag, date))
                else:
                    self.assertEqual(reply.status, "HTTP/1.1 200 OK")
                    check_same_bytes(self, reply.body, whole.body)
        # curl's own date condition, as a mirror script would use it.
        skipped = run("curl", "--silent", "--show-error", "--max-time", "60", "-z", path, "-o", os.devnull,
                      "-w", "%{http_code}", url)
        self.assertEqual(skipped.stdout, "304")
        self.program.wait_for_log(lambda log: log_line("/awkward/plain.txt", "HTTP/1.1 304 Not Modified") in log)

    def test_every_link_of_a_listing_of_long_names_opens_its_file(self):
        folders, opened, listed = ["/names/"], {}, set()
        while folders:
            folder = folders.pop()
            self.assertNotIn(folder, listed, "a listing links to a folder already listed")
            listed.add(folder)
            status, content_type, page = fetch(self.base + folder)
            self.assertEqual(status, 200, f"listing {urllib.parse.unquote(folder)}")
            links = Links()
            links.feed(page.decode("utf-8"))
            for target in links.targets:
                if target.endswith("/.."):
                    continue
                if target.endswith("/?zip"):
                    # The folder as one archive: its query goes as it stands.
                    status, content_type, _ = fetch(self.base + urllib.parse.quote(target[:-4], safe=BROWSER_SAFE)
                                                    + "?zip")
                    with self.subTest(archive=urllib.parse.unquote(target)):
                        self.assertEqual((status, content_type), (200, "application/zip"))
                    continue
                local = os.path.join(self.root, urllib.parse.unquote(target).lstrip("/"))
                if os.path.isdir(local):
                    folders.append(target)
                    continue
                status, _, body = fetch(self.base + urllib.parse.quote(target, safe=BROWSER_SAFE))
                with self.subTest(link=urllib.parse.unquote(target), length=len(target)):
                    self.assertEqual(status, 200)
                    with open(local, "rb") as file:
                        check_same_bytes(self, body, file.read())
                opened[os.path.relpath(local, os.path.join(self.root, "names"))] = status
        expected = {os.path.join(*parts) for parts in NAMED_FILES}
        self.assertEqual(set(opened), expected, "the listings did not link to every file")
        longest = max(len(urllib.parse.quote("/names/" + "/".join(parts))) for parts in NAMED_FILES)
        self.assertGreater(longest, 5000)

    def test_chromium_shows_text_files_in_their_encoding(self):
        shown = chromium("text.mjs", self.base + "/text/utf8.txt", self.base + "/text/latin1.txt")
        utf8, latin1 = shown
        self.assertEqual((utf8["status"], utf8["contentType"]), (200, "text/plain; charset=utf-8"))
        self.assertEqual(utf8["text"].rstrip("\n"), UTF8_TEXT.rstrip("\n"))
        # Without a charset Chromium reads Latin-1 bytes as windows-1252, which shows
        # these letters rightly; a false "utf-8" would show replacement characters.
        self.assertEqual((latin1["status"], latin1["contentType"]), (200, "text/plain"))
        self.assertEqual(latin1["text"].rstrip("\n"), LATIN1_TEXT.rstrip("\n"))


class ListingOnAPhone(ServedSuite):
    """The listing of a small shared folder as a phone-sized Chromium shows it."""

    @classmethod
    def fill_root(cls):
        for path, content in PHONE_FILES.items():
            os.makedirs(os.path.dirname(os.path.join(cls.root, path)), exist_ok=True)
            with open(os.path.join(cls.root, path), "wb") as file:
                file.write(content)

    def check_opened_file(self, link, folder):
        """Checks that a row's link showed the start of a file's name in that folder and
        that tapping it brought that file's bytes."""
        opened = link["opened"]
        name = os.path.relpath(opened["path"], folder)
        self.assertEqual(opened["status"], 200, link)
        self.assertTrue(link["text"] and name.startswith(link["text"]), link)
        self.assertEqual(opened["sha256"], digest(os.path.join(self.root, opened["path"].lstrip("/"))), link)

    def test_the_listing_reads_and_every_link_opens_on_a_phone(self):
        screenshot = os.path.join(os.path.abspath(BUILD), "listing-phone.png")
        if os.path.exists(screenshot):
            os.remove(screenshot)
        # The listing links a folder by its name without a '/', and lists it as named so.
        folder = f"/{PHONE_FOLDER}"
        listings = chromium("phone.mjs", self.base + "/", screenshot)
        self.assertEqual(set(listings), {"/", folder})
        for path, listing in listings.items():
            with self.subTest(listing=path):
                # Without a viewport Chromium lays a page out 980 pixels wide and zooms it out.
                self.assertEqual((listing["innerWidth"], listing["scale"]), (PHONE_WIDTH, 1))
                self.assertEqual(listing["title"], f"Listing of {path.rstrip('/')}/")
                # As drawn: CSS pixels times the zoom, which is 1 only with the viewport line.
                for link in listing["links"]:
                    self.assertGreaterEqual(link["height"] * listing["scale"], SMALLEST_READABLE_PIXELS, link)
                    self.assertGreaterEqual(link["fontSize"] * listing["scale"], SMALLEST_READABLE_PIXELS, link)

        root_links = listings["/"]["links"]
        self.assertNotIn("..", [link["text"] for link in root_links], "the root's listing leads outside the root")
        self.assertEqual({link["opened"]["path"] for link in root_links},
                         {"/" + path for path in PHONE_FILES if os.path.dirname(path) == ""} | {folder})
        for link in root_links:
            with self.subTest(link=link["text"]):
                opened = link["opened"]
                if opened["path"] == folder:
                    self.assertEqual((opened["status"], opened["title"]), (200, f"Listing of {folder}/"))
                else:
                    self.check_opened_file(link, "/")

        up, *folder_links = listings[folder]["links"]
        self.assertEqual(up["text"], "..", "a folder below the root leads back up first")
        opened = up["opened"]
        self.assertEqual((opened["path"], opened["status"], opened["title"]), ("/", 200, "Listing of /"))
        self.assertEqual([link["opened"]["path"] for link in folder_links], [folder + "/beach day.txt"])
        self.check_opened_file(folder_links[0], folder)

        # The screenshot is of the phone's screen, in device pixels.
        with open(screenshot, "rb") as png:
            head = png.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]),
                         (PHONE_WIDTH * PHONE_PIXEL_RATIO, PHONE_HEIGHT * PHONE_PIXEL_RATIO))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
