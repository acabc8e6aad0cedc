#!/usr/bin/env python3
"""Folds the JSON results of every benchmark program into one table.

Usage: bench_table.py OUTDIR

Reads OUTDIR/<program>.json (Google Benchmark --benchmark_out files) and
OUTDIR/memory.json (bench_memory), prints one table of what was measured, our
time, the baseline measured in the same run and the ratio, and writes the
growth data (floor build and label placement against size) for the plot.

Benchmarks named "<side>/<case>" are paired by case: the side "ours" (or
"quadtree" in the hit-test program) is the engine, the other side of the same
case the baseline. Benchmarks without a partner are listed without a ratio.
A case with a "vertices" counter is shown as time per vertex as well.
"""
import json
import os
import re
import sys

OURS_SIDES = ("ours", "quadtree")
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def load_runs(path):
    with open(path) as f:
        data = json.load(f)
    runs = []
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        ns = b["real_time"] * TO_NS.get(b.get("time_unit", "ns"), 1.0)
        runs.append((b["name"], ns, b))
    return runs


def rows_of(program, runs):
    """(what, ours_ns, baseline_name, baseline_ns, note) per case, in run order."""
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
        note = ""
        if "vertices" in b and b["vertices"] > 0:
            note = "%.1f ns/vertex, %d vertices" % (ns / b["vertices"], b["vertices"])
        others = [s for s in sides if s != ours_side]
        if others:
            base_ns = sides[others[0]][0]
            rows.append((program, case, ns, others[0], base_ns, note))
        else:
            rows.append((program, case, ns, "", None, note))
    return rows


def memory_row(path):
    with open(path) as f:
        m = json.load(f)
    peak = m["hwm_after"] - m["rss_before"]
    return ("memory", "peak RSS growth loading the large building", peak,
            "decompressed records", m["decompressed_bytes"],
            "peak %.1f MiB, resident after load %.1f MiB, blob %.0f KiB" %
            (peak / 2**20, (m["rss_loaded"] - m["rss_before"]) / 2**20, m["blob_bytes"] / 1024))


def print_table(rows, mem):
    header = ("program", "case", "ours", "baseline", "baseline time", "ratio", "")
    lines = []
    for program, case, ns, base, base_ns, note in rows:
        ratio = "%.3f" % (ns / base_ns) if base_ns else ""
        lines.append((program, case, fmt_time(ns), base, fmt_time(base_ns) if base_ns else "",
                      ratio, note))
    if mem:
        program, case, peak, base, size, note = mem
        lines.append((program, case, "%.1f MiB" % (peak / 2**20), base, "%.1f MiB" % (size / 2**20),
                      "%.3f" % (peak / size) if size > 0 else "", note))
    widths = [max(len(l[i]) for l in lines + [header]) for i in range(6)]
    def show(l):
        print("  ".join(l[i].ljust(widths[i]) if i < 2 or i == 3 else l[i].rjust(widths[i])
                        for i in range(6)) + ("  " + l[6] if l[6] else ""))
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
    for program, case, ns, base, base_ns, note in rows:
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
    for file in sorted(os.listdir(outdir)):
        if not file.endswith(".json") or file == "memory.json":
            continue
        program = file[:-5].replace("bench_", "")
        rows.extend(rows_of(program, load_runs(os.path.join(outdir, file))))
    mem_path = os.path.join(outdir, "memory.json")
    mem = memory_row(mem_path) if os.path.exists(mem_path) else None
    print_table(rows, mem)
    write_growth(outdir, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
