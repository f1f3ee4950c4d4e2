"""Folders as one archive (?zip) on builds of ours, side by side with one file of the
same size: the first download of a folder of 1,000 files (1 GiB, every CRC read then)
and the second (CRCs known) against the file's stream; the time to the first byte of
a folder of 100,000 small files; and the server's memory beyond idle while a 5 GiB
archive goes, against the same for the 5 GiB file. Each round starts a fresh server,
so that its first download knows no CRC."""
import os
import socket
import subprocess
import threading
import time

from harness.processes import rss_kib
from harness.report import summarize_rounds

MIB, GIB = 1 << 20, 1 << 30
THOUSAND_FILES = 1000
SMALL_FOLDERS, SMALL_PER_FOLDER, SMALL_SIZE = 100, 1000, 100
FILM_SIZE = 5 * GIB
# What the server's list of an archive takes: blocks of 1,024 entries of 48 bytes,
# and blocks of 16 KiB for the names.
ENTRY_BLOCK, NAME_BLOCK = 1024 * 48, 16 * 1024


def make_archive_fixture(root):
    """archive/thousand/ (1,000 random files of 1 MiB) and archive/thousand.bin (one
    file of the same 1,000 MiB), archive/small/ (100,000 files of 100 bytes in 100
    folders), archive/film/ (a 5 GiB sparse file and a note) and archive/film.bin
    (the same 5 GiB alone)."""
    top = os.path.join(root, "archive")
    thousand = os.path.join(top, "thousand")
    if os.path.isdir(thousand):
        return top
    os.makedirs(thousand)
    with open(os.path.join(top, "thousand.bin"), "wb") as single:
        for index in range(THOUSAND_FILES):
            block = os.urandom(MIB)
            single.write(block)
            with open(os.path.join(thousand, f"photo-{index:04d}.jpg"), "wb") as photo:
                photo.write(block)
    for folder in range(SMALL_FOLDERS):
        path = os.path.join(top, "small", f"day-{folder:03d}")
        os.makedirs(path)
        for index in range(SMALL_PER_FOLDER):
            with open(os.path.join(path, f"note-{index:04d}.txt"), "wb") as note:
                note.write(os.urandom(SMALL_SIZE))
    os.makedirs(os.path.join(top, "film"))
    for path in (os.path.join(top, "film", "film.bin"), os.path.join(top, "film.bin")):
        with open(path, "wb") as film:
            film.truncate(FILM_SIZE)
    with open(os.path.join(top, "film", "note.txt"), "w") as note:
        note.write("a note beside the film")
    return top


def read_rate(reader, port, path):
    """One download with the fast reader: bytes and MB/s."""
    output = subprocess.run([reader, str(port), path], capture_output=True, text=True, timeout=600).stdout.split()
    return int(output[0]), float(output[1])


def first_bytes(port, path, seconds=120):
    """Seconds from the request to the first byte of the reply, and the reply's length."""
    with socket.create_connection(("127.0.0.1", port), timeout=seconds) as connection:
        started = time.perf_counter()
        connection.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        first = connection.recv(65536)
        elapsed = time.perf_counter() - started
        total = len(first)
        while True:
            chunk = connection.recv(1 << 20)
            if not chunk:
                return elapsed, total
            total += len(chunk)


def peak_memory_during(server, reader, path):
    """KiB of resident memory beyond idle at its highest while the reader downloads."""
    time.sleep(0.5)
    idle = rss_kib(server.pid)
    peak = [idle]
    done = threading.Event()

    def sample():
        while not done.is_set():
            peak[0] = max(peak[0], rss_kib(server.pid))
            time.sleep(0.02)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        received, _ = read_rate(reader, server.port, path)
    finally:
        done.set()
        sampler.join()
    return peak[0] - idle, received


def list_kib(entries, name_bytes):
    """What the list of an archive of so many entries and name bytes takes, in KiB."""
    blocks = -(-entries // 1024)
    return (blocks * ENTRY_BLOCK + max(1, -(-name_bytes // NAME_BLOCK)) * NAME_BLOCK) / 1024


def archive_round(kind, root, work, reader, index):
    """Every figure once, on fresh servers of the build: one for the rates and first
    bytes, and one for each memory figure, so that idle means a server that has
    served nothing yet."""
    figures = {}
    server = kind.start(root, work, suffix=f"-archive{index}")
    try:
        # The file's stream before and after the archives, the better one counting,
        # so that a slow moment of a shared machine does not flatter the archives.
        _, single = read_rate(reader, server.port, "/archive/thousand.bin")
        first_size, first = read_rate(reader, server.port, "/archive/thousand/?zip")
        _, second = read_rate(reader, server.port, "/archive/thousand/?zip")
        single = max(single, read_rate(reader, server.port, "/archive/thousand.bin")[1])
        figures.update(single_file_MBps=single, first_archive_MBps=first, second_archive_MBps=second,
                       first_over_single=first / single, second_over_single=second / single,
                       thousand_archive_bytes=first_size)
        figures["small_first_byte_s"], figures["small_archive_bytes"] = first_bytes(server.port, "/archive/small/?zip")
        figures["small_first_byte_again_s"], _ = first_bytes(server.port, "/archive/small/?zip")
    finally:
        server.stop()
    for key, path in (("film_file_peak_KiB", "/archive/film.bin"), ("film_archive_peak_KiB", "/archive/film/?zip")):
        server = kind.start(root, work, suffix=f"-archive{index}-{key}")
        try:
            figures[key], figures[key.replace("peak_KiB", "bytes")] = peak_memory_during(server, reader, path)
        finally:
            server.stop()
    figures["film_list_KiB"] = list_kib(2, len("film.bin") + len("note.txt"))
    figures["film_archive_peak_over_list_KiB"] = figures["film_archive_peak_KiB"] - figures["film_list_KiB"]
    return figures


def archive_section(kinds, root, work, reader, rounds, attempt):
    """{build name: summaries of every figure over the rounds}; the builds take turns."""
    collected = {kind.name: [] for kind in kinds}
    for index in range(rounds):
        for kind in kinds:
            result = attempt(f"archive round {index + 1} {kind.name}",
                             lambda: archive_round(kind, root, work, reader, index))
            if "error" not in result:
                collected[kind.name].append(result)
    return {name: summarize_rounds(results) if results else {"error": "every round failed"}
            for name, results in collected.items()}


# Each row: the figure, its label, and the figure it should reach.
ROWS = [
    ("single_file_MBps", "1,000 MiB as one file, MB/s", ""),
    ("first_archive_MBps", "the same as 1,000 files, first ?zip, MB/s", ""),
    ("first_over_single", "  first ?zip / one file", ">= 0.5"),
    ("second_archive_MBps", "the same, second ?zip (CRCs known), MB/s", ""),
    ("second_over_single", "  second ?zip / one file", ">= 0.9"),
    ("small_first_byte_s", "100,000 small files: first byte, s", "<= 1"),
    ("small_first_byte_again_s", "  the same again, s", ""),
    ("film_file_peak_KiB", "5 GiB file: memory beyond idle, KiB", ""),
    ("film_archive_peak_KiB", "5 GiB archive: memory beyond idle, KiB", ""),
    ("film_archive_peak_over_list_KiB", "  beyond idle and the list, KiB", "<= 8192"),
]


def print_archive(results, ours):
    """The archive's figures for each build of ours, with the targets; False when
    none were measured."""
    from harness.report import cell, print_rows
    measured = [name for name in ours if isinstance(results.get(name, {}).get("archive"), dict)]
    if not measured:
        return False
    rows = []
    for key, label, target in ROWS:
        rows.append([label] + [cell(results[name]["archive"].get(key)) for name in measured] + [target])
    print("\n== Folders as one archive (ours), side by side with one file ==")
    print_rows(["figure (median, range over rounds)"] + measured + ["target"], rows)
    return True
