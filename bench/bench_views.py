"""A native loop reading three list views per element, against the same loop over raw buffers."""

import os
import sys

_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(_root, "build", "python"), os.path.join(_root, "build", "bench")]

import _kvbench  # noqa: E402
from kalvor.data_structures.list_stubs.rawlist_stub import RawListStub  # noqa: E402
from kalvor.data_structures.lists.core_lists import FloatList  # noqa: E402


def best(function, *args, runs=5):
    return min(function(*args)[0] for _ in range(runs))


def main():
    n, repeats = 1_000_000, 10
    lists = [FloatList.fromValues([float(i % 7) for i in range(n)]) for _ in range(3)]
    views = [RawListStub(FloatList, lst, 0) for lst in lists]
    through_views = best(_kvbench.sumThroughViews, *views, n, repeats)
    through_buffers = best(_kvbench.sumThroughBuffers, *lists, repeats, False)
    bounds_tested = best(_kvbench.sumThroughBuffers, *lists, repeats, True)
    per = 1e9 / (n * repeats)
    print(f"{'loop over 3 inputs':28} {'ns/element':>11}")
    print(f"{'views (get per input)':28} {through_views * per:11.2f}")
    print(f"{'raw buffers, bounds tested':28} {bounds_tested * per:11.2f}")
    print(f"{'raw buffers':28} {through_buffers * per:11.2f}")
    print(f"{'ratio views / bounds tested':28} {through_views / bounds_tested:11.2f}")
    print(f"{'ratio views / raw buffers':28} {through_views / through_buffers:11.2f}")


if __name__ == "__main__":
    main()
