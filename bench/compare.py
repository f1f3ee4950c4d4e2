#!/usr/bin/env python3
"""Side-by-side benchmark on loopback: one or more builds of lintrawen-httpd, nginx
(Debian's nginx-light) and python3 -m http.server, serving the same fixture folder.

Sections (--only picks some, comma-separated; all run by default):
  start          ours: time to the first log line, idle memory, memory per idle connection
  single_stream  a 1 GiB download (fast reader; curl once) and the server's CPU s per GiB
  connections    new connections per second for 1 KiB with wrk -H 'Connection: close'
                 at 16 and 128 connections, from 4 and from 8 load threads
                 (--load-threads): p99, errors, CPU us per request
  listing        a 1,000-entry folder listing at 16 connections, and that it is complete
  held           memory with 1,000 connections held mid-transfer
  slowhead       under a descriptor limit of 1024, N connections from 127.0.0.2 trickling
                 a head that never ends while 127.0.0.3 fetches 1 KiB once a second
  stalled        2,000 readers from 8 addresses that stop reading a large file: how long
                 until each server ends them all, its threads and descriptors, and
                 127.0.0.3's fetches of 1 KiB once a second meanwhile
  syscalls       system calls and context switches per request during the 1 KiB wrk runs,
                 at each count of load threads
  profile        (also --profile) a perf cpu-clock profile of ours and of nginx during
                 the c16 run, at each count of load threads
  archive        ours: a folder of 1,000 files (1 GiB) as one archive, first and second
                 download, against one file of the same size; the first byte of a
                 folder of 100,000 small files; memory beyond idle during a 5 GiB archive
                 and during the 5 GiB file
  uploads        a 1 GiB PUT to ours and to nginx's WebDAV PUT, the same file as a form
                 POST to ours, our memory during a 5 GiB upload, 8 concurrent 256 MiB
                 uploads (ours needs a build whose settings read EnableReceive)

The noisy figures (single stream, wrk) run in rounds, each round visiting every server
in a rotated order, so that drift on a shared machine hits all alike; the report gives
each figure's median and range over the rounds, ratios to nginx and between our builds.

Usage: bench/compare.py [BUILD_FOLDER] [--ours NAME=BUILD]... [--only SECTIONS] [--quick]
                        [--profile[=dwarf]] [--rounds N] [--seconds S] [--no-python]
                        [--slow-connections N,N,...] [--slow-seconds S] [--count-with strace]
                        [--stalled-readers N] [--load-threads N,N,...]
BUILD_FOLDER (default build) receives bench-results.json; without --ours it also holds
the one build measured, named "lintrawen". Needs: bench/install-bench-tools.sh.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree

from harness import archive, measures, report, slowhead, stalled, syscalls, uploads  # noqa: E402
from harness.processes import descriptor_limits, raise_descriptor_limit  # noqa: E402
from harness.servers import ServerKind, find_binary, make_fixture  # noqa: E402

SECTIONS = ["start", "single_stream", "connections", "listing", "held", "slowhead", "stalled", "syscalls", "profile",
            "archive", "uploads"]
# Ours ends a reply whose client acknowledges nothing for 4 x SocketTimeout (15 s by
# default); nginx's send_timeout is 60 s by default too.
STALL_LIMIT_SECONDS = 60


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build", help="folder for bench-results.json (and the build)")
    parser.add_argument("--ours", action="append", default=[], metavar="NAME=BUILD",
                        help="a build of ours to measure, named (repeat for several)")
    parser.add_argument("--only", help="comma-separated sections: " + ",".join(SECTIONS))
    parser.add_argument("--quick", action="store_true", help="fewer rounds and shorter runs")
    parser.add_argument("--profile", nargs="?", const="fp", choices=["fp", "dwarf"],
                        help="record a perf profile of ours at 16 connections (dwarf: deeper call graphs)")
    parser.add_argument("--rounds", type=int, help="rounds of the single-stream and wrk figures")
    parser.add_argument("--seconds", type=int, help="length of each wrk run")
    parser.add_argument("--slow-connections", default="200,1000,2000", help="slow-head counts to measure")
    parser.add_argument("--slow-seconds", type=int, help="length of each slow-head run (60, or 15 with --quick)")
    parser.add_argument("--stalled-readers", type=int, default=2000, help="stalled readers to measure")
    parser.add_argument("--count-with", choices=["perf", "strace"],
                        help="count system calls with this tool (default: perf where its tracepoint works)")
    parser.add_argument("--no-python", action="store_true", help="leave python3 -m http.server out")
    parser.add_argument("--load-threads", default="4,8",
                        help="wrk threads of the connections, syscalls and profile runs, each count in turn")
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    os.makedirs(options.build, exist_ok=True)
    sections = options.only.split(",") if options.only else [name for name in SECTIONS if name != "profile"]
    unknown = [name for name in sections if name not in SECTIONS]
    if unknown:
        parser.error(f"unknown sections {unknown}; known: {SECTIONS}")
    if options.profile and "profile" not in sections:
        sections.append("profile")
    options.profile = options.profile or "fp"
    options.sections = sections
    options.rounds = options.rounds or (3 if options.quick else 5)
    options.seconds = options.seconds or (3 if options.quick else 10)
    options.slow_seconds = options.slow_seconds or (15 if options.quick else 60)
    options.slow_counts = [int(count) for count in options.slow_connections.split(",")]
    options.load_threads = [int(count) for count in options.load_threads.split(",")]
    options.kinds = our_kinds(parser, options)
    return options


def our_kinds(parser, options):
    """The builds of ours as ServerKinds, in the order given."""
    if not options.ours:
        return [ServerKind("lintrawen", "ours", find_binary(options.build))]
    kinds = []
    for entry in options.ours:
        name, separator, path = entry.partition("=")
        if not separator or not name or name in ("nginx", "python") or name in [kind.name for kind in kinds]:
            parser.error(f"--ours wants a new NAME=BUILD, not {entry!r}")
        kinds.append(ServerKind(name, "ours", find_binary(path)))
    return kinds


def attempt(label, action):
    """Runs one measurement, printing its progress; a failure becomes an error entry."""
    started = time.time()
    try:
        result = action()
    except Exception as error:  # one failed measurement must not lose the others
        result = {"error": f"{type(error).__name__}: {error}"}
    print(f"  {label}: {json.dumps(result)[:300]} ({time.time() - started:.1f} s)", flush=True)
    return result


def rounds_of(servers, rounds, label, measure):
    """`measure(server)` for every server in each round, the order rotated per round;
    returns each server's summary over its successful rounds."""
    collected = {server.name: [] for server in servers}
    for index in range(rounds):
        order = servers[index % len(servers):] + servers[:index % len(servers)]
        for server in order:
            collected[server.name].append(attempt(f"{label} round {index + 1} {server.name}", lambda: measure(server)))
    summaries = {}
    for name, results in collected.items():
        good = [result for result in results if "error" not in result]
        summaries[name] = report.summarize_rounds(good) if good else results[-1]
        if good and len(good) < len(results):
            summaries[name]["failed_rounds"] = [result["error"] for result in results if "error" in result]
    return summaries


def start_section(options, root, work, figures):
    """Our start figures, the builds' start attempts interleaved."""
    times = {kind.name: [] for kind in options.kinds}
    for index in range(3 if options.quick else 5):
        for kind in options.kinds:
            elapsed = attempt(f"start {kind.name}", lambda: measures.time_to_first_log_line(kind, root, work, index))
            if not isinstance(elapsed, dict):
                times[kind.name].append(elapsed * 1000)
    for kind in options.kinds:
        start = attempt(f"idle {kind.name}", lambda: measures.idle_figures(kind, root, work))
        start["first_log_line_ms"] = report.summary(times[kind.name])
        figures[kind.name]["start"] = start


def main_sections(options, servers, reader, figures, meta):
    """The sections that use the long-running servers, in the order listed."""
    wanted = set(options.sections)
    compared = [server for server in servers if server.kind != "python"]
    if "single_stream" in wanted:
        streams = rounds_of(servers, options.rounds, "single stream",
                            lambda server: measures.single_stream_round(server, reader))
        for server in servers:
            figures[server.name]["single_stream"] = streams[server.name]
        for server in servers:
            rate = attempt(f"curl {server.name}", lambda: measures.curl_rate(server))
            if isinstance(streams[server.name], dict) and not isinstance(rate, dict):
                streams[server.name]["curl_MBps"] = rate
    runs = [(report.connection_key(connections, threads), "/1k.bin", connections, threads)
            for connections in report.CONNECTION_COUNTS for threads in options.load_threads] if (
        "connections" in wanted) else []
    runs += [("listing_c16", "/many/", 16, 8)] if "listing" in wanted else []
    for key, path, connections, threads in runs:
        results = rounds_of(servers, options.rounds, key,
                            lambda server: measures.wrk(server, path, connections, options.seconds, threads))
        for server in servers:
            figures[server.name][key] = results[server.name]
    if "listing" in wanted:
        for server in servers:
            figures[server.name]["listing_complete"] = attempt(f"listing {server.name}",
                                                               lambda: measures.listing_complete(server))
    if "held" in wanted:
        for server in compared:
            figures[server.name]["held_mid_transfer"] = attempt(
                f"held {server.name}", lambda: measures.held_mid_transfer(server, 1000))
    if "syscalls" in wanted:
        syscall_section(options, compared, figures, meta)
    if "profile" in wanted:
        for threads in options.load_threads:
            for server in compared:
                figures[server.name][f"profile_c16_t{threads}"] = attempt(
                    f"profile t{threads} {server.name}",
                    lambda: syscalls.profile(server, 16, options.seconds, threads, options.build, options.profile))


def syscall_section(options, servers, figures, meta):
    method, reason = syscalls.counting_method()
    if options.count_with and options.count_with != method:
        method, reason = options.count_with, f"{reason}; told to count with {options.count_with}"
    print(f"  system calls: {reason}", flush=True)
    meta["syscall_counting"] = {"method": method, "reason": reason}
    if method is None:
        return
    for connections in report.CONNECTION_COUNTS:
        for threads in options.load_threads:
            for server in servers:
                output = os.path.join(server.folder, f"count-c{connections}-t{threads}.txt")
                figures[server.name][report.syscall_key(connections, threads)] = attempt(
                    f"syscalls c{connections} t{threads} {server.name}",
                    lambda: syscalls.counted_wrk(server, connections, options.seconds, threads, method, output))


def slowhead_section(options, root, work, figures):
    """Each count against a fresh server of each kind, started under the limit."""
    kinds = options.kinds + [ServerKind("nginx", "nginx")]
    for count in options.slow_counts:
        for kind in kinds:
            def run():
                server = kind.start(root, work, descriptors=1024, suffix=f"-slow{count}")
                try:
                    outcome = slowhead.slow_head_run(server, count, options.slow_seconds)
                    outcome["descriptor_limits"] = descriptor_limits(server.pid)
                    return outcome
                finally:
                    server.stop()
            figures[kind.name].setdefault("slowhead", {})[str(count)] = attempt(f"slowhead {count} {kind.name}", run)


def stalled_section(options, root, work, figures):
    """The stalled readers against a fresh server of each kind."""
    for kind in options.kinds + [ServerKind("nginx", "nginx")]:
        def run():
            server = kind.start(root, work, suffix="-stalled")
            try:
                return stalled.stalled_run(server, options.stalled_readers, STALL_LIMIT_SECONDS)
            finally:
                server.stop()
        figures[kind.name]["stalled"] = attempt(f"stalled {options.stalled_readers} {kind.name}", run)


def archive_figures(options, root, work, figures):
    """The archive section: its own fixture, a fresh server of ours each round."""
    archive.make_archive_fixture(root)
    reader = os.path.join(work, "FastReader")
    if not os.path.exists(reader):
        subprocess.run(["g++", "-O2", "-o", reader, os.path.join(HERE, "FastReader.cpp")], check=True)
    results = archive.archive_section(options.kinds, root, work, reader, options.rounds, attempt)
    for name, result in results.items():
        figures[name]["archive"] = result


def main():
    options = parse_arguments()
    limit = raise_descriptor_limit(max(options.slow_counts + [options.stalled_readers]) + 4096)
    if limit < max(options.slow_counts) + 1024:
        print(f"warning: this process may open only {limit} descriptors; the larger slow-head runs will fail",
              flush=True)
    work = tempfile.mkdtemp(prefix="httpd-bench-")
    # nginx's workers run as another user, who must be able to read the fixture.
    os.chmod(work, 0o755)
    root = os.path.join(work, "root")
    make_fixture(root, big="single_stream" in options.sections or "held" in options.sections)
    kinds = options.kinds + [ServerKind("nginx", "nginx")] + ([] if options.no_python else [ServerKind("python", "python")])
    names = [kind.name for kind in kinds]
    meta = {"quick": options.quick, "rounds": options.rounds, "wrk_seconds": options.seconds,
            "sections": options.sections, "ours": {kind.name: kind.binary for kind in options.kinds},
            "bench_descriptor_limit": limit, "cpus": os.cpu_count(), "started": time.strftime("%Y-%m-%d %H:%M:%S")}
    figures = {name: {} for name in names}
    servers = []
    try:
        if "start" in options.sections:
            start_section(options, root, work, figures)
        if set(options.sections) & {"single_stream", "connections", "listing", "held", "syscalls", "profile"}:
            reader = os.path.join(work, "FastReader")
            subprocess.run(["g++", "-O2", "-o", reader, os.path.join(HERE, "FastReader.cpp")], check=True)
            for kind in kinds:
                servers.append(kind.start(root, work))
            main_sections(options, servers, reader, figures, meta)
        for server in servers:
            server.stop()
        servers = []
        if "slowhead" in options.sections:
            slowhead_section(options, root, work, figures)
        if "stalled" in options.sections:
            stalled_section(options, root, work, figures)
        if "archive" in options.sections:
            archive_figures(options, root, work, figures)
        if "uploads" in options.sections:
            for name, result in uploads.uploads_section(options.kinds, work, options.rounds, attempt,
                                                        report.summarize_rounds).items():
                figures[name]["uploads"] = result
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    ours = [kind.name for kind in options.kinds]
    ratios = report.ratios(figures, ours, options.load_threads)
    with open(os.path.join(options.build, "bench-results.json"), "w") as out:
        json.dump({"meta": meta, "servers": figures, "ratios": ratios}, out, indent=1)
    report.print_report(figures, ours, names, ratios, options.load_threads)
    archive.print_archive(figures, ours)
    uploads.print_uploads(figures, ours)
    if meta.get("syscall_counting", {}).get("method") != "perf" and "syscalls" in options.sections:
        print(f"\nSystem calls: {meta['syscall_counting']['reason']}")
    for threads in options.load_threads:
        for name in ours + ["nginx"]:
            profile = figures.get(name, {}).get(f"profile_c16_t{threads}")
            if isinstance(profile, dict) and "report" in profile:
                print(f"\nProfile of {name} at 16 connections, {threads} load threads: {profile['report']}\n  "
                      + "\n  ".join(profile["top"]))
    print(f"\nAll figures: {os.path.join(options.build, 'bench-results.json')}")


if __name__ == "__main__":
    main()
