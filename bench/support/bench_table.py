#!/usr/bin/env python3
"""Folds the JSON results of every benchmark program into one table.

Usage: bench_table.py OUTDIR

Reads OUTDIR/<program>.json and OUTDIR/memory.json (bench_memory), prints one
table of what was measured, our time, the baseline measured in the same run,
the ratio and its spread, and writes the growth data (floor build and label
placement against size) for the plot.

Two kinds of program files, both in Google Benchmark's JSON shape:
- rows of AlternatingRounds (bench/support/AlternatingRounds.h): the "ours"
  entry carries ratio_median, ratio_p25 and ratio_p75 of rounds in which both
  sides ran alternately; the table shows that median ratio and its spread;
- plain Google Benchmark runs (each side timed in its own block): the ratio
  is our time over the baseline's, without a spread.
A program run in several processes (scripts/bench runs each alternating one
BENCH_PROCESSES times, as <program>.<k>.json) has its rounds pooled: the
ratio is the median of every round's ratio from every process, the spread
their quartiles, a time the median of the processes' times. Each process
lands on other cores and another memory layout, which moved single-process
ratios by up to a fifth between runs.
Benchmarks named "<side>/<case>" are paired by case: the side "ours" (or
"quadtree" in the hit-test program) is the engine, the other side of the same
case the baseline. Benchmarks without a partner are listed without a ratio.
A case with a "vertices" counter is shown as time per vertex as well.

A row whose rounds opened by ours and rounds opened by the baseline (even and
odd rounds) have median ratios more than a tenth apart says so in its note:
the harness warms both sides up before each round so that the order should
not matter, and a row where it still does needs a look.

An entry that errored (error_occurred) is listed as ERROR and makes the
script exit with status 1 after the table, so no failed row goes unseen.
"""
import json
import os
import re
import sys

OURS_SIDES = ("ours", "quadtree")
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# Rounds opened by either side whose median ratios differ by more than this
# fraction are noted (AlternatingRounds.h warns at the same bound).
ORDER_WARNING = 0.1


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def load_runs(path, errors):
    """(name, ns, entry) per iteration entry; errored entries go to errors."""
    try:
        with open(path) as f:
            data = json.load(f)
    except ValueError as e:
        # A program that died while writing leaves half a file.
        errors.append((os.path.basename(path), "(results)", "unreadable: %s" % e))
        return []
    runs = []
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        if b.get("error_occurred"):
            errors.append((os.path.basename(path), b.get("name", "?"),
                           b.get("error_message", "error")))
            continue
        ns = b["real_time"] * TO_NS.get(b.get("time_unit", "ns"), 1.0)
        runs.append((b["name"], ns, b))
    return runs


def quantile(values, q):
    """Linear interpolation between order statistics, as the harness does."""
    v = sorted(values)
    at = q * (len(v) - 1)
    i = int(at)
    if i + 1 >= len(v):
        return v[-1]
    return v[i] + (v[i + 1] - v[i]) * (at - i)


def pool_runs(processes):
    """One run list from the run lists of several processes of a program."""
    if len(processes) == 1:
        return processes[0]
    by_name = {}
    order = []
    for runs in processes:
        for name, ns, b in runs:
            if name not in by_name:
                order.append(name)
            by_name.setdefault(name, []).append((ns, b))
    pooled = []
    for name in order:
        entries = by_name[name]
        ns = quantile([e[0] for e in entries], 0.5)
        b = dict(entries[0][1])
        ratios = [r for _, e in entries for r in e.get("ratios", [])]
        if ratios:
            b["ratio_median"] = quantile(ratios, 0.5)
            b["ratio_p25"] = quantile(ratios, 0.25)
            b["ratio_p75"] = quantile(ratios, 0.75)
            b["rounds"] = len(ratios)
            # Each process's list is in round order, ours opening the even rounds.
            by_order = [[r for _, e in entries for r in e.get("ratios", [])[k::2]] for k in (0, 1)]
            if by_order[0] and by_order[1]:
                b["ratio_ours_first"] = quantile(by_order[0], 0.5)
                b["ratio_base_first"] = quantile(by_order[1], 0.5)
        b["processes"] = len(entries)
        pooled.append((name, ns, b))
    return pooled


def rows_of(program, runs):
    """(program, case, ours_ns, baseline_name, baseline_ns, ratio, spread, note) per case."""
    by_case = {}
    order = []
    for name, ns, b in runs:
        side, sep, case = name.partition("/")
        if not sep or name.startswith("BM_"):
            side, case = "ours", name
        entry = by_case.setdefault(case, {})
        if not entry:
            order.append(case)
        entry[side] = (ns, b)
    rows = []
    for case in order:
        sides = by_case[case]
        ours_side = next((s for s in OURS_SIDES if s in sides), None)
        if ours_side is None:
            ours_side = next(iter(sides))
        ns, b = sides[ours_side]
        notes = []
        if "vertices" in b and b["vertices"] > 0:
            notes.append("%.1f ns/vertex, %d vertices" % (ns / b["vertices"], b["vertices"]))
        if b.get("note"):
            notes.append(b["note"])
        if b.get("clock") == "thread-cpu":
            notes.append("thread CPU time")
        first, second = b.get("ratio_ours_first", 0), b.get("ratio_base_first", 0)
        if first > 0 and second > 0 and abs(first - second) > ORDER_WARNING * min(first, second):
            notes.append("order-dependent: %.4g when ours opens a round, %.4g otherwise" %
                         (first, second))
        if b.get("processes", 1) > 1 and "ratio_median" in b:
            notes.append("%d rounds in %d processes" % (b["rounds"], b["processes"]))
        note = "; ".join(notes)
        others = [s for s in sides if s != ours_side]
        if others:
            base_ns = sides[others[0]][0]
            if "ratio_median" in b:
                ratio = b["ratio_median"]
                spread = "%.4g-%.4g" % (b["ratio_p25"], b["ratio_p75"])
            else:
                ratio = ns / base_ns if base_ns else None
                spread = "(blocks)"
            rows.append((program, case, ns, others[0], base_ns, ratio, spread, note))
        else:
            rows.append((program, case, ns, "", None, None, "", note))
    return rows


def memory_rows(path):
    with open(path) as f:
        m = json.load(f)
    mib = 2.0 ** 20
    rows = []
    if "stages" in m:
        peak = m["peak_growth"]
        rows.append(("memory", "peak RSS growth, whole load", "%.1f MiB" % (peak / mib),
                     "decompressed records", "%.1f MiB" % (m["decompressed_bytes"] / mib),
                     "%.3f" % (peak / m["decompressed_bytes"]) if m["decompressed_bytes"] > 0
                     else "", "",
                     "resident after load %.1f MiB, blob %.0f KiB; from a reset high-water mark" %
                     ((m["rss_loaded"] - m["rss_before"]) / mib, m["blob_bytes"] / 1024)))
        for s in m["stages"]:
            rows.append(("memory", "  stage: " + s["stage"], "%.1f MiB" % (s["peak"] / mib), "", "",
                         "", "", "peak above its start; leaves %+.1f MiB resident" %
                         (s["resident"] / mib)))
        for s in m.get("after_load", []):
            rows.append(("memory", "after the load: " + s["stage"], "%.1f MiB" % (s["peak"] / mib),
                         "", "", "", "", "peak above its start; leaves %+.1f MiB resident" %
                         (s["resident"] / mib)))
        return rows
    peak = m["hwm_after"] - m["rss_before"]
    rows.append(("memory", "peak RSS growth loading the large building",
                 "%.1f MiB" % (peak / mib), "decompressed records",
                 "%.1f MiB" % (m["decompressed_bytes"] / mib),
                 "%.3f" % (peak / m["decompressed_bytes"]), "", ""))
    return rows


def print_table(rows, mem, errors):
    header = ("program", "case", "ours", "baseline", "baseline time", "ratio", "spread", "")
    lines = []
    for program, case, ns, base, base_ns, ratio, spread, note in rows:
        lines.append((program, case, fmt_time(ns), base, fmt_time(base_ns) if base_ns else "",
                      "%.4g" % ratio if ratio is not None else "", spread, note))
    lines.extend(mem)
    for program, name, message in errors:
        lines.append((program.replace(".json", "").replace("bench_", ""), name, "ERROR", "", "",
                      "", "", message))
    widths = [max(len(l[i]) for l in lines + [header]) for i in range(7)]

    def show(l):
        print("  ".join(l[i].ljust(widths[i]) if i < 2 or i == 3 else l[i].rjust(widths[i])
                        for i in range(7)) + ("  " + l[7] if l[7] else ""))
    show(header)
    print("  ".join("-" * w for w in widths))
    for l in lines:
        show(l)


def last_number(text):
    numbers = re.findall(r"\d+", text)
    return int(numbers[-1]) if numbers else None


def write_growth(outdir, rows):
    """growth-build.dat: shops per floor, ms per floor build, ns per vertex;
    growth-labels.dat: size, ms, from the cases of bench_labels whose names
    end in a size (labels, shops or features placed), such as "ours/place:400"."""
    build, labels = [], []
    for program, case, ns, base, base_ns, ratio, spread, note in rows:
        if program == "engine" and case.startswith("build-size:"):
            m = re.search(r"([\d.]+) ns/vertex", note)
            build.append((last_number(case), ns / 1e6, float(m.group(1)) if m else 0.0))
        elif program == "labels" and last_number(case):
            labels.append((re.sub(r"\d+", "N", case), last_number(case), ns / 1e6))
    # The label program may size several kinds of case; the plot follows the
    # kind with the most sizes (e.g. "place:N").
    families = {}
    for family, n, ms in labels:
        families.setdefault(family, []).append((n, ms))
    labels = max(families.values(), key=len) if families else []
    for name, points in (("growth-build.dat", build), ("growth-labels.dat", labels)):
        with open(os.path.join(outdir, name), "w") as f:
            for p in sorted(points):
                f.write(" ".join(str(v) for v in p) + "\n")
    return len(build), len(labels)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: bench_table.py OUTDIR\n")
        return 2
    outdir = sys.argv[1]
    rows = []
    errors = []
    processes = {}
    for file in sorted(os.listdir(outdir)):
        m = re.match(r"^bench_(\w+?)(?:\.(\d+))?\.json$", file)
        if not m:
            continue
        runs = load_runs(os.path.join(outdir, file), errors)
        processes.setdefault(m.group(1), []).append(runs)
    for program in sorted(processes):
        rows.extend(rows_of(program, pool_runs(processes[program])))
    mem_path = os.path.join(outdir, "memory.json")
    mem = memory_rows(mem_path) if os.path.exists(mem_path) else []
    print_table(rows, mem, errors)
    write_growth(outdir, rows)
    if errors:
        for program, name, message in errors:
            sys.stderr.write("bench_table.py: %s %s errored: %s\n" % (program, name, message))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
