"""What the benchmark reads about processes: ports, process trees, CPU time, memory,
context switches and descriptor limits, all from /proc."""
import os
import resource
import socket
import subprocess
import time


def free_port():
    """A loopback port that nothing listens on at the moment of the call."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, process, limit=20):
    """Returns once something accepts on the port; raises when the process ends first
    or nothing listens within the limit."""
    deadline = time.time() + limit
    while time.time() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"the server ended with status {process.returncode} before listening on {port}")
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on {port}")


def process_tree(pid):
    """The pid and all its descendants (nginx's workers), parents first."""
    pids, index = [pid], 0
    while index < len(pids):
        try:
            children = subprocess.run(["pgrep", "-P", str(pids[index])], capture_output=True, text=True,
                                      timeout=10).stdout.split()
            pids += [int(child) for child in children]
        except (OSError, subprocess.TimeoutExpired):
            pass
        index += 1
    return pids


def tasks(pid):
    """Every thread of the pid and of its descendants, as (pid, tid) pairs."""
    found = []
    for one in process_tree(pid):
        try:
            found += [(one, int(task)) for task in os.listdir(f"/proc/{one}/task")]
        except OSError:
            pass
    return found


def cpu_snapshot(pid):
    """CPU nanoseconds of every thread of the process and its children, by thread,
    from schedstat (nanoseconds, where /proc/PID/stat counts 10 ms ticks)."""
    snapshot = {}
    for one, task in tasks(pid):
        try:
            with open(f"/proc/{one}/task/{task}/schedstat") as stat:
                snapshot[(one, task)] = int(stat.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return snapshot


def process_ticks(pid):
    """User and system time of the process and its children in seconds, at the clock
    tick's 10 ms grain, threads that ended included."""
    total = 0
    for one in process_tree(pid):
        try:
            with open(f"/proc/{one}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return total / os.sysconf("SC_CLK_TCK")


class CpuMeter:
    """CPU seconds a server spends between its creation and stop(). schedstat gives
    nanoseconds but only for living threads, so a server whose threads end (python's
    thread per request, a pool that shrinks) would read low; the process's own
    utime + stime keeps the time of ended threads, in 10 ms ticks. The meter takes
    schedstat's figure unless the ticks show more than their grain can explain."""

    def __init__(self, pid):
        self.pid = pid
        self.before = cpu_snapshot(pid)
        self.ticks_before = process_ticks(pid)

    def stop(self):
        """Returns (CPU seconds, "schedstat" or "ticks": where the figure came from)."""
        after = cpu_snapshot(self.pid)
        ticks = process_ticks(self.pid) - self.ticks_before
        living = sum(ns - self.before.get(task, 0) for task, ns in after.items()) / 1e9
        # utime and stime are each cut to whole ticks: two ticks of doubt per process.
        doubt = 2 * len({one for one, _ in after}) / os.sysconf("SC_CLK_TCK")
        if ticks > living + doubt:
            return ticks, "ticks"
        return living, "schedstat"


def context_switches(pid):
    """Voluntary and involuntary context switches of every living thread of the
    process and its children."""
    total = 0
    for one, task in tasks(pid):
        try:
            with open(f"/proc/{one}/task/{task}/status") as status:
                for line in status:
                    if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                        total += int(line.split()[1])
        except (OSError, ValueError):
            pass
    return total


def rss_kib(pid):
    """Resident memory of the process and its children, in KiB."""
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


def open_descriptors(pid):
    """How many descriptors the process and its children hold open."""
    total = 0
    for one in process_tree(pid):
        try:
            total += len(os.listdir(f"/proc/{one}/fd"))
        except OSError:
            pass
    return total


def descriptor_limits(pid):
    """The soft and hard 'Max open files' of each process in the tree."""
    limits = {}
    for one in process_tree(pid):
        try:
            with open(f"/proc/{one}/limits") as text:
                for line in text:
                    if line.startswith("Max open files"):
                        soft, hard = line.split()[3:5]
                        limits[one] = [int(soft), int(hard)]
        except (OSError, ValueError):
            pass
    return limits


def raise_descriptor_limit(wanted):
    """Raises this process's RLIMIT_NOFILE to at least `wanted` where the hard limit
    (or, as root, the system) allows; returns the soft limit reached."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    target = max(soft, wanted)
    if hard != resource.RLIM_INFINITY and hard < target:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (target, target))
            return target
        except (ValueError, OSError):
            target = hard
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, target), hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]
