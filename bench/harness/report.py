"""Summaries of repeated rounds (median and spread), the ratios to nginx and between
our builds, and the readable table printed at the end of a run."""
import json
import statistics


def summary(values):
    """Median, min, max and standard deviation of one figure over the rounds."""
    values = [value for value in values if value is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "stdev": statistics.stdev(values) if len(values) > 1 else 0.0, "total": sum(values), "rounds": values}


def summarize_rounds(rounds):
    """{figure: summary} over a list of per-round {figure: number} dicts; figures
    that are not numbers (flags, texts) keep their value, or the list of the values
    they took when the rounds differ."""
    result = {}
    for key in rounds[0]:
        values = [one.get(key) for one in rounds]
        if all(isinstance(value, (int, float)) and not isinstance(value, bool) for value in values if value is not None):
            result[key] = summary(values)
        else:
            distinct = list(dict.fromkeys(json.dumps(value) for value in values))
            result[key] = json.loads(distinct[0]) if len(distinct) == 1 else [json.loads(one) for one in distinct]
    return result


def median_of(figure):
    """The number a figure stands for: a summary's median, or the figure itself."""
    if isinstance(figure, dict):
        return figure.get("median")
    return figure if isinstance(figure, (int, float)) and not isinstance(figure, bool) else None


def within_spread(first, second):
    """Whether two summaries' medians differ by no more than the larger of their
    ranges (max - min over the rounds): a difference the noise alone could make."""
    if not isinstance(first, dict) or not isinstance(second, dict):
        return None
    spread = max(first["max"] - first["min"], second["max"] - second["min"])
    return abs(first["median"] - second["median"]) <= spread


# The figures compared across servers: (section, figure, label, statistic). A
# "median" figure is shown as the median with its range over the rounds and gets
# ratios; a "total" one (errors) is summed over the rounds and gets none. The wrk
# figures of new connections come once per count of load threads (see compared).
STREAM_FIGURES = [
    ("single_stream", "reader_MBps", "single stream MB/s (fast reader)", "median"),
    ("single_stream", "cpu_s_per_GiB", "CPU s per GiB", "median"),
    ("single_stream", "curl_MBps", "single stream MB/s (curl, once)", "median"),
]
LISTING_FIGURES = [
    ("listing_c16", "requests_per_s", "1,000-entry listing c16 requests/s", "median"),
    ("listing_c16", "cpu_us_per_request", "1,000-entry listing CPU us/request", "median"),
    ("listing_c16", "errors", "1,000-entry listing errors (all rounds)", "total"),
    ("held_mid_transfer", "held_rss_KiB", "RSS KiB, 1,000 held mid-transfer", "median"),
]
CONNECTION_COUNTS = (16, 128)


def connection_key(connections, threads):
    """The section key of a 1 KiB Connection: close wrk run."""
    return f"1k_close_c{connections}_t{threads}"


def syscall_key(connections, threads):
    """The section key of a counted 1 KiB wrk run."""
    return f"syscalls_c{connections}_t{threads}"


def compared(load_threads):
    """Every compared figure, the wrk ones for each count of load threads in turn."""
    rows = list(STREAM_FIGURES)
    for connections in CONNECTION_COUNTS:
        for threads in load_threads:
            key, name = connection_key(connections, threads), f"1 KiB close c{connections} t{threads}"
            rows += [(key, "requests_per_s", f"{name} requests/s", "median"),
                     (key, "p99_ms", f"{name} p99 ms", "median"),
                     (key, "cpu_us_per_request", f"{name} CPU us/request", "median"),
                     (key, "errors", f"{name} errors (all rounds)", "total")]
    rows += LISTING_FIGURES
    for connections in CONNECTION_COUNTS:
        for threads in load_threads:
            key, name = syscall_key(connections, threads), f"c{connections} t{threads}"
            rows += [(key, "syscalls_per_request", f"syscalls/request {name}", "median"),
                     (key, "context_switches_per_request", f"context switches/request {name}", "median"),
                     (key, "cpu_us_per_request", f"CPU us/request {name} (counted run)", "median")]
    return rows


def ratios(results, ours, load_threads):
    """Each of our builds over nginx, and each later build over the first, per figure,
    with whether the build-to-build difference lies within the spread."""
    pairs = [(name, "nginx") for name in ours if "nginx" in results]
    pairs += [(name, ours[0]) for name in ours[1:]]
    table = {}
    for top, bottom in pairs:
        entry = {}
        for section, figure, _, statistic in compared(load_threads):
            if statistic != "median":
                continue
            upper = results.get(top, {}).get(section, {}).get(figure)
            lower = results.get(bottom, {}).get(section, {}).get(figure)
            if median_of(upper) is not None and median_of(lower):
                entry[f"{section}.{figure}"] = {"ratio": median_of(upper) / median_of(lower),
                                                "within_spread": within_spread(upper, lower)}
        table[f"{top}/{bottom}"] = entry
    return table


def cell(figure):
    """A figure as text: the median with the rounds' range when there were several."""
    if figure is None:
        return "-"
    if isinstance(figure, dict):
        number = format_number(figure["median"])
        if len(figure["rounds"]) > 1:
            number += f" ({format_number(figure['min'])}-{format_number(figure['max'])})"
        return number
    return format_number(figure) if isinstance(figure, (int, float)) and not isinstance(figure, bool) else str(figure)


def format_number(value):
    if abs(value) >= 100:
        return f"{value:.0f}"
    return f"{value:.3g}" if abs(value) < 10 else f"{value:.1f}"


def print_rows(header, rows):
    widths = [max(len(str(row[column])) for row in [header] + rows if column < len(row)) for column in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(value).ljust(width) for value, width in zip(row, widths)).rstrip())


def print_comparison(results, names, ratio_table, load_threads):
    """The compared figures, one row each: every server, then every ratio."""
    ratio_names = list(ratio_table)
    rows = []
    for section, figure, label, statistic in compared(load_threads):
        values = [results.get(name, {}).get(section, {}).get(figure) for name in names]
        if all(value is None for value in values):
            continue
        if statistic == "total":
            values = [value["total"] if isinstance(value, dict) else value for value in values]
        row = [label] + [cell(value) for value in values]
        for pair in ratio_names:
            entry = ratio_table[pair].get(f"{section}.{figure}")
            if entry is None:
                row.append("-")
            else:
                mark = {True: " ~", False: " !", None: ""}[entry["within_spread"]] if not pair.endswith("/nginx") else ""
                row.append(f"{entry['ratio']:.2f}{mark}")
        rows.append(row)
    if rows:
        print_rows(["figure (median, range over rounds)"] + names + ratio_names, rows)
        if any(not pair.endswith("/nginx") for pair in ratio_names):
            print("~ our two builds differ by no more than the spread (max - min) of the rounds; ! by more")
    return rows


def print_start(results, ours):
    rows = []
    for name in ours:
        start = results.get(name, {}).get("start")
        if start:
            rows.append([name] + [cell(start.get(key)) for key in
                                  ("first_log_line_ms", "idle_rss_KiB", "KiB_per_idle_connection")])
    if rows:
        print_rows(["ours", "first log line ms", "idle RSS KiB", "KiB per idle connection"], rows)
    return rows


def print_slowhead(results, names):
    runs = [(int(count), name, run) for name in names
            for count, run in (results.get(name, {}).get("slowhead") or {}).items()]
    rows = []
    for count, name, run in sorted(runs, key=lambda item: (item[0], names.index(item[1]))):
        if "error" in run:
            rows.append([count, name, run["error"][:80]])
            continue
        rows.append([count, name, f"{run['fetches_served']} of {run['fetches_attempted']}", cell(run["fetch_median_ms"]),
                     cell(run["fetch_p99_ms"]), run["connected"], run["replied_503"], run["cut"],
                     run["server_open_descriptors_at_end"], "yes" if run["server_alive"] else "NO"])
    if rows:
        print_rows(["slow conns", "server", "fetches served", "median ms", "p99 ms", "slow connected",
                    "slow got 503", "slow cut", "server fds", "alive"], rows)
    return rows


def print_stalled(results, names):
    rows = []
    for name in names:
        run = results.get(name, {}).get("stalled")
        if not run:
            continue
        if "error" in run:
            rows.append([name, run["error"][:80]])
            continue
        rows.append([name, f"{run['started']} of {run['stalled_readers']}", cell(run["all_ended_after_s"]),
                     f"{run['idle']['threads']} / {run['peak']['threads']} / {run['end']['threads']}",
                     f"{run['idle']['descriptors']} / {run['peak']['descriptors']} / {run['end']['descriptors']}",
                     f"{run['fetches_served']} of {run['fetches_attempted']}", cell(run["fetch_median_ms"]),
                     cell(run["fetch_p99_ms"]), "yes" if run["server_alive"] else "NO"])
    if rows:
        print_rows(["server", "readers stalled", "all ended after s", "threads idle/peak/end",
                    "fds idle/peak/end", "fetches served", "median ms", "p99 ms", "alive"], rows)
    return rows


def print_report(results, ours, names, ratio_table, load_threads):
    """The table on stdout: each section's heading only where it has figures."""
    for title, printer in (("Start (ours)", lambda: print_start(results, ours)),
                           ("Side by side", lambda: print_comparison(results, names, ratio_table, load_threads)),
                           ("Slow heads under a descriptor limit of 1024", lambda: print_slowhead(results, names)),
                           ("Stalled readers", lambda: print_stalled(results, names))):
        print(f"\n== {title} ==")
        if not printer():
            print("(not measured)")
    for name in names:
        if results.get(name, {}).get("listing_complete") is False:
            print(f"{name}: the 1,000-entry listing came back incomplete")
