import ctypes

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList
from mathutils import Euler, Matrix, Vector

from listtools import filled

def abc():
    return FloatList.fromValues([1.0, 2.0, 3.0])


def capacity(lst):
    return _kvtest.fields(lst)[2]


@pytest.mark.parametrize("index, expected", [(0, 1.0), (2, 3.0), (-1, 3.0), (-3, 1.0), (True, 2.0)])
def test_read_by_index(index, expected):
    assert abc()[index] == expected


@pytest.mark.parametrize("length, index", [(3, 3), (3, -4), (0, 0), (0, -1), (3, 2**62)])
def test_indices_outside_the_list(length, index):
    lst = FloatList.fromValues([1.0] * length)
    for access in (lambda: lst[index], lambda: lst.__setitem__(index, 5), lambda: lst.__delitem__(index)):
        with pytest.raises(IndexError, match="^list index out of range$"):
            access()
    assert list(lst) == [1.0] * length


@pytest.mark.parametrize("key", [1.0, "1", None, numpy.int64(1), [1]])
def test_keys_that_are_neither_int_nor_slice(key):
    lst = abc()
    for access in (lambda: lst[key], lambda: lst.__setitem__(key, 5), lambda: lst.__delitem__(key)):
        with pytest.raises(TypeError, match="^Expected int or slice object$"):
            access()


def test_an_int_key_beyond_the_index_range_overflows():
    with pytest.raises(OverflowError):
        abc()[2**63]


def test_write_by_index():
    lst = abc()
    lst[-1] = 7
    lst[0] = True
    assert list(lst) == [1.0, 2.0, 7.0] and capacity(lst) == 3


def test_the_value_is_converted_before_the_index_is_checked():
    lst = abc()
    with pytest.raises(TypeError):
        lst[10] = "x"
    with pytest.raises(IndexError):
        lst[10] = 1
    with pytest.raises(OverflowError, match="value too large to convert to char"):
        cl.CharList(1)[5] = 300
    assert list(lst) == [1.0, 2.0, 3.0]


@pytest.mark.parametrize("index, rest", [(0, [2.0, 3.0]), (1, [1.0, 3.0]), (-1, [1.0, 2.0])])
def test_delete_moves_the_tail_and_keeps_the_capacity(index, rest):
    lst = abc()
    del lst[index]
    assert list(lst) == rest and capacity(lst) == 3


def test_generic_sequence_access_reads_like_subscription():
    get_item = ctypes.pythonapi.PySequence_GetItem
    get_item.restype = ctypes.py_object
    get_item.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
    lst = abc()
    assert [get_item(lst, i) for i in (0, 1, 2, -1)] == [1.0, 2.0, 3.0, 3.0]
    with pytest.raises(IndexError, match="list index out of range"):
        get_item(lst, 3)


class TestStructuredElements:
    def test_a_read_vector_is_new_and_detached(self):
        lst = cl.Vector3DList.fromValues([(1, 2, 3)])
        first = lst[0]
        assert isinstance(first, Vector) and tuple(first) == (1.0, 2.0, 3.0)
        first.x = 9
        assert lst[0] is not first and tuple(lst[0]) == (1.0, 2.0, 3.0)

    def test_a_read_matrix_is_a_host_matrix(self):
        lst = cl.Matrix4x4List.fromValues([Matrix.Translation((1, 2, 3))])
        assert isinstance(lst[-1], Matrix) and lst[0] == Matrix.Translation((1, 2, 3))

    def test_write_and_delete_whole_elements(self):
        lst = cl.Vector3DList.fromValues([(1, 2, 3), (4, 5, 6), (7, 8, 9)])
        lst[1] = (0, 0, 1)
        del lst[0]
        assert list(lst.getMemoryView()) == [0.0, 0.0, 1.0, 7.0, 8.0, 9.0]


class TestNativeFaces:
    @pytest.mark.parametrize("index, corrected", [(0, 0), (2, 2), (-1, 2), (-3, 0)])
    def test_try_correct_index(self, index, corrected):
        assert _kvtest.tryCorrectIndex(abc(), index) == corrected

    @pytest.mark.parametrize("face, args", [
        ("tryCorrectIndex", (3,)), ("tryCorrectIndex", (-4,)), ("getValueAtIndex", (3,)),
        ("setValueAtIndex", (-4, 1.0)), ("removeValueAtIndex", (3,)), ("removeValueAtIndex", (-2**63,)),
    ])
    def test_indices_are_checked(self, face, args):
        lst = abc()
        with pytest.raises(IndexError, match="^list index out of range$"):
            getattr(_kvtest, face)(lst, *args)
        assert list(lst) == [1.0, 2.0, 3.0]

    def test_set_and_remove(self):
        lst = abc()
        assert _kvtest.setValueAtIndex(lst, -1, 9) is None
        assert _kvtest.removeValueAtIndex(lst, 0) is None
        assert list(lst) == [2.0, 9.0] and capacity(lst) == 3

    @pytest.mark.parametrize("cls, value, form", [
        ("FloatList", 0.1, 0.10000000149011612),
        ("DoubleList", 0.1, 0.1),
        ("UCharList", 255, 255),
        ("ULongList", 2**64 - 1, 2**64 - 1),
        ("LongLongList", -2**63, -2**63),
        ("BooleanList", 5, 5),
        ("Vector3DList", (1, 2, 3), {"x": 1.0, "y": 2.0, "z": 3.0}),
        ("EulerList", Euler((1, 2, 3)), {"x": 1.0, "y": 2.0, "z": 3.0, "order": 0}),
        ("QuaternionList", (1, 0, 0, 0), {"w": 1.0, "x": 0.0, "y": 0.0, "z": 0.0}),
        ("EdgeIndicesList", (4, 2**32 - 1), {"v1": 4, "v2": 2**32 - 1}),
    ])
    def test_intermediate_forms(self, cls, value, form):
        lst = getattr(cl, cls).fromValues([value])
        got = _kvtest.getValueAtIndex(lst, 0)
        assert type(got) is type(form) and got == form

    def test_intermediate_form_of_a_matrix_is_sixteen_fields_in_row_order(self):
        matrix = Matrix([[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]])
        got = _kvtest.getValueAtIndex(cl.Matrix4x4List.fromValues([matrix]), -1)
        assert list(got) == [f"a{i}{j}" for i in range(1, 5) for j in range(1, 5)]
        assert list(got.values()) == [float(v) for v in range(1, 17)]


class TestInsert:
    @pytest.mark.parametrize("index, expected", [
        (1, [1, 9, 2, 3]), (-1, [1, 2, 9, 3]), (-100, [9, 1, 2, 3]), (0, [9, 1, 2, 3]),
        (3, [1, 2, 3, 9]),
        (1000, [1, 2, 3, 9]),
    ])
    def test_positions_clamp_as_on_a_python_list(self, index, expected):
        lst = abc()
        assert lst.insert(index, 9) is None
        assert list(lst) == expected

    @pytest.mark.parametrize("index", [-1, 0])
    def test_into_an_empty_list(self, index):
        lst = FloatList()
        lst.insert(index, 9)
        assert list(lst) == [9.0]

    def test_growth_follows_the_growth_rule(self):
        lst = abc()
        lst.insert(index=0, value=0)
        assert lst.status() == "Length: 4, Capacity: 9, Size: 36 bytes"

    @pytest.mark.parametrize("index", [0, -1, -100])
    def test_an_unconvertible_value_changes_nothing(self, index):
        lst = abc()
        with pytest.raises(TypeError):
            lst.insert(index, "x")
        assert list(lst) == [1.0, 2.0, 3.0] and capacity(lst) == 3

    @pytest.mark.parametrize("args, kwargs, error, message", [
        ((1,), {}, TypeError, "insert() missing 1 required positional argument: 'value'"),
        ((1, 2, 3), {}, TypeError, "insert() takes 2 positional arguments but 3 were given"),
        ((), {"index": 0, "item": 1}, TypeError, "insert() got an unexpected keyword argument 'item'"),
        ((1.0, 2), {}, TypeError, None),
        (("0", 2), {}, TypeError, None),
        ((2**63, 2), {}, OverflowError, None),
    ])
    def test_argument_errors(self, args, kwargs, error, message):
        with pytest.raises(error) as raised:
            abc().insert(*args, **kwargs)
        if message is not None:
            assert str(raised.value) == message

    def test_native_insert_runs_an_override_with_an_int_index(self):
        calls = []

        class Tracked(FloatList):
            def insert(self, index, value):
                calls.append((index, value))
                return "overridden"

        lst = Tracked(2)
        assert _kvtest.nativeInsert(lst, -5, "v") == "overridden"
        assert calls == [(-5, "v")] and len(lst) == 2

    def test_at_the_end_it_appends_through_an_append_override(self):
        appended = []

        class Sub(FloatList):
            def append(self, value):
                appended.append(value)

        lst = Sub(1)
        lst[0] = 1.0
        assert lst.insert(5, "v") is None
        assert appended == ["v"] and list(lst) == [1.0]

    def test_native_insert_without_override(self):
        class Plain(FloatList):
            pass

        lst = filled(Plain, [1.0, 2.0])
        assert _kvtest.nativeInsert(lst, 0, 0) is None
        assert list(lst) == [0.0, 1.0, 2.0]

    def test_a_conversion_that_shortens_the_list_still_inserts_inside_it(self):
        lst = FloatList.fromValues([1.0, 2.0, 3.0, 4.0])

        class Shrinking:
            def __float__(self):
                lst.clear()
                return 9.0

        lst.insert(3, Shrinking())
        assert list(lst) == [9.0]


def bits(value):
    """A Python value down to its bits: floats by their IEEE pattern, host values field by field."""
    if isinstance(value, float):
        return ("float", numpy.float64(value).tobytes())
    if isinstance(value, (bool, int)):
        return (type(value).__name__, value)
    if isinstance(value, tuple):
        return tuple(bits(item) for item in value)
    return (type(value).__name__,) + tuple(bits(float(item)) for item in value)


# Raw buffer contents whose Python values are easy to get wrong: NaNs with payloads and signs
# (signalling ones too), both zeros, infinities, the smallest subnormals, out-of-range booleans.
RAW_ELEMENTS = [
    ("FloatList", "f4", numpy.array([0x7FC00001, 0xFF800001, 0x7F800001, 0x80000000, 0x00000001,
                                     0x7F800000, 0xFF7FFFFF, 0x3F800000], "u4").view("f4")),
    ("DoubleList", "f8", numpy.array([0x7FF8000000000123, 0xFFF0000000000001, 0x8000000000000000,
                                      0x0000000000000001, 0xFFF0000000000000], "u8").view("f8")),
    ("BooleanList", "i1", numpy.array([0, 1, 5, -1, -128], "i1")),
    ("LongLongList", "i8", numpy.array([-2**63, 2**63 - 1, -1, 0], "i8")),
    ("ULongLongList", "u8", numpy.array([2**64 - 1, 2**63, 0], "u8")),
    ("CharList", "i1", numpy.array([-128, 127, 0], "i1")),
    ("Vector3DList", "f4", numpy.array([0x7FC00001, 0x80000000, 0x00000001] * 2, "u4").view("f4")),
    ("QuaternionList", "f4", numpy.array([0xFFC00002, 0x80000000, 0x7F800000, 1], "u4").view("f4")),
    ("EdgeIndicesList", "u4", numpy.array([2**32 - 1, 0, 7, 2**31], "u4")),
]


@pytest.mark.parametrize("name, dtype, raw", RAW_ELEMENTS, ids=[case[0] for case in RAW_ELEMENTS])
def test_item_reads_give_the_iterators_values_bit_for_bit(name, dtype, raw):
    cls = getattr(cl, name)
    count = raw.nbytes // _kvtest.fields(cls(1))[0]
    lst = cls(count)
    numpy.frombuffer(lst.getMemoryView(), dtype=numpy.uint8)[:] = raw.view(numpy.uint8)
    read = [lst[i] for i in range(count)]
    assert [bits(v) for v in read] == [bits(v) for v in lst]
    assert [bits(v) for v in read] == [bits(lst[i - count]) for i in range(count)]
    if dtype.startswith("f") and name in ("FloatList", "DoubleList"):
        assert [bits(v) for v in read] == [bits(_kvtest.getValueAtIndex(lst, i)) for i in range(count)]
