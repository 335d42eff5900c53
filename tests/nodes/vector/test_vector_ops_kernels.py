"""The vector operations' written-out loops: in every instruction set the processor runs, and through
the execute operations, they give the bits the vector module's function gives per vector, NaN
payloads, signed zeros and subnormals included, in all three operand forms."""

import random
import struct

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
from kalvor.nodes.vector.vector_ops import operationByName


def f32(pattern):
    return struct.unpack("<f", struct.pack("<I", pattern))[0]


# NaNs of both signs with distinct payloads (the last one signalling): a loop that swaps the
# operands of a multiplication passes the other one's payload on.
NAN_BITS = [0x7FC00001, 0xFFC00002, 0x7FA00003]
EDGE_BITS = [0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x00800000, 0x807FFFFF,
             0x3F800000, 0xBF800000, 0x3F000000, 0xBFC00000, 0x40200000, 0xC0600000, 0x4B000001,
             0x7F7FFFFF, 0xFF7FFFFF, 0x1E3CE508, 0x7F800000, 0xFF800000] + NAN_BITS
# Every pair of edge components meets in some component of the two lists.
A_BITS = [x for x in EDGE_BITS for _ in EDGE_BITS]
B_BITS = [y for _ in EDGE_BITS for y in EDGE_BITS]
A_BITS += A_BITS[: -len(A_BITS) % 3]
B_BITS += B_BITS[: -len(B_BITS) % 3]
LENGTHS = list(range(18)) + [31, 32, 33, 63, 64, 65, 127, 128, 129]

PAIRS = {"Add": "addVec3", "Subtract": "subVec3", "Multiply": "multVec3", "Divide": "divideVec3",
         "Snap": "snapVec3", "Project": "projectVec3", "Reflect": "reflectVec3"}
NUMBERS = {"Scale": "scaleVec3", "Normalize": "normalizeLengthVec3"}
DOUBLE_EDGES = [0.0, -0.0, 1.0, -2.5, 0.5, 3e38, 1e300, -1e-310, 1e-45, float("inf"), float("-inf"),
                struct.unpack("<d", struct.pack("<Q", 0x7FF8000000000005))[0],
                struct.unpack("<d", struct.pack("<Q", 0xFFF8000000000006))[0]]


def packed(bits):
    return struct.pack(f"<{len(bits)}I", *bits)


def doubles(values):
    return struct.pack(f"<{len(values)}d", *values)


def vector_list(data):
    lst = Vector3DList(length=len(data) // 12)
    memoryview(lst.getMemoryView()).cast("B")[:] = data
    return lst


def double_list(data):
    lst = DoubleList(length=len(data) // 8)
    memoryview(lst.getMemoryView()).cast("B")[:] = data
    return lst


def agreeing(runs):
    """The per-element result, once every loop has been found to give its bits."""
    reference, *loops = runs
    for level, loop in enumerate(loops):
        assert loop == reference, f"instruction set {level} differs"
    return reference


def result_bytes(lst):
    return bytes(memoryview(lst.getMemoryView()).cast("B"))


def cycled(bits, vectors, shift):
    return packed([bits[(3 * i + c + shift) % len(bits)] for i in range(vectors) for c in range(3)])


def test_every_instruction_set_of_the_processor_runs():
    assert len(_kvtest.vectorKernelRuns("addVec3", "both", b"", b"")) >= 2


@pytest.mark.parametrize("name", PAIRS)
def test_two_vector_loops_keep_the_bits(name):
    a, b = packed(A_BITS), packed(B_BITS)
    expected = agreeing(_kvtest.vectorKernelRuns(PAIRS[name], "both", a, b))
    assert result_bytes(operationByName[name].execute_vA_vB(vector_list(a), vector_list(b))) == expected


@pytest.mark.parametrize("name", PAIRS)
def test_list_and_vector_loops_keep_the_bits(name):
    values = packed(A_BITS)
    for first in range(0, len(EDGE_BITS), 2):
        one = packed([EDGE_BITS[(first + k) % len(EDGE_BITS)] for k in range(3)])
        agreeing(_kvtest.vectorKernelRuns(PAIRS[name], "left", values, one))
        agreeing(_kvtest.vectorKernelRuns(PAIRS[name], "right", one, values))


@pytest.mark.parametrize("name", NUMBERS)
def test_vector_and_number_loops_keep_the_bits(name):
    count = len(A_BITS) // 3
    a = packed(A_BITS)
    numbers = doubles([DOUBLE_EDGES[i % len(DOUBLE_EDGES)] for i in range(count)])
    expected = agreeing(_kvtest.vectorKernelRuns(NUMBERS[name], "both", a, numbers))
    assert result_bytes(operationByName[name].execute_vA_fB(vector_list(a), double_list(numbers))) == expected
    for number in DOUBLE_EDGES:
        agreeing(_kvtest.vectorKernelRuns(NUMBERS[name], "left", a, doubles([number])))
    for first in range(0, len(EDGE_BITS), 2):
        one = packed([EDGE_BITS[(first + k) % len(EDGE_BITS)] for k in range(3)])
        agreeing(_kvtest.vectorKernelRuns(NUMBERS[name], "right", one, numbers))


def test_absolute_keeps_the_bits():
    a = packed(A_BITS)
    expected = agreeing(_kvtest.vectorKernelRuns("absoluteVec3", "A", a, b""))
    assert result_bytes(operationByName["Absolute"].execute_vA(vector_list(a))) == expected


@pytest.mark.parametrize("length", LENGTHS)
@pytest.mark.parametrize("name", ["addVec3", "divideVec3", "snapVec3", "reflectVec3"])
def test_pair_lengths_around_the_vector_widths(name, length):
    a, b = cycled(EDGE_BITS, length, 0), cycled(EDGE_BITS, length, 7)
    agreeing(_kvtest.vectorKernelRuns(name, "both", a, b))
    agreeing(_kvtest.vectorKernelRuns(name, "left", a, packed(EDGE_BITS[4:7])))
    agreeing(_kvtest.vectorKernelRuns(name, "right", packed(NAN_BITS), b))


@pytest.mark.parametrize("length", LENGTHS)
@pytest.mark.parametrize("name", ["scaleVec3", "normalizeLengthVec3", "absoluteVec3"])
def test_single_and_number_lengths_around_the_vector_widths(name, length):
    a = cycled(EDGE_BITS, length, 2)
    if name == "absoluteVec3":
        agreeing(_kvtest.vectorKernelRuns(name, "A", a, b""))
        return
    numbers = doubles([DOUBLE_EDGES[i % len(DOUBLE_EDGES)] for i in range(length)])
    agreeing(_kvtest.vectorKernelRuns(name, "both", a, numbers))
    agreeing(_kvtest.vectorKernelRuns(name, "left", a, doubles([-2.5])))
    agreeing(_kvtest.vectorKernelRuns(name, "right", packed(EDGE_BITS[:3]), numbers))


@pytest.mark.parametrize("name", sorted(PAIRS.values()))
def test_random_bit_patterns_keep_the_bits(name):
    rng = random.Random(name)
    def bits(count):
        return packed([rng.choice(NAN_BITS) if rng.random() < 0.2 else rng.getrandbits(32) for _ in range(count)])
    for length in (5, 64, 200):
        agreeing(_kvtest.vectorKernelRuns(name, "both", bits(3 * length), bits(3 * length)))
        agreeing(_kvtest.vectorKernelRuns(name, "left", bits(3 * length), bits(3)))


def test_cross_keeps_the_call_per_vector():
    with pytest.raises(ValueError):
        _kvtest.vectorKernelRuns("crossVec3", "both", b"", b"")
