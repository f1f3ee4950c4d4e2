#!/usr/bin/env python3
"""The private link end to end: the real program with PrivateLink on in its store;
Chromium follows every link of the key's listings and opens every file, and gets
the plain 404 without the key; raw requests without the key get the same bytes
whatever they ask for; and the program's standard output never shows the key, in
any case or encoding.
Usage:
    private_link.py PROGRAM BUILD_FOLDER
"""
import os
import sys
import unittest
import urllib.parse

from support import ServedSuite, chromium, curl, exchange, request_text

KEY = "k7m3p9qz2a"
FILES = {
    "notes.txt": "the notes",
    "photos/beach day.txt": "sand and sea",
    "photos/trip/r\u00e9sum\u00e9.txt": "a summary",
    "photos/trip/hash#tag.txt": "tagged",
}


def shows_key(text):
    """Whether the key stands in the text in any case, plain or percent-encoded."""
    return KEY in urllib.parse.unquote(text).lower()


class PrivateLink(ServedSuite):
    settings = f'"PrivateLink"=dword:00000001\n"LinkKey"="{KEY}"'

    @classmethod
    def fill_root(cls):
        for path, text in FILES.items():
            os.makedirs(os.path.join(cls.root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(cls.root, path), "w", encoding="utf-8") as file:
                file.write(text)

    def test_chromium_follows_every_link_of_the_listings_and_opens_every_file(self):
        # Typed in upper case, as from a phone's keyboard.
        seen = chromium("links.mjs", f"{self.base}/{KEY.upper()}/", f"{self.base}/photos/")
        pages = {page["url"]: page for page in seen["pages"]}
        listings = [page for page in seen["pages"] if page["title"].startswith("Listing of ")]
        self.assertEqual({page["title"] for page in listings},
                         {"Listing of /", "Listing of /photos/", "Listing of /photos/trip/"})
        for listing in listings:
            with self.subTest(listing=listing["title"]):
                self.assertEqual(listing["status"], 200)
                self.assertEqual(listing["referrerPolicy"], "no-referrer")
                for link in listing["links"]:
                    self.assertTrue(link["href"].startswith(f"/{KEY}/"), link["href"])
        for path, text in FILES.items():
            with self.subTest(path=path):
                page = pages.get(f"/{KEY}/{path}")
                self.assertIsNotNone(page, f"no link led to {path}: {sorted(pages)}")
                self.assertEqual((page["status"], page["text"]), (200, text))
        self.assertEqual(seen["withoutKey"]["status"], 404)
        self.assertNotIn("photos", seen["withoutKey"]["text"])

    def test_without_the_key_the_same_bytes_for_every_request(self):
        replies = {}
        for url in ["/", "/photos/", "/photos/?zip", "/?send", "/k7m3p9qz2b/", "/k7m3p9qz2/", f"/photos/{KEY}/",
                    f"/?{KEY}", "/notes.txt"]:
            reply = exchange(self.program.port, request_text("GET", url))
            replies[url] = (reply.status, tuple(reply.fields), reply.body)
        self.assertEqual(len(set(replies.values())), 1, replies)
        status, fields, body = next(iter(replies.values()))
        self.assertEqual(status, "HTTP/1.1 404 Not Found")
        for text in list(FILES.values()) + ["notes", "photos"]:
            self.assertNotIn(text.encode(), body)
        # With the key, the archive of a folder holds its files.
        archive = curl(f"{self.base}/{KEY}/photos/?zip")
        self.assertEqual(archive.status, "HTTP/1.1 200 OK")
        self.assertIn(b"sand and sea", archive.body)

    def test_standard_output_never_shows_the_key(self):
        for url in [f"/{KEY}/notes.txt", f"/{KEY.upper()}/photos/", "/%6B%37m3p9qz2A/photos/?zip", f"/{KEY}",
                    f"/photos/{KEY}/", f"/{KEY}/missing-{KEY.upper()}"]:
            exchange(self.program.port, request_text("GET", url))
        log = self.program.wait_for_log(lambda text: text.count("<link>") >= 7)
        for line in log.splitlines():
            self.assertFalse(shows_key(line), line)
        self.assertIn(f"[/<link>/notes.txt -> 127.0.0.1]  HTTP/1.1 200 OK", log)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
