#!/usr/bin/env python3
"""Times telvo-backend on a suite of blocks: the in-process road against `z3 -in`
on the same block's write-only Z3 script, the share of an in-process run spent
outside the Z3 check, and peak memory. See bench/README.md for the method.

Usage: bench/run.py [--blocks DIR] [--limit S] [--runs N] [--jobs J] [--bin PATH]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIMEOUT = 124  # exit status of timeout(1) when the limit is reached


def ensure_tools():
    subprocess.run(["bash", os.path.join(ROOT, "tools", "apt-install"), "hyperfine", "time", "z3", "gcc"],
                   check=True, stdin=subprocess.DEVNULL)


def build_timer(work):
    so = os.path.join(work, "check_timer.so")
    subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", so, os.path.join(HERE, "check_timer.c"), "-ldl"],
                   check=True)
    return so


def timed(cmd, limit, env=None, stdin=None):
    """One run under timeout and /usr/bin/time -v: (reached limit, wall s, peak RSS KiB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        full = ["/usr/bin/time", "-v", "-o", tf.name, "timeout", str(limit)] + cmd
        r = subprocess.run(full, env=env, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        text = tf.read()
    if r.returncode not in (0, TIMEOUT):
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.decode()[-500:]))
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", text)
    h, m, s = wall.group(1) or 0, wall.group(2), wall.group(3)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return r.returncode == TIMEOUT, int(h) * 3600 + int(m) * 60 + float(s), rss


def hyperfine(commands, runs, work, name):
    out = os.path.join(work, name + ".hf.json")
    subprocess.run(["hyperfine", "--style=none", "--runs", str(runs), "--export-json", out]
                   + commands, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return [r["median"] for r in json.load(f)["results"]]


def bench_block(path, a, timer, work):
    name = os.path.splitext(os.path.basename(path))[0]
    d = os.path.join(work, name)
    os.makedirs(d, exist_ok=True)
    block = os.path.join(d, "block.json")
    shutil.copy(path, block)
    with open(block) as f:
        steps = json.load(f)["init_progr_len"]
    row = {"block": name, "steps": steps}

    # Write-only road: reading, encoding, printing and writing, no solving.
    subprocess.run([a.bin, "-solver", "Z3", "-write-only", block], check=True)
    script = os.path.join(d, "encoding_Z3.smt2")
    in_proc = "%s %s" % (shlex.quote(a.bin), shlex.quote(block))
    ext = "z3 -in < %s" % shlex.quote(script)
    row["write_only"] = hyperfine(["%s -solver Z3 -write-only %s" % (shlex.quote(a.bin), shlex.quote(block))],
                                  a.runs, d, "wo")[0]

    # One probe run of each, under the limit; the in-process one with the check timer.
    timer_out = os.path.join(d, "check.txt")
    env = dict(os.environ, LD_PRELOAD=timer, TELVO_CHECK_TIMER=timer_out)
    row["in_limit"], row["in_wall"], row["in_rss_kb"] = timed([a.bin, block], a.limit, env=env)
    with open(script) as f:
        row["z3_limit"], row["z3_wall"], row["z3_rss_kb"] = timed(["z3", "-in"], a.limit, stdin=f)
    if row["in_limit"] or not os.path.exists(timer_out):
        return row
    with open(timer_out) as f:
        check, inside = map(float, f.read().split()[:2])
    row["check"] = check
    row["outside_share"] = (row["in_wall"] - check) / row["in_wall"]
    row["outside_share_in_process"] = (inside - check) / inside
    # Repeat short runs with hyperfine for steadier medians.
    if not row["z3_limit"] and max(row["in_wall"], row["z3_wall"]) < a.hyperfine_below:
        row["in_wall"], row["z3_wall"] = hyperfine([in_proc, ext], a.runs, d, "cmp")
    if not row["z3_limit"]:
        row["ratio"] = row["in_wall"] / row["z3_wall"]
    return row


def fmt(x, spec="%.3f"):
    return "-" if x is None else spec % x


def report(rows, limit):
    lines = ["| block | steps | in-process s | z3 -in s | ratio | outside check | write-only s | peak RSS MiB in / z3 |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        ins = "limit" if r["in_limit"] else fmt(r["in_wall"])
        z3s = "limit" if r["z3_limit"] else fmt(r["z3_wall"])
        lines.append("| %s | %d | %s | %s | %s | %s | %s | %.0f / %.0f |" % (
            r["block"], r["steps"], ins, z3s, fmt(r.get("ratio"), "%.2f"),
            fmt(r.get("outside_share") and 100 * r["outside_share"], "%.1f%%"), fmt(r["write_only"]),
            r["in_rss_kb"] / 1024, r["z3_rss_kb"] / 1024))
    lines.append("")
    for label, sel in (("all blocks", lambda r: True), ("blocks of 8 steps or more", lambda r: r["steps"] >= 8)):
        rs = [r for r in rows if sel(r)]
        ratios = [r["ratio"] for r in rs if "ratio" in r]
        shares = [r["outside_share"] for r in rs if "outside_share" in r]
        lines.append("%s: median ratio in-process/z3 -in %s (%d blocks), median share outside the check %s (%d blocks)"
                     % (label, fmt(statistics.median(ratios) if ratios else None, "%.2f"), len(ratios),
                        fmt(100 * statistics.median(shares) if shares else None, "%.1f%%"), len(shares)))
    hit = [r["block"] + ("(in-process)" if r["in_limit"] else "") + ("(z3 -in)" if r["z3_limit"] else "")
           for r in rows if r["in_limit"] or r["z3_limit"]]
    lines.append("reached the %gs limit: %s" % (limit, ", ".join(hit) if hit else "none"))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--blocks", default=os.path.join(HERE, "blocks"))
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "main", "telvo-backend"))
    ap.add_argument("--limit", type=float, default=60, help="seconds per run")
    ap.add_argument("--runs", type=int, default=5, help="hyperfine runs of short measurements")
    ap.add_argument("--hyperfine-below", type=float, default=5, help="repeat runs shorter than this")
    ap.add_argument("--jobs", type=int, default=1, help="blocks measured at once")
    ap.add_argument("--json", help="also write the rows here")
    a = ap.parse_args()
    a.bin = os.path.abspath(a.bin)
    ensure_tools()
    if not os.path.exists(a.bin):
        subprocess.run(["bash", os.path.join(ROOT, "tools", "setup")], check=True)
    work = tempfile.mkdtemp(prefix="telvo-bench-")
    timer = build_timer(work)
    blocks = sorted(os.path.join(a.blocks, f) for f in os.listdir(a.blocks) if f.endswith(".json"))
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        rows = list(ex.map(lambda p: bench_block(p, a, timer, work), blocks))
    rows.sort(key=lambda r: (r["steps"], r["block"]))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rows, f, indent=1)
    print(report(rows, a.limit))
    shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
