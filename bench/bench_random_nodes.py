"""calcRandomScalars of the random scalar node for 10^6 values, against
numpy.random.default_rng(seed).uniform in the same run (a peer for speed, not for values)."""

import numpy

from ratios import best, options

from kalvor.nodes.number.random_scalar import RandomScalarNode


def main():
    arguments = options(__doc__, repeat=7)
    n = arguments.size
    node = RandomScalarNode()
    rows = [
        ("[0, 1)", lambda: node.calcRandomScalars(3, n, 0.0, 1.0),
         lambda: numpy.random.default_rng(3).uniform(0.0, 1.0, n)),
        ("[-5, 20)", lambda: node.calcRandomScalars(3, n, -5.0, 20.0),
         lambda: numpy.random.default_rng(3).uniform(-5.0, 20.0, n)),
    ]
    print("{} values, best of {}; ratio: NumPy time / calcRandomScalars time (above 1: faster)".format(
        n, arguments.repeat))
    for name, ours, peer in rows:
        mine = best(ours, arguments.repeat)
        print("{:10} {:9.3f} ms {:7.2f}".format(name, mine * 1000, best(peer, arguments.repeat) / mine))


if __name__ == "__main__":
    main()
