"""The scans of scalar lists in each vector instruction set the processor runs, baseline first:
every version gives the same bits, and the lists' methods give what the versions give."""

import math
import struct

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl

NAN, INF = math.nan, math.inf

# Lengths around the vector widths and the blocks of 64 the scans test at once.
LENGTHS = [1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000]

FORMATS = {"FloatList": "f", "DoubleList": "d", "CharList": "b", "UCharList": "B", "ShortList": "h",
           "UShortList": "H", "IntegerList": "i", "UIntegerList": "I", "LongList": "l",
           "ULongList": "L", "LongLongList": "q", "ULongLongList": "Q", "BooleanList": "b"}


def make(name, values):
    lst = getattr(cl, name)(len(values))
    view = numpy.frombuffer(lst.getMemoryView(), dtype=numpy.uint8)
    view[:] = numpy.frombuffer(struct.pack(f"{len(values)}{FORMATS[name]}", *values), numpy.uint8)
    return lst


def levels(operation, lst, other):
    results = _kvtest.scansAtEachLevel(operation, lst, other)
    assert len(set(results)) == 1, results
    return results[0]


def position(result):
    return struct.unpack("n", result)[0]


def element(name, result):
    return struct.unpack(FORMATS[name], result)[0]


def bits(name, value):
    return struct.pack(FORMATS[name], value)


# Float contents whose extremes and matches depend on the NaN, signed-zero and first-wins rules.
def float_cases():
    cases = []
    for n in LENGTHS:
        base = [float(i % 13) + 1.0 for i in range(n)]
        for spot in sorted({0, n // 2, n - 1, max(n - 17, 0)}):
            nan_at = list(base)
            nan_at[spot] = NAN
            cases.append(nan_at)
            zeros = list(base)
            zeros[spot] = -0.0
            zeros[(spot + n // 3) % n] = 0.0
            cases.append(zeros)
            signs = [-0.0 if i % 2 else 0.0 for i in range(n)]
            signs[spot] = -0.0 if spot % 2 == 0 else 0.0
            cases.append(signs)
            infinities = list(base)
            infinities[spot] = -INF
            infinities[n - 1 - spot] = INF
            cases.append(infinities)
    return cases


def int_cases(low, high):
    cases = []
    for n in LENGTHS:
        base = [low + (i * 7919) % max(min(high - low, 2**16), 1) for i in range(n)]
        for spot in sorted({0, n // 2, n - 1}):
            extremes = list(base)
            extremes[spot] = low
            extremes[n - 1 - spot] = high
            cases.append(extremes)
            ties = [high] * n
            ties[spot] = low
            cases.append(ties)
    return cases


SCALAR_CASES = ([("FloatList", values) for values in float_cases()]
                + [("DoubleList", values) for values in float_cases()[::3]]
                + [(name, values) for name, low, high in [
                    ("CharList", -128, 127), ("UCharList", 0, 255), ("ShortList", -2**15, 2**15 - 1),
                    ("UShortList", 0, 2**16 - 1), ("IntegerList", -2**31, 2**31 - 1),
                    ("UIntegerList", 0, 2**32 - 1), ("LongList", -2**63, 2**63 - 1),
                    ("ULongList", 0, 2**64 - 1), ("LongLongList", -2**63, 2**63 - 1),
                    ("ULongLongList", 0, 2**64 - 1)]
                   for values in int_cases(low, high)])


def case_id(case):
    name, values = case
    return f"{name}-{len(values)}"


def running_extreme(values, beats):
    """The extreme as a running one from element 0 finds it: replaced only by a strictly better one."""
    best = values[0]
    for value in values[1:]:
        if beats(value, best):
            best = value
    return best


def wrapped_sum(name, values):
    width = 8 * struct.calcsize(FORMATS[name])
    total = sum(values) % 2**width
    return total - 2**width if FORMATS[name].islower() and total >= 2**(width - 1) else total


@pytest.mark.parametrize("name, values", SCALAR_CASES, ids=[case_id(c) for c in SCALAR_CASES])
def test_extremes_and_sums_agree_in_every_instruction_set(name, values):
    lst = make(name, values)
    lowest = bits(name, running_extreme(values, lambda a, b: a < b))
    highest = bits(name, running_extreme(values, lambda a, b: a > b))
    assert levels("min", lst, lst) == lowest == bits(name, lst.getMinValue())
    assert levels("max", lst, lst) == highest == bits(name, lst.getMaxValue())
    if FORMATS[name] not in "fd":
        expected = wrapped_sum(name, values)
        assert element(name, levels("sum", lst, lst)) == expected == lst.getSumOfElements()


@pytest.mark.parametrize("name, values", SCALAR_CASES[::2], ids=[case_id(c) for c in SCALAR_CASES[::2]])
def test_searches_agree_in_every_instruction_set(name, values):
    lst = make(name, values)
    for wanted in {values[0], values[-1], values[len(values) // 2], 0}:
        if FORMATS[name] not in "fd" and not isinstance(wanted, int):
            continue
        value = make(name, [wanted])
        found = position(levels("index", lst, value))
        if found < 0:
            assert wanted not in lst
            with pytest.raises(ValueError):
                lst.index(wanted)
        else:
            assert lst.index(wanted) == found
        assert position(levels("count", lst, value)) == lst.count(wanted)


@pytest.mark.parametrize("name, values", SCALAR_CASES[::2], ids=[case_id(c) for c in SCALAR_CASES[::2]])
def test_equality_agrees_in_every_instruction_set(name, values):
    lst = make(name, values)
    for spot in {0, len(values) // 2, len(values) - 1}:
        changed = list(values)
        changed[spot] = values[(spot + 1) % len(values)] if len(values) > 1 else values[0]
        other = make(name, changed)
        first = position(levels("equal", lst, other))
        assert (first < 0) == (lst == other)
        assert first < 0 or first == next(i for i, (a, b) in enumerate(zip(values, changed))
                                          if not a == b)


# Booleans compare by truth: stored bytes 1, 5 and -1 are all True.
@pytest.mark.parametrize("n", LENGTHS)
def test_boolean_scans_compare_truth(n):
    stored = [(i * 37) % 7 - 3 for i in range(n)]
    lst = make("BooleanList", stored)
    truths = make("BooleanList", [1 if b else 0 for b in stored])
    assert position(levels("equal", lst, truths)) == -1 and lst == truths
    for wanted in (0, 1, 5):
        found = position(levels("index", lst, make("BooleanList", [wanted])))
        expected = next((i for i, b in enumerate(stored) if bool(b) == bool(wanted)), -1)
        assert found == expected
        assert position(levels("count", lst, make("BooleanList", [wanted]))) == lst.count(bool(wanted))


def test_an_empty_list_is_equal_and_finds_nothing():
    empty, value = cl.FloatList(), make("FloatList", [1.0])
    assert position(levels("index", empty, value)) == -1
    assert position(levels("count", empty, value)) == 0
    assert position(levels("equal", empty, empty)) == -1
