#!/usr/bin/env python3
"""How building the problem grows with the number of the block's own instructions.

Makes one block per size with N user instructions (gas 3 or 5, as real blocks have), and times
the write-only road (reading, encoding, printing the script, writing three files) on each; prints
the median wall time of RUNS runs and the ratio to the size before, which stays near 2 when the
work is linear in N.

    python3 bench/scale.py [--sizes 1000,2000,4000,8000] [--runs 3] [--bin build/main/telvo-backend]
"""
import argparse
import json
import os
import statistics
import subprocess
import tempfile
import time


def block(n):
    instrs = [{"id": f"OP_{i}", "opcode": "01", "disasm": "OP", "inpt_sk": ["s(0)", "s(1)"],
               "outpt_sk": [f"r({i})"], "commutative": i % 2 == 0, "gas": 3 if i % 3 else 5}
              for i in range(n)]
    return {"max_progr_len": 4, "max_sk_sz": 4, "vars": ["s(0)", "s(1)"] + [f"r({i})" for i in range(n)],
            "src_ws": ["s(0)", "s(1)"], "tgt_ws": ["r(0)", "s(1)"], "init_progr_len": 4,
            "current_cost": 12, "user_instrs": instrs}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1000,2000,4000,8000")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--bin", default="build/main/telvo-backend")
    a = ap.parse_args()
    prog = os.path.abspath(a.bin)
    prev = None
    print("| user instructions | write-only s (median) | ratio to the size before |")
    print("|---|---|---|")
    with tempfile.TemporaryDirectory() as d:
        for n in map(int, a.sizes.split(",")):
            path = os.path.join(d, f"n{n}.json")
            with open(path, "w") as f:
                json.dump(block(n), f)
            times = []
            for _ in range(a.runs):
                t = time.perf_counter()
                subprocess.run([prog, "-solver", "Z3", "-write-only", path], check=True)
                times.append(time.perf_counter() - t)
            med = statistics.median(times)
            ratio = f"{med / prev:.2f}" if prev else "-"
            print(f"| {n} | {med:.3f} | {ratio} |")
            prev = med


if __name__ == "__main__":
    main()
