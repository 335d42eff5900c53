import mathutils
import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import (EdgeIndicesList, EulerList, Matrix4x4List,
                                                     QuaternionList, Vector3DList)


class Edge:
    """A mapping of length 2 answering under the keys 0 and 1."""

    def __init__(self, first, second):
        self.items = {0: first, 1: second}

    def __len__(self):
        return 2

    def __getitem__(self, key):
        return self.items[key]


class TestEdgeIndices:
    @pytest.mark.parametrize("value, stored", [
        ((3, 7), (3, 7)), ([3, 7], (3, 7)), ((7, 3), (7, 3)), ((3.9, 7), (3, 7)),
        (range(3, 5), (3, 4)), (Edge(8, 9), (8, 9)), ((4294967295, 0), (4294967295, 0)),
    ])
    def test_accepted_values_are_stored_as_given(self, value, stored):
        lst = EdgeIndicesList()
        lst.append(value)
        assert _kvtest.elementAt(lst, 0) == stored
        assert type(_kvtest.elementAt(lst, 0)) is tuple

    @pytest.mark.parametrize("value, message", [
        ((1, 2, 3), "length has to be 2"), ((1,), "length has to be 2"),
        (5, "object of type 'int' has no len()"), ("ab", "an integer is required"),
        ((-1, 2), "can't convert negative value to unsigned int"),
        ((2**32, 0), "value too large to convert to unsigned int"),
        ((0, 2**32), "value too large to convert to unsigned int"),
    ])
    def test_refused_values_leave_the_target(self, value, message):
        lst = EdgeIndicesList()
        lst.append((5, 6))
        with pytest.raises((TypeError, OverflowError)) as raised:
            _kvtest.convertInto(lst, 0, value)
        assert str(raised.value) == message
        assert _kvtest.elementAt(lst, 0) == (5, 6)

    def test_from_values_reports_the_first_bad_edge(self):
        with pytest.raises(TypeError, match="^length has to be 2$"):
            EdgeIndicesList.fromValues([(1, 2, 3)])

    def test_an_item_access_error_passes_unchanged(self):
        with pytest.raises(KeyError):
            _kvtest.roundTrip(EdgeIndicesList(), {0: 1, 2: 3})


@pytest.mark.parametrize("cls, value", [
    (Vector3DList, mathutils.Vector((1, 2, 3))),
    (EulerList, mathutils.Euler((0.5, 1, 2), "ZXY")),
    (QuaternionList, mathutils.Quaternion((1, 0.5, 0, 0))),
    (Matrix4x4List, mathutils.Matrix.Translation((1, 2, 3))),
])
def test_host_math_values_round_trip_through_the_conversion_module(cls, value):
    back = _kvtest.roundTrip(cls(), value)
    assert type(back) is type(value) and back == value
    if isinstance(value, mathutils.Euler):
        assert back.order == "ZXY"


@pytest.mark.parametrize("cls", [Vector3DList, EulerList, QuaternionList, Matrix4x4List])
def test_a_refused_host_value_fails_the_list_operation(cls):
    lst = cls()
    with pytest.raises(TypeError):
        lst.append("not math")
    with pytest.raises(TypeError):
        cls.fromValues(["not math"])
    assert len(lst) == 0


class TestFlatViews:
    @pytest.mark.parametrize("cls, items, fmt", [
        (Vector3DList, 3, "f"), (Matrix4x4List, 16, "f"), (QuaternionList, 4, "f"),
        (EdgeIndicesList, 2, "I"),
    ])
    def test_items_per_element_and_format(self, cls, items, fmt):
        view = cls(2).getMemoryView()
        assert len(view) == 2 * items
        with memoryview(view) as buffer:
            assert (buffer.format, buffer.itemsize, buffer.nbytes) == (fmt, 4, 8 * items)
        empty = memoryview(cls().getMemoryView())
        assert (len(empty), empty.format) == (0, fmt)

    def test_vector_items_follow_the_fields(self):
        lst = Vector3DList.fromValues([(1, 2, 3), (4, 5, 6)])
        view = lst.getMemoryView()
        assert list(view) == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]
        view[4] = 5.5
        assert _kvtest.elementAt(lst, 1) == mathutils.Vector((4, 5.5, 6))

    def test_matrix_item_three_is_the_first_row_translation(self):
        lst = Matrix4x4List.fromValues([mathutils.Matrix.Translation((7, 8, 9))])
        view = lst.getMemoryView()
        assert (view[3], view[7], view[11], view[15]) == (7.0, 8.0, 9.0, 1.0)

    def test_quaternion_items_start_with_w(self):
        lst = QuaternionList.fromValues([(0.5, 1, 2, 3)])
        assert list(lst.getMemoryView()) == [0.5, 1.0, 2.0, 3.0]

    def test_edge_items_are_unsigned_integers(self):
        lst = EdgeIndicesList.fromValues([(4294967295, 1)])
        view = lst.getMemoryView()
        assert list(view) == [4294967295, 1]
        view[1] = 7.9
        assert _kvtest.elementAt(lst, 0) == (4294967295, 7)
        with pytest.raises(OverflowError, match="can't convert negative value to unsigned int"):
            view[0] = -1

    def test_float_items_narrow_to_single_precision(self):
        view = Vector3DList(1).getMemoryView()
        view[0] = 0.1
        assert view[0] == numpy.float32(0.1)
        with pytest.raises(TypeError):
            view[1] = "x"

    def test_numpy_sees_the_flat_layout(self):
        lst = Vector3DList.fromValues([(1, 2, 3), (4, 5, 6)])
        array = numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float32).reshape(-1, 3)
        assert array.tolist() == [[1, 2, 3], [4, 5, 6]]

    @pytest.mark.parametrize("length", [0, 2])
    def test_euler_lists_have_no_view(self, length):
        with pytest.raises(NotImplementedError, match="^Cannot create memoryview for this type$"):
            EulerList(length).getMemoryView()
        with pytest.raises(NotImplementedError, match="^Cannot create memoryview for this type$"):
            _kvtest.nativeGetMemoryView(EulerList(length))
