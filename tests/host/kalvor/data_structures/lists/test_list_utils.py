"""Slice arithmetic of kalvor.data_structures.lists.utils, checked against the interpreter's lists."""

import ctypes

import pytest

import _kvtest
from kalvor.data_structures.lists import utils

MAX = 2**63 - 1
MIN = -2**63
SIZES = [1, 4, 12, 64]
LENGTHS = [0, 1, 5, 13]


class Index:
    """A bound that is an integer only through the index protocol."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


SLICES = [
    slice(None),
    slice(1, 3),
    slice(3, 1),
    slice(0, 0),
    slice(-2, None),
    slice(None, -2),
    slice(None, None, -1),
    slice(None, None, 2),
    slice(None, None, -2),
    slice(1, None, 3),
    slice(0, 2, 1),
    slice(4, 1, -1),
    slice(-1, -4, -2),
    slice(5, -100, -1),
    slice(-100, 100),
    slice(100, 200),
    slice(-100, -50),
    slice(100, None, -1),
    slice(2**100, -2**100, -1),
    slice(-2**100, 2**100, 3),
    slice(None, None, MAX),
    slice(None, None, -MAX),
    slice(None, None, MIN),
    slice(None, None, 2**100),
    slice(None, None, -2**100),
    slice(3, None, MAX),
    slice(-1, None, -MAX),
    slice(True, Index(4)),
    slice(Index(-3), None, Index(-1)),
]


def elements(count, size):
    """`count` distinct elements of `size` bytes each."""
    return [bytes((7 * i + 3 * j + 1) % 256 for j in range(size)) for i in range(count)]


def test_publishes_the_three_functions_with_their_declarations():
    exports = utils.__kv_exports__
    texts = {name: [capsule_name(c) for c in forms] for name, forms in exports.items()}
    assert texts == {
        "predictSliceLength": ["long (long, long, long)"],
        "getValuesInSlice": ["PyObject *(void *, long, int, void **, long *, PyObject *)"],
        "removeValuesInSlice": ["PyObject *(char *, long, long, long, long, long)"],
    }


def capsule_name(capsule):
    get_name = ctypes.pythonapi.PyCapsule_GetName
    get_name.restype = ctypes.c_char_p
    get_name.argtypes = [ctypes.py_object]
    return get_name(capsule).decode()


def positions(start, stop, step):
    """How many positions range(start, stop, step) yields, at most MAX."""
    r = range(start, stop, step)
    return min((r[-1] - r[0]) // step + 1 if r else 0, MAX)


def normalised(key, length):
    """slice.indices with the step clamped to the signed range, as the interpreter's own sequences
    clamp it; the selected positions are the same."""
    start, stop, step = key.indices(length)
    return start, stop, max(-MAX, min(step, MAX))


class TestPredictSliceLength:
    @pytest.mark.parametrize("start, stop, step", [
        (0, 0, 1), (0, 5, 1), (5, 0, 1), (0, 5, 2), (0, 6, 2), (1, 2, 3),
        (4, -1, -1), (4, -1, -2), (0, 5, -1), (-1, -1, -1), (3, 3, -1),
        (0, 5, MAX), (4, -1, -MAX), (0, MAX, 1), (MAX - 1, MAX, 1), (MAX, -1, -1),
        (MIN, 0, 1), (0, MIN, -1), (MIN + 1, MAX, MAX), (MAX, MIN, -MAX), (MAX, MIN, MIN),
        (-5, 5, 3), (5, -5, -3), (MAX, MIN + 1, -1),
        # beyond the signed range: saturated
        (MIN, MAX, 1), (MAX, MIN, -1), (MIN, MAX, 2),
    ])
    def test_counts_the_positions_of_range(self, start, stop, step):
        assert _kvtest.predictSliceLength(start, stop, step) == positions(start, stop, step)

    @pytest.mark.parametrize("start, stop", [(0, 5), (5, 0), (MIN, MAX)])
    def test_a_zero_step_counts_nothing(self, start, stop):
        assert _kvtest.predictSliceLength(start, stop, 0) == 0

    @pytest.mark.parametrize("length", LENGTHS)
    @pytest.mark.parametrize("key", SLICES, ids=repr)
    def test_agrees_with_normalised_slices(self, key, length):
        assert _kvtest.predictSliceLength(*normalised(key, length)) == len(range(length)[key])


class TestGetValuesInSlice:
    @pytest.mark.parametrize("size", SIZES)
    @pytest.mark.parametrize("length", LENGTHS)
    @pytest.mark.parametrize("key", SLICES, ids=repr)
    def test_copies_what_a_list_slice_selects(self, key, length, size):
        items = elements(length, size)
        result, count, data = _kvtest.getValuesInSlice(b"".join(items), size, key)
        assert result is None
        assert count == len(items[key])
        assert data == b"".join(items[key])

    @pytest.mark.parametrize("size", [1, 4, 12, 64, 3, 24])
    def test_every_small_slice_of_small_lists(self, size):
        bounds = [None] + list(range(-9, 10))
        for length in range(8):
            items = elements(length, size)
            buffer = bytearray(b"".join(items))
            for step in [None, 1, 2, 3, -1, -2, -3]:
                for start in bounds:
                    for stop in bounds:
                        key = slice(start, stop, step)
                        _, count, data = _kvtest.getValuesInSlice(buffer, size, key)
                        assert (count, data) == (len(items[key]), b"".join(items[key])), key

    def test_reads_only_the_first_length_elements(self):
        items = elements(6, 4)
        _, count, data = _kvtest.getValuesInSlice(b"".join(items), 4, slice(None, None, -1), 3)
        assert (count, data) == (3, b"".join(items[:3][::-1]))

    @pytest.mark.parametrize("key", [slice(None), slice(3, 1), slice(None, None, -MAX)], ids=repr)
    def test_an_empty_list_gives_an_empty_buffer(self, key):
        assert _kvtest.getValuesInSlice(b"", 12, key) == (None, 0, b"")
        assert _kvtest.getValuesInSlice(None, 12, key, 0) == (None, 0, b"")

    @pytest.mark.parametrize("key", [
        slice(None, None, 0),
        slice("a", 2),
        slice(0, 2.0),
        slice(None, None, 1.5),
        slice(0, None, "x"),
    ], ids=repr)
    def test_fails_on_a_bad_slice_as_a_list_does(self, key):
        with pytest.raises(Exception) as expected:
            [0, 1, 2][key]
        with pytest.raises(type(expected.value)) as error:
            _kvtest.getValuesInSlice(bytes(12), 4, key)
        assert str(error.value) == str(expected.value)

    @pytest.mark.parametrize("key", [1, None, (0, 1), range(2)], ids=repr)
    def test_a_key_that_is_not_a_slice_is_a_type_error(self, key):
        with pytest.raises(TypeError, match="expected a slice"):
            _kvtest.getValuesInSlice(bytes(12), 4, key)

    @pytest.mark.parametrize("size, length", [
        (0, None), (-4, None), (4, -1), (64, 2**58), (64, 2**57), (2**31 - 1, 2**33),
    ])
    def test_an_impossible_buffer_is_a_value_error(self, size, length):
        with pytest.raises(ValueError, match="invalid element buffer"):
            _kvtest.getValuesInSlice(b"", size, slice(None), length)

    def test_a_null_buffer_with_elements_is_a_value_error(self):
        with pytest.raises(ValueError, match="invalid element buffer"):
            _kvtest.getValuesInSlice(None, 4, slice(None), 3)

    def test_an_allocation_that_fails_is_a_memory_error(self):
        # 2**60 bytes exceed any address space; nothing is read before the allocation fails.
        with pytest.raises(MemoryError):
            _kvtest.getValuesInSlice(b"", 1024, slice(None), 2**50)


def remove(items, size, key, guard=b"\xa5" * 16):
    """Runs the utility on a buffer of `items` followed by bytes it must not touch."""
    buffer = bytearray(b"".join(items) + guard)
    removed = _kvtest.removeValuesInSlice(buffer, size, *normalised(key, len(items)), len(items) * size)
    assert buffer[len(items) * size:] == guard
    return removed, bytes(buffer[:(len(items) - removed) * size])


class TestRemoveValuesInSlice:
    @pytest.mark.parametrize("size", SIZES)
    @pytest.mark.parametrize("length", LENGTHS)
    @pytest.mark.parametrize("key", SLICES, ids=repr)
    def test_removes_what_del_on_a_list_removes(self, key, length, size):
        items = elements(length, size)
        expected = list(items)
        del expected[key]
        assert remove(items, size, key) == (length - len(expected), b"".join(expected))

    @pytest.mark.parametrize("size", [1, 4, 12, 64, 3])
    def test_every_small_slice_of_small_lists(self, size):
        bounds = [None] + list(range(-9, 10))
        for length in range(8):
            items = elements(length, size)
            for step in [None, 1, 2, 3, -1, -2, -3]:
                for start in bounds:
                    for stop in bounds:
                        key = slice(start, stop, step)
                        expected = list(items)
                        del expected[key]
                        assert remove(items, size, key) == (
                            length - len(expected), b"".join(expected)), key

    @pytest.mark.parametrize("start, stop, step", [
        (-1, 3, 1),
        (0, 6, 1),
        (5, 6, 1),
        (4, -2, -1),
        (5, 0, -1),
        (-1, -3, -1),
        (MIN, MAX, 1),
        (MAX, MIN, -1),
        (0, MAX, 1),
        (MAX - 1, MAX, 1),
        (MIN, MIN + 1, 1),
        (0, MAX, 3),
        (4, MIN, -MAX),
        (4, MIN, MIN),
        (1, 5, 0),
    ])
    def test_a_slice_outside_the_buffer_is_a_value_error_and_changes_nothing(self, start, stop, step):
        items = elements(5, 12)
        buffer = bytearray(b"".join(items))
        with pytest.raises(ValueError):
            _kvtest.removeValuesInSlice(buffer, 12, start, stop, step)
        assert buffer == b"".join(items)

    @pytest.mark.parametrize("start, stop, step, left", [
        (0, 5, 7, [1, 2, 3, 4]),
        (0, MAX, MAX, [1, 2, 3, 4]),
        (4, -1, -MAX, [0, 1, 2, 3]),
        (4, 4 - MAX, -MAX, [0, 1, 2, 3]),
        (2, -1, -2, [1, 3, 4]),
    ])
    def test_huge_steps_select_single_elements(self, start, stop, step, left):
        items = elements(5, 12)
        buffer = bytearray(b"".join(items))
        assert _kvtest.removeValuesInSlice(buffer, 12, start, stop, step) == 5 - len(left)
        assert buffer[:len(left) * 12] == b"".join(items[i] for i in left)

    @pytest.mark.parametrize("start, stop, step", [(100, 50, 1), (MIN, MIN, 1), (-5, -3, -1), (7, 9, -1)])
    def test_an_empty_slice_anywhere_removes_nothing(self, start, stop, step):
        buffer = bytearray(b"".join(elements(5, 4)))
        before = bytes(buffer)
        assert _kvtest.removeValuesInSlice(buffer, 4, start, stop, step) == 0
        assert buffer == before

    def test_stays_inside_the_given_byte_length(self):
        items = elements(4, 4)
        guard = b"\x5a" * 8
        buffer = bytearray(b"".join(items) + guard)
        with pytest.raises(ValueError):
            _kvtest.removeValuesInSlice(buffer, 4, 0, 5, 1, 16)
        assert _kvtest.removeValuesInSlice(buffer, 4, 0, 4, 2, 16) == 2
        assert buffer[:8] == items[1] + items[3]
        assert buffer[16:] == guard

    @pytest.mark.parametrize("size, length", [(0, 12), (-4, 12), (5, 12), (4, -4), (12, 1)])
    def test_an_impossible_buffer_is_a_value_error(self, size, length):
        buffer = bytearray(12)
        with pytest.raises(ValueError, match="invalid element buffer"):
            _kvtest.removeValuesInSlice(buffer, size, 0, 1, 1, length)
        assert buffer == bytearray(12)

    def test_a_zero_step_is_a_value_error(self):
        with pytest.raises(ValueError, match="slice step cannot be zero"):
            _kvtest.removeValuesInSlice(bytearray(12), 4, 0, 3, 0)

    def test_the_count_is_an_int(self):
        assert type(_kvtest.removeValuesInSlice(bytearray(16), 4, 0, 4, 1)) is int
