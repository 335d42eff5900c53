"""Range remap (clamped, and interpolated with Linear()), integer and float ranges, and the boolean
conversion of 10^6 elements, against NumPy doing the same on arrays."""

import numpy as np

from ratios import best, options

from kalvor.algorithms.interpolations.implementations import Linear
from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.nodes.boolean.scalar_to_boolean import ScalarToBooleanNode
from kalvor.nodes.number.range_remap import RangeRemapNode
from kalvor.nodes.number.scalar_range import ScalarRangeNode


def main():
    arguments = options(__doc__, repeat=7)
    n, repeat = arguments.size, arguments.repeat
    array = np.random.default_rng(1).uniform(-1.0, 2.0, n)
    array[::7] = 0.0
    values = DoubleList.fromValues(array.tolist())
    remap, ranges, booleans = RangeRemapNode(), ScalarRangeNode(), ScalarToBooleanNode()
    curve = Linear()
    inMin, inMax, outMin, outMax = 0.0, 1.0, 2.0, 5.0
    factor = (outMax - outMin) / (inMax - inMin)

    rows = [
        ("range remap, clamped", lambda: remap.execute_Multiple(values, inMin, inMax, outMin, outMax),
         lambda: (np.clip(array, inMin, inMax) - inMin) * factor + outMin),
        ("range remap, Linear()",
         lambda: remap.execute_Multiple_Interpolated(values, inMin, inMax, outMin, outMax, curve),
         lambda: (np.clip(array, inMin, inMax) - inMin) * (1.0 / (inMax - inMin)) * (outMax - outMin) + outMin),
        ("integer range", lambda: ranges.execute_IntegerRange(n, 3, 7),
         lambda: np.arange(n, dtype=np.int64) * 7 + 3),
        ("float range", lambda: ranges.execute_FloatRange(n, 0.5, 0.1),
         lambda: np.arange(n, dtype=np.float64) * 0.1 + 0.5),
        ("convertToBooleanList", lambda: booleans.convertToBooleanList(values), lambda: array.astype(bool)),
    ]
    print("{} elements, best of {}; ratio: NumPy time / node time (above 1: faster)".format(n, repeat))
    for name, ours, peer in rows:
        mine = best(ours, repeat)
        print("{:24} {:9.3f} ms {:7.2f}".format(name, mine * 1000, best(peer, repeat) / mine))


if __name__ == "__main__":
    main()
