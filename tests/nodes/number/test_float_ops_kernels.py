"""The float operations' written-out loops: in every instruction set the processor runs, and through
the list routines, they give the bits the number function gives per element, NaN payloads, signed
zeros and subnormals included."""

import struct

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.nodes.number.float_ops import operationByName


def from_bits(pattern):
    return struct.unpack("<d", struct.pack("<Q", pattern))[0]


# NaNs of both signs with distinct payloads: a loop that swaps the operands of an addition passes
# the other one's payload on.
NANS = [from_bits(0x7FF8000000000001), from_bits(0xFFF8000000000002), from_bits(0x7FF4000000000003)]
EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.5, -2.5, 3.0, -7.25, 1e308, -1e308, 5e-324, -5e-324,
         2.2250738585072014e-308, -1e-310, 4503599627370497.0, float("inf"), float("-inf")] + NANS
PAIRS = [(x, y) for x in EDGES for y in EDGES]
# The loops work in blocks of 256: a full block and the tail after it too.
LENGTHS = list(range(18)) + [31, 32, 33, 63, 64, 65, 255, 256, 257, 513]

KERNELS = _kvtest.floatKernelNames()
SINGLE = [name for name, kind in KERNELS if kind == "A"]
PAIR = [name for name, kind in KERNELS if kind == "A_B"]


def pack(values):
    return struct.pack(f"<{len(values)}d", *values)


def list_bytes(lst):
    return bytes(lst.getMemoryView())


def agreeing(runs):
    """The per-element result, once every loop has been found to give its bits."""
    reference, *loops = runs
    for level, loop in enumerate(loops):
        assert loop == reference, f"instruction set {level} differs"
    return reference


def test_every_instruction_set_of_the_processor_runs():
    assert len(_kvtest.floatKernelRuns("Add", "both", b"", b"")) >= 2


@pytest.mark.parametrize("name", SINGLE)
def test_single_input_loops_keep_the_bits(name):
    values = EDGES * 3
    expected = agreeing(_kvtest.floatKernelRuns(name, "A", pack(values), b""))
    assert list_bytes(operationByName[name].execute_A(DoubleList.fromValues(values))) == expected


@pytest.mark.parametrize("name", PAIR)
def test_two_input_loops_keep_the_bits(name):
    x, y = pack([p[0] for p in PAIRS]), pack([p[1] for p in PAIRS])
    expected = agreeing(_kvtest.floatKernelRuns(name, "both", x, y))
    a = DoubleList.fromValues([p[0] for p in PAIRS])
    b = DoubleList.fromValues([p[1] for p in PAIRS])
    assert list_bytes(operationByName[name].execute_A_B(a, b)) == expected


@pytest.mark.parametrize("name", PAIR)
def test_list_and_number_loops_keep_the_bits(name):
    values = DoubleList.fromValues(EDGES)
    for number in EDGES:
        left = agreeing(_kvtest.floatKernelRuns(name, "left", pack(EDGES), pack([number])))
        right = agreeing(_kvtest.floatKernelRuns(name, "right", pack([number]), pack(EDGES)))
        operation = operationByName[name]
        assert list_bytes(operation.execute_A_B(values, number)) == left
        assert list_bytes(operation.execute_A_B(number, values)) == right


@pytest.mark.parametrize("length", LENGTHS)
@pytest.mark.parametrize("name, kind", [("Absolute", "A"), ("Floor", "A"), ("Maximum", "A_B"),
                                        ("Copy Sign", "A_B"), ("Snap", "A_B")])
def test_lengths_around_the_vector_widths(name, kind, length):
    x = [EDGES[(3 * i) % len(EDGES)] for i in range(length)]
    y = [EDGES[(5 * i + 1) % len(EDGES)] for i in range(length)]
    if kind == "A":
        agreeing(_kvtest.floatKernelRuns(name, "A", pack(x), b""))
    else:
        agreeing(_kvtest.floatKernelRuns(name, "both", pack(x), pack(y)))
        agreeing(_kvtest.floatKernelRuns(name, "left", pack(x), pack([-0.0])))
        agreeing(_kvtest.floatKernelRuns(name, "right", pack([NANS[1]]), pack(y)))


def test_library_operations_have_no_loop():
    for name in ("Sin", "Cos", "Tangent", "Arctangent", "Power", "Logarithm", "Modulo", "Hypotenuse"):
        with pytest.raises(ValueError):
            _kvtest.floatKernelRuns(name, "A", b"", b"")


@pytest.mark.parametrize("name", ["Floor", "Ceiling"])
def test_rounding_passes_a_signalling_nan_unchanged(name):
    signalling = struct.pack("<Q", 0x7FF4000000000003)
    values = DoubleList.fromValues([struct.unpack("<d", signalling)[0], 1.5] * 9)
    assert list_bytes(operationByName[name].execute_A(values))[:8] == signalling
