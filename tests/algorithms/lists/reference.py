"""The shuffle and sample orders recomputed from the random stand-in's Python functions, which take
seeds modulo 2^32 as the native forms' 32-bit seeds wrap."""

import math

from kalvor.algorithms.random import randomScalar_Positive, uniformRandomInteger

MODULUS = 2147483647


def wrap(value):
    value &= 0xFFFFFFFF
    return value - 2**32 if value >= 2**31 else value


def reduced(seed, factor=345722341):
    return int((seed * factor) % MODULUS)


def shuffleOrder(n, seed, reducedSeed=None):
    """Position k of the shuffled list holds source position order[k]."""
    r = reduced(seed) if reducedSeed is None else reducedSeed
    order = list(range(n))
    for i in range(n - 1, -1, -1):
        j = uniformRandomInteger(wrap(r + i), 0, i)
        order[i], order[j] = order[j], order[i]
    return order


def shuffleDraws(n, seed):
    r = reduced(seed)
    return [("uniformRandomInteger", (wrap(r + i), 0, i)) for i in range(n - 1, -1, -1)]


def rejects(listLength, amount):
    return math.log(listLength) / 0.6931471805599453 > (math.log(amount) / 0.6931471805599453 - 2.0) * 2


def uniqueIndices(listLength, amount, seed):
    if amount == 0:
        return []
    picks = []
    if rejects(listLength, amount):
        k = 0
        for i in range(amount):
            while True:
                k += 1
                candidate = int(randomScalar_Positive(wrap(seed + k * 242243 + i * 341345)) * listLength)
                if candidate not in picks:
                    picks.append(candidate)
                    break
    else:
        toPick, left, i = float(amount), float(listLength), 0
        while toPick > 0:
            if toPick / left > randomScalar_Positive(wrap(seed + i * 6745629)):
                picks.append(i)
                toPick -= 1
            left -= 1
            i += 1
    order = shuffleOrder(amount, wrap(seed * 432 + listLength * 5243 + amount * 6345))
    return [picks[p] for p in order]
