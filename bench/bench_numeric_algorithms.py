"""Direction rotation, value noise and string hash against peers in the same run.

- directionsToMatrices and eulersToDirections over 10**5 elements against NumPy doing the same
  arithmetic on arrays (normalise, cross products; the rotation columns from the angles), and
  against a Python loop of the single forms over a tenth of the elements (scaled by 10). The
  Euler rows pay for the outside setRotationMatrix, which the NumPy peer replaces by one formula.
- valueNoise1D with 8 octaves against 1 octave: the cost grows linearly (a ratio near 8).
- strToInt of a 10**6-character text against zlib.crc32 of its UTF-8 bytes, which also encodes and
  makes one pass.

Each ratio is the peer's best time divided by ours (above 1: ours is faster), except the octave row,
which is the 8-octave time over the 1-octave time.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_numeric_algorithms.py [--size N] [--repeat R]
"""

import zlib

import numpy
from ratios import best, options

from kalvor.algorithms.hashing.string_hash import strToInt
from kalvor.algorithms.rotations.direction_rotation import (
    directionToMatrix, directionsToMatrices, eulerToDirection, eulersToDirections)
from kalvor.algorithms.value_noise import valueNoise1D
from kalvor.data_structures.lists.core_lists import EulerList, Vector3DList


def numpyFrames(directions, guides):
    z = directions / numpy.linalg.norm(directions, axis=1)[:, None]
    g = guides / numpy.linalg.norm(guides, axis=1)[:, None]
    y = numpy.cross(z, g)
    x = numpy.cross(y, z)
    result = numpy.zeros((len(z), 4, 4), numpy.float32)
    for j, column in enumerate((x, y, z)):
        result[:, :3, j] = column / numpy.linalg.norm(column, axis=1)[:, None]
    result[:, 3, 3] = 1
    return result


def numpyZColumns(angles):
    # Third column of Rz·Ry·Rx: (cos z sin y cos x + sin z sin x, sin z sin y cos x − cos z sin x,
    # cos y cos x).
    cx, cy, cz = (numpy.cos(angles[:, i]) for i in range(3))
    sx, sy, sz = (numpy.sin(angles[:, i]) for i in range(3))
    return numpy.stack([cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx], axis=1)


def main():
    arguments = options(__doc__.splitlines()[0], 10, size=10**5)
    n, repeat = arguments.size, arguments.repeat
    rng = numpy.random.default_rng(1)
    directions = rng.normal(size=(n, 3)).astype(numpy.float32)
    guides = rng.normal(size=(n, 3)).astype(numpy.float32)
    angles = rng.uniform(-3, 3, size=(n, 3)).astype(numpy.float32)
    directionList = Vector3DList.fromValues(directions.tolist())
    guideList = Vector3DList.fromValues(guides.tolist())
    eulers = EulerList.fromValues(angles.tolist())
    text = "naïve " * (10**6 // 6)

    rows = []
    mine = best(lambda: directionsToMatrices(directionList, guideList), repeat)
    rows.append(("directionsToMatrices", mine, best(lambda: numpyFrames(directions, guides), repeat)
                 / mine, "numpy"))
    mine = best(lambda: eulersToDirections(eulers, "Z"), repeat)
    rows.append(("eulersToDirections", mine, best(lambda: numpyZColumns(angles), repeat) / mine,
                 "numpy"))
    tenth = n // 10
    pairs = list(zip(directions[:tenth].tolist(), guides[:tenth].tolist()))
    loop = best(lambda: [directionToMatrix(d, g) for d, g in pairs], repeat) * 10
    rows.append(("directionsToMatrices", rows[0][1], loop / rows[0][1], "loop of directionToMatrix"))
    triples = angles[:tenth].tolist()
    loop = best(lambda: [eulerToDirection(e, "Z") for e in triples], repeat) * 10
    rows.append(("eulersToDirections", rows[1][1], loop / rows[1][1], "loop of eulerToDirection"))
    positions = [i * 0.37 for i in range(tenth)]
    one = best(lambda: [valueNoise1D(x, 0.5, 1) for x in positions], repeat)
    eight = best(lambda: [valueNoise1D(x, 0.5, 8) for x in positions], repeat)
    rows.append(("valueNoise1D 8 octaves", eight, eight / one, "1 octave (time ratio)"))
    mine = best(lambda: strToInt(text), repeat)
    rows.append(("strToInt", mine, best(lambda: zlib.crc32(text.encode()), repeat) / mine,
                 "zlib.crc32"))

    print("{} elements, best of {}".format(n, repeat))
    for name, seconds, ratio, peer in rows:
        print("{:<24} {:>9.3f} ms  {:>6.2f}  {}".format(name, seconds * 1000, ratio, peer))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
