#!/usr/bin/env python3
"""Random straight-line EVM blocks in the back end's JSON block format.

A block is made by running a random source program of PUSH, POP, SWAPn, DUPn
and EVM arithmetic/logic instructions symbolically over a stack of variables;
the final stack is the target, the program's length and gas are the block's
init_progr_len and current_cost, so the source program itself is a witness
that a solution exists within the bound.

Usage: gen_blocks.py OUT_DIR [--seed N] [--sizes 4,8,...]
       gen_blocks.py --one STEPS [--seed N]      (one block on stdout)
"""
import argparse
import json
import os
import random

# Columns: mnemonic, opcode (hex), inputs, outputs, gas, commutative.
EVM_OPS = [
    ("ADD", "01", 2, 1, 3, True),
    ("MUL", "02", 2, 1, 5, True),
    ("SUB", "03", 2, 1, 3, False),
    ("DIV", "04", 2, 1, 5, False),
    ("SDIV", "05", 2, 1, 5, False),
    ("MOD", "06", 2, 1, 5, False),
    ("SMOD", "07", 2, 1, 5, False),
    ("SIGNEXTEND", "0b", 2, 1, 5, False),
    ("LT", "10", 2, 1, 3, False),
    ("GT", "11", 2, 1, 3, False),
    ("SLT", "12", 2, 1, 3, False),
    ("SGT", "13", 2, 1, 3, False),
    ("EQ", "14", 2, 1, 3, True),
    ("ISZERO", "15", 1, 1, 3, False),
    ("AND", "16", 2, 1, 3, True),
    ("OR", "17", 2, 1, 3, True),
    ("XOR", "18", 2, 1, 3, True),
    ("NOT", "19", 1, 1, 3, False),
    ("BYTE", "1a", 2, 1, 3, False),
    ("SHL", "1b", 2, 1, 3, False),
    ("SHR", "1c", 2, 1, 3, False),
    ("SAR", "1d", 2, 1, 3, False),
]
GAS = {"PUSH": 3, "POP": 2, "SWAP": 3, "DUP": 3}
MAX_DEPTH = 16  # so that max_sk_sz stays at most 17


def push_value(rng):
    r = rng.random()
    if r < 0.6:
        return rng.randint(0, 32)
    if r < 0.85:
        return rng.randint(0, 0xFFFF)
    # Address and word masks, as compilers push them; beyond a machine integer.
    return rng.choice([2**160 - 1, 2**255, 2**256 - 1, 0xFFFFFFFF << 224])


def gen_block(steps, rng):
    n_src = rng.randint(1, min(6, max(1, steps // 2)))
    next_var = [0]

    def fresh():
        name = "s(%d)" % next_var[0]
        next_var[0] += 1
        return name

    stack = [fresh() for _ in range(n_src)]  # top first
    src = list(stack)
    variables = list(stack)
    user_instrs = []
    used = {}
    gas = 0
    max_depth = len(stack)

    for _ in range(steps):
        d = len(stack)
        choices = []  # (weight, kind)
        if any(d >= op[2] for op in EVM_OPS):
            choices.append((40, "instr"))
        if d < MAX_DEPTH:
            choices.append((12, "push"))
            if d >= 1:
                choices.append((15, "dup"))
        if d >= 2:
            choices.append((20, "swap"))
        if d >= 1:
            choices.append((8, "pop"))
        kind = rng.choices([c[1] for c in choices], weights=[c[0] for c in choices])[0]
        if kind == "instr":
            name, opcode, n_in, n_out, g, comm = rng.choice([op for op in EVM_OPS if d >= op[2]])
            idx = used.get(name, 0)
            used[name] = idx + 1
            ins = stack[:n_in]
            outs = [fresh() for _ in range(n_out)]
            variables.extend(outs)
            user_instrs.append({
                "id": "%s_%d" % (name, idx), "opcode": opcode, "disasm": name,
                "inpt_sk": ins, "outpt_sk": outs, "commutative": comm, "gas": g,
            })
            stack = outs + stack[n_in:]
            gas += g
        elif kind == "push":
            stack = [push_value(rng)] + stack
            gas += GAS["PUSH"]
        elif kind == "dup":
            k = rng.randint(1, min(16, d))
            stack = [stack[k - 1]] + stack
            gas += GAS["DUP"]
        elif kind == "swap":
            k = rng.randint(1, min(16, d - 1))
            stack[0], stack[k] = stack[k], stack[0]
            gas += GAS["SWAP"]
        else:
            stack = stack[1:]
            gas += GAS["POP"]
        max_depth = max(max_depth, len(stack))

    return {
        "max_progr_len": steps,
        "max_sk_sz": min(17, max_depth + rng.randint(1, 2)),
        "vars": variables,
        "src_ws": src,
        "tgt_ws": stack,
        "init_progr_len": steps,
        "current_cost": gas,
        "user_instrs": user_instrs,
    }


def dump(block):
    # One line per user instruction keeps the committed files small and diffable.
    head = {k: v for k, v in block.items() if k != "user_instrs"}
    lines = ["{"]
    for k, v in head.items():
        lines.append("  %s: %s," % (json.dumps(k), json.dumps(v)))
    lines.append('  "user_instrs": [')
    ui = ["    " + json.dumps(u) for u in block["user_instrs"]]
    lines.append(",\n".join(ui))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(l for l in lines if l) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir", nargs="?")
    ap.add_argument("--seed", type=int, default=20240)
    ap.add_argument("--sizes", default="4,6,8,10,12,14,16,20,24,28,32,36,40")
    ap.add_argument("--one", type=int)
    a = ap.parse_args()
    if a.one is not None:
        print(dump(gen_block(a.one, random.Random(a.seed))), end="")
        return
    os.makedirs(a.out_dir, exist_ok=True)
    for steps in [int(s) for s in a.sizes.split(",")]:
        rng = random.Random("%d-%d" % (a.seed, steps))
        with open(os.path.join(a.out_dir, "b%02d.json" % steps), "w") as f:
            f.write(dump(gen_block(steps, rng)))


if __name__ == "__main__":
    main()
