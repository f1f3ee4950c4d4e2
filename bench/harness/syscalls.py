"""System calls and context switches per request while wrk runs, counted with perf's
raw_syscalls:sys_enter tracepoint (or strace -c when the tracepoint cannot be used),
and a cpu-clock profile of one wrk run with perf record."""
import os
import signal
import subprocess
import time

from harness.measures import wrk
from harness.processes import context_switches, process_tree, tasks

PERF_EVENTS = "raw_syscalls:sys_enter,context-switches"
ATTACH_SECONDS = 1.0


def perf_counter_lines(text):
    """{event: count} from perf stat -x, output; an event it could not count is left out."""
    counts = {}
    for line in text.splitlines():
        fields = line.split(",")
        if len(fields) >= 3 and fields[0].strip().replace(".", "").isdigit():
            counts[fields[2]] = float(fields[0])
    return counts


def counting_method():
    """"perf" when perf stat counts the syscall tracepoint here, else "strace" when
    strace runs, else None; with the reason for the choice."""
    try:
        probe = subprocess.run(["perf", "stat", "-x", ",", "-e", PERF_EVENTS, "--", "true"], capture_output=True,
                               text=True, timeout=30)
        counts = perf_counter_lines(probe.stderr)
        if probe.returncode == 0 and "raw_syscalls:sys_enter" in counts and counts["raw_syscalls:sys_enter"] > 0:
            return "perf", "perf stat counts raw_syscalls:sys_enter"
        reason = f"perf stat cannot count raw_syscalls:sys_enter: {probe.stderr.strip()[-300:]}"
    except (OSError, subprocess.TimeoutExpired) as error:
        reason = f"perf does not run: {error}"
    try:
        subprocess.run(["strace", "-c", "-o", os.devnull, "--", "true"], capture_output=True, timeout=30, check=True)
        return "strace", reason + "; counting with strace -c -f instead (it slows the server a lot)"
    except (OSError, subprocess.SubprocessError):
        return None, reason + "; strace does not run either"


def stop_tool(tool):
    """Ends perf or strace with SIGINT, so that it writes its figures, and waits."""
    tool.send_signal(signal.SIGINT)
    try:
        tool.wait(timeout=60)
    except subprocess.TimeoutExpired:
        tool.kill()
        tool.wait()


def strace_total_calls(text):
    """The calls column of strace -c's total line."""
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    raise RuntimeError("strace -c wrote no total line")


def traced_wrk(server, command, connections, seconds, threads):
    """A 1 KiB Connection: close wrk run while a tracer (perf or strace, attached
    first) watches the server; the tracer has written its figures when this returns."""
    tool = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(ATTACH_SECONDS)
        return wrk(server, "/1k.bin", connections, seconds, threads)
    finally:
        stop_tool(tool)


def counted_wrk(server, connections, seconds, threads, method, output):
    """The server's system calls and context switches per request during a 1 KiB
    Connection: close wrk run, with that run's figures. With perf both come from one
    run. strace stops the server at every call, which multiplies its context switches
    and slows it: the rate, CPU and switches (from /proc, living threads) then come
    from a run without it, and the calls per request from a second run under it."""
    if method == "perf":
        pids = ",".join(map(str, process_tree(server.pid)))
        figures = traced_wrk(server, ["perf", "stat", "-x", ",", "-e", PERF_EVENTS, "-o", output, "-p", pids],
                             connections, seconds, threads)
        with open(output) as text:
            counts = perf_counter_lines(text.read())
        syscalls, switches = counts.get("raw_syscalls:sys_enter"), counts.get("context-switches")
        requests = switches_requests = max(figures["requests"], 1)
    else:
        switches_before = context_switches(server.pid)
        figures = wrk(server, "/1k.bin", connections, seconds, threads)
        switches, switches_requests = context_switches(server.pid) - switches_before, max(figures["requests"], 1)
        traced_tasks = [arg for _, tid in tasks(server.pid) for arg in ("-p", str(tid))]
        traced = traced_wrk(server, ["strace", "-c", "-f", "-o", output] + traced_tasks, connections, seconds,
                            threads)
        with open(output) as text:
            syscalls = strace_total_calls(text.read())
        requests = max(traced["requests"], 1)
    figures.update({"method": method, "syscalls_per_request": syscalls / requests if syscalls is not None else None,
                    "context_switches_per_request": switches / switches_requests if switches is not None else None})
    return figures


def profile(server, connections, seconds, threads, folder, call_graph):
    """A cpu-clock profile with call graphs of one wrk run, written as perf report's
    text to the folder; returns the text file's path and its first symbol lines."""
    data = os.path.join(folder, f"perf-{server.name}-c{connections}-t{threads}.data")
    text_path = os.path.join(folder, f"profile-{server.name}-c{connections}-t{threads}.txt")
    graph = ["--call-graph", "dwarf,8192", "-F", "250"] if call_graph == "dwarf" else ["-g"]
    pids = ",".join(map(str, process_tree(server.pid)))
    figures = traced_wrk(server, ["perf", "record", "-e", "cpu-clock", *graph, "-o", data, "-p", pids],
                         connections, seconds, threads)
    flat = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "-g", "none",
                           "--percent-limit", "0.2"], capture_output=True, text=True, timeout=600).stdout
    graphs = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--percent-limit", "1"],
                            capture_output=True, text=True, timeout=600).stdout
    # perf pads every line to its longest symbol; the padding goes.
    flat, graphs = (
        "\n".join(line.rstrip() for line in text.splitlines() if line.strip("#. ")) for text in (flat, graphs))
    with open(text_path, "w") as out:
        out.write(f"# {server.name}: wrk -t{min(connections, threads)} -c{connections} -d{seconds}s -H 'Connection: close' /1k.bin, "
                  f"{figures['requests_per_s']:.0f} requests/s; perf record -e cpu-clock {' '.join(graph)}\n")
        out.write("# Flat profile (self time)\n" + flat + "\n# With call graphs (1% and up)\n")
        out.write("\n".join(graphs.splitlines()[:2000]) + "\n")
    top = [line for line in flat.splitlines() if line.strip() and not line.startswith("#")][:15]
    return {"report": text_path, "data": data, "requests_per_s": figures["requests_per_s"], "top": top}
