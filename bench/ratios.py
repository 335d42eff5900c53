"""What the benchmarks share: best times of repeated runs and the table of ratios against peers."""

import argparse
import gc
import statistics
import subprocess
import sys
import time

# The arguments options() parsed, for printRatios.
parsed = None


def best(function, repeat):
    """The best time of `repeat` runs, with the garbage collector off as timeit has it: a collection
    started by one contender's allocations would otherwise be charged to whichever runs then."""
    times = []
    enabled = gc.isenabled()
    gc.disable()
    try:
        for _ in range(repeat):
            start = time.perf_counter()
            function()
            times.append(time.perf_counter() - start)
    finally:
        if enabled:
            gc.enable()
    return min(times)


def firstCall(function):
    """The time of one call, the garbage collector off."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        start = time.perf_counter()
        function()
        return time.perf_counter() - start
    finally:
        if enabled:
            gc.enable()


def freshTime(index, side, processes):
    """The median over `processes` new interpreters of the first call of row `index`'s `side`
    (0: ours, 1: the peer): this script again with its arguments, doing only that. A first call
    finds no warm allocator and no touched pages, as a node's first run in a session does not."""
    times = []
    for _ in range(processes):
        done = subprocess.run([sys.executable] + sys.argv + ["--first-call", str(index), str(side)],
                              capture_output=True, text=True, check=True)
        times.append(float(done.stdout.split()[-1]))
    return statistics.median(times)


def printRatios(rows, repeat, width, ratioWidth=5):
    """Each row is (name, ours, peer name, peer): one line of the name, our best time in ms and the
    peer's best time divided by ours; with --fresh N, in brackets the same ratio of first calls,
    each the median of N new processes. Run with --first-call, times that one call and exits."""
    if parsed is not None and parsed.first_call is not None:
        index, side = parsed.first_call
        print(firstCall(rows[index][1 if side == 0 else 3]))
        sys.exit(0)
    fresh = parsed.fresh if parsed is not None else 0
    for index, (name, ours, peerName, peer) in enumerate(rows):
        mine = best(ours, repeat)
        ratio = best(peer, repeat) / mine
        cold = ""
        if fresh:
            cold = f" [{freshTime(index, 1, fresh) / freshTime(index, 0, fresh):{ratioWidth}.2f}]"
        print(f"{name:{width}} {mine * 1000:8.3f} ms  {peerName} {ratio:{ratioWidth}.2f}{cold}", flush=True)


def options(description, repeat, size=10**6):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--size", type=int, default=size)
    parser.add_argument("--repeat", type=int, default=repeat)
    parser.add_argument("--fresh", type=int, default=0, metavar="N",
                        help="also time first calls, each in N new processes (printRatios rows)")
    parser.add_argument("--first-call", type=int, nargs=2, metavar=("ROW", "SIDE"), help=argparse.SUPPRESS)
    global parsed
    parsed = parser.parse_args()
    return parsed


def measure(cases, repeat):
    """Each case is (operation, values, typed list class name, ours, peer...); each row holds the
    typed list's best time and, per peer, the peer's best time divided by it."""
    rows = []
    for name, kind, className, ours, *peers in cases:
        mine = best(ours, repeat)
        rows.append((name, kind, className, mine) + tuple(best(peer, repeat) / mine for peer in peers))
    return rows


def report(rows, peers, size, repeat):
    print("{} values, best of {}; ratios are peer time / typed-list time (above 1: faster)".format(
        size, repeat))
    header = ("operation", "values", "typed list", "ms") + tuple(peers)
    cells = [header] + [(name, kind, className, "{:.3f}".format(mine * 1000))
                        + tuple("{:.2f}".format(ratio) for ratio in ratios)
                        for name, kind, className, mine, *ratios in rows]
    widths = [max(len(row[column]) for row in cells) for column in range(len(header))]
    for row in cells:
        print(" ".join(cell.ljust(width) if column < 3 else cell.rjust(width)
                       for column, (cell, width) in enumerate(zip(row, widths))))


def run(description, repeat, kinds, operations, peers=("array.array", "numpy")):
    """Measures operations(values, listClass, code, dtype) for each of kinds(size) against the
    peers and prints the table; returns the rows."""
    arguments = options(description, repeat)
    rows = measure([(name, kind, listClass.__name__, ours) + tuple(others)
                    for kind, values, listClass, code, dtype in kinds(arguments.size)
                    for name, ours, *others in operations(values, listClass, code, dtype)],
                   arguments.repeat)
    report(rows, peers, arguments.size, arguments.repeat)
    return rows
