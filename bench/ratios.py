"""What the benchmarks share: best times of repeated runs and the table of ratios against peers."""

import argparse
import gc
import time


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


def printRatios(rows, repeat, width, ratioWidth=5):
    """Each row is (name, ours, peer name, peer): one line of the name, our best time in ms and the
    peer's best time divided by ours."""
    for name, ours, peerName, peer in rows:
        mine = best(ours, repeat)
        ratio = best(peer, repeat) / mine
        print(f"{name:{width}} {mine * 1000:8.2f} ms  {peerName} {ratio:{ratioWidth}.2f}")


def options(description, repeat, size=10**6):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--size", type=int, default=size)
    parser.add_argument("--repeat", type=int, default=repeat)
    return parser.parse_args()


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
