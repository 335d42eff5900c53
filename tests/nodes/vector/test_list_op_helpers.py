"""kalvor.nodes.vector.list_op_helpers: vector lists to and from number lists."""

import ctypes
import math

import pytest

from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Vector3DList
from kalvor.nodes.vector.list_op_helpers import (combineDoubleListsToVectorList,
                                                 getAxisListOfVectorList, vectorsFromValues)

NAN = float("nan")
INF = float("inf")
F32_MAX = 3.4028234663852886e38
F32_TINY = 1.401298464324817e-45  # the smallest subnormal
DOUBLE_LIST = "kalvor.data_structures.lists.core_lists.DoubleList"
VECTOR_LIST = "kalvor.data_structures.lists.core_lists.Vector3DList"

# Doubles and what they become in single precision: round to nearest, ties to even, beyond the
# range an infinity, below half the smallest subnormal a zero of the same sign.
NARROWING = [
    (0.1, 0.10000000149011612),
    (-0.0, -0.0),
    (1 + 2 ** -24, 1.0),                 # a tie rounds to the even neighbour
    (1 + 3 * 2 ** -24, 1 + 2 ** -22),    # and up to it as well
    (F32_MAX, F32_MAX),
    (F32_MAX * (1 + 2 ** -25), F32_MAX),
    (1e300, INF),
    (-1e300, -INF),
    (F32_TINY, F32_TINY),
    (F32_TINY / 4, 0.0),
    (-F32_TINY / 4, -0.0),
    (INF, INF),
    (-INF, -INF),
    (NAN, NAN),
]


def f32(x):
    return ctypes.c_float(x).value


def same(a, b):
    """Equal as IEEE values, NaN to NaN and the sign of zero included."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b and math.copysign(1, a) == math.copysign(1, b)


def all_same(got, expected):
    got, expected = list(got), list(expected)
    return len(got) == len(expected) and all(same(a, b) for a, b in zip(got, expected))


def doubles(*values):
    return DoubleList.fromValues(values)


def components(vectors):
    """The vectors' floats, x y z after each other."""
    return list(vectors.getMemoryView())


def type_name(value):
    """The type's tp_name: bare for classes made in Python and for builtins, dotted for ours."""
    kind = type(value)
    heap = kind.__flags__ & (1 << 9)
    return kind.__name__ if heap or kind.__module__ == "builtins" else f"{kind.__module__}.{kind.__name__}"


class SubDoubleList(DoubleList):
    def __len__(self):  # the native length decides, never what len() answers
        return 10 ** 6


class SubVector3DList(Vector3DList):
    def __len__(self):
        return 10 ** 6


class Text(str):
    pass


class TestCombine:
    def test_element_i_is_x_y_z_of_i(self):
        result = combineDoubleListsToVectorList(doubles(1, 2), doubles(3, 4), doubles(5, 6))
        assert type(result) is Vector3DList
        assert [tuple(v) for v in result] == [(1, 3, 5), (2, 4, 6)]

    @pytest.mark.parametrize("value, narrowed", NARROWING)
    @pytest.mark.parametrize("position", [0, 1, 2])
    def test_each_component_is_narrowed_to_float(self, value, narrowed, position):
        lists = [doubles(7.0, -1.5), doubles(8.0, 2.5), doubles(9.0, 4.0)]
        lists[position] = doubles(7.0 + position, value)
        expected = [7.0, 8.0, 9.0, -1.5, 2.5, 4.0]
        expected[position] = 7.0 + position
        expected[3 + position] = narrowed
        assert all_same(components(combineDoubleListsToVectorList(*lists)), expected)

    def test_empty_lists_give_an_empty_vector_list(self):
        result = combineDoubleListsToVectorList(DoubleList(), DoubleList(), DoubleList())
        assert type(result) is Vector3DList and len(result) == 0

    @pytest.mark.parametrize("lengths", [(2, 2, 3), (2, 3, 2), (3, 2, 2), (0, 0, 1), (1, 0, 0)])
    def test_unequal_lengths_fail_an_assertion_without_a_message(self, lengths):
        lists = [DoubleList.fromValues(range(n)) for n in lengths]
        with pytest.raises(AssertionError) as caught:
            combineDoubleListsToVectorList(*lists)
        assert caught.value.args == ()

    @pytest.mark.parametrize("bad", [None, FloatList.fromValues([1, 2]), [1.0, 2.0],
                                     Vector3DList.fromValues([(1, 2, 3)] * 2), 3.0])
    @pytest.mark.parametrize("position, name", [(0, "x"), (1, "y"), (2, "z")])
    def test_an_argument_of_another_type_is_named(self, bad, position, name):
        lists = [doubles(1, 2), doubles(3, 4), doubles(5, 6)]
        lists[position] = bad
        with pytest.raises(TypeError, match=rf"^Argument '{name}' has incorrect type "
                                            rf"\(expected {DOUBLE_LIST}, got {type_name(bad)}\)$"):
            combineDoubleListsToVectorList(*lists)

    @pytest.mark.parametrize("args, first", [((None, None, None), "x"), ((DoubleList(), 1, None), "y"),
                                             ((doubles(1), DoubleList(), "z"), "z")])
    def test_types_are_tested_x_y_z_before_the_lengths(self, args, first):
        with pytest.raises(TypeError, match=rf"^Argument '{first}'"):
            combineDoubleListsToVectorList(*args)

    def test_subclasses_are_read_through_their_native_length(self):
        x = SubDoubleList()
        x.extend([1.0, 2.0])
        result = combineDoubleListsToVectorList(x, doubles(3, 4), doubles(5, 6))
        assert type(result) is Vector3DList and components(result) == [1, 3, 5, 2, 4, 6]

    def test_the_same_list_may_be_given_three_times(self):
        values = doubles(1, 2)
        assert components(combineDoubleListsToVectorList(values, values, values)) == [1, 1, 1, 2, 2, 2]

    def test_the_result_shares_nothing_with_the_inputs(self):
        x, y, z = doubles(1), doubles(2), doubles(3)
        result = combineDoubleListsToVectorList(x, y, z)
        x[0] = 9.0
        x.extend([5.0] * 1000)  # moves x's buffer
        assert components(result) == [1, 2, 3]

    @pytest.mark.parametrize("call, message", [
        (lambda a: combineDoubleListsToVectorList(z=a, y=a, x=a), None),
        (lambda a: combineDoubleListsToVectorList(a, a, z=a), None),
        (lambda a: combineDoubleListsToVectorList(a, a), r"missing 1 required positional argument: 'z'"),
        (lambda a: combineDoubleListsToVectorList(), r"missing 3 required positional arguments"),
        (lambda a: combineDoubleListsToVectorList(a, a, a, a), r"takes 3 positional arguments but 4"),
        (lambda a: combineDoubleListsToVectorList(a, a, a, w=a), r"unexpected keyword argument 'w'"),
        (lambda a: combineDoubleListsToVectorList(a, a, a, x=a), r"multiple values for argument 'x'"),
    ])
    def test_argument_binding(self, call, message):
        values = doubles(1)
        if message is None:
            assert components(call(values)) == [1, 1, 1]
        else:
            with pytest.raises(TypeError, match=message):
                call(values)


class TestAxis:
    VECTORS = [(1, 2, 3), (4, 5, 6)]

    @pytest.mark.parametrize("axis, expected", [("x", [1.0, 4.0]), ("y", [2.0, 5.0]), ("z", [3.0, 6.0])])
    def test_the_named_component_of_every_vector(self, axis, expected):
        result = getAxisListOfVectorList(Vector3DList.fromValues(self.VECTORS), axis)
        assert type(result) is DoubleList and list(result) == expected

    @pytest.mark.parametrize("axis", ["x", "y", "z"])
    def test_floats_widen_exactly(self, axis):
        values = [f32(0.1), -0.0, F32_TINY, F32_MAX, INF, -INF, NAN]
        vectors = Vector3DList.fromValues([{"x": (v, 7, 7), "y": (7, v, 7), "z": (7, 7, v)}[axis]
                                           for v in values])
        assert all_same(getAxisListOfVectorList(vectors, axis), values)

    @pytest.mark.parametrize("length", range(10))
    def test_every_vector_of_any_length_is_read(self, length):
        vectors = Vector3DList.fromValues([(i, -i, 2 * i) for i in range(length)])
        assert [list(getAxisListOfVectorList(vectors, axis)) for axis in "xyz"] == [
            [i * factor for i in range(length)] for factor in (1, -1, 2)]

    def test_an_empty_list_gives_an_empty_double_list(self):
        result = getAxisListOfVectorList(Vector3DList(), "z")
        assert type(result) is DoubleList and len(result) == 0

    @pytest.mark.parametrize("axis", ["", "xy", "yz", "xyz", "X", "w", "x\0", " x", "\uff58", "\U0001d431"])
    def test_any_other_text_fails_an_assertion_without_a_message(self, axis):
        with pytest.raises(AssertionError) as caught:
            getAxisListOfVectorList(Vector3DList.fromValues(self.VECTORS), axis)
        assert caught.value.args == ()

    @pytest.mark.parametrize("axis", [None, b"x", Text("x"), 0, ["x"]])
    def test_an_axis_that_is_not_exactly_str_is_a_type_error(self, axis):
        with pytest.raises(TypeError, match=rf"^Argument 'axis' has incorrect type "
                                            rf"\(expected str, got {type_name(axis)}\)$"):
            getAxisListOfVectorList(Vector3DList(), axis)

    @pytest.mark.parametrize("bad", [None, DoubleList(), [(1, 2, 3)], "x"])
    def test_my_list_is_tested_first(self, bad):
        with pytest.raises(TypeError, match=rf"^Argument 'myList' has incorrect type "
                                            rf"\(expected {VECTOR_LIST}, got {type_name(bad)}\)$"):
            getAxisListOfVectorList(bad, None)

    def test_subclasses_are_read_through_their_native_length(self):
        vectors = SubVector3DList()
        vectors.extend(self.VECTORS)
        assert list(getAxisListOfVectorList(vectors, "y")) == [2.0, 5.0]

    @pytest.mark.parametrize("call, message", [
        (lambda v: getAxisListOfVectorList(axis="y", myList=v), None),
        (lambda v: getAxisListOfVectorList(v, axis="y"), None),
        (lambda v: getAxisListOfVectorList(v), r"missing 1 required positional argument: 'axis'"),
        (lambda v: getAxisListOfVectorList(v, "y", "z"), r"takes 2 positional arguments but 3"),
        (lambda v: getAxisListOfVectorList(v, "y", list=v), r"unexpected keyword argument 'list'"),
        (lambda v: getAxisListOfVectorList(v, "y", myList=v), r"multiple values for argument 'myList'"),
    ])
    def test_argument_binding(self, call, message):
        vectors = Vector3DList.fromValues(self.VECTORS)
        if message is None:
            assert list(call(vectors)) == [2.0, 5.0]
        else:
            with pytest.raises(TypeError, match=message):
                call(vectors)


class TestVectorsFromValues:
    @pytest.mark.parametrize("value, narrowed", NARROWING)
    def test_every_vector_holds_the_value_narrowed_once(self, value, narrowed):
        result = vectorsFromValues(doubles(2.5, value))
        assert type(result) is Vector3DList
        assert all_same(components(result), [2.5] * 3 + [narrowed] * 3)

    def test_an_empty_list_gives_an_empty_vector_list(self):
        result = vectorsFromValues(DoubleList())
        assert type(result) is Vector3DList and len(result) == 0

    @pytest.mark.parametrize("bad", [None, FloatList.fromValues([1]), [1.0], Vector3DList()])
    def test_anything_but_a_double_list_is_a_type_error(self, bad):
        with pytest.raises(TypeError, match=rf"^Argument 'values' has incorrect type "
                                            rf"\(expected {DOUBLE_LIST}, got {type_name(bad)}\)$"):
            vectorsFromValues(bad)

    def test_subclasses_are_read_through_their_native_length(self):
        values = SubDoubleList()
        values.append(3.0)
        assert components(vectorsFromValues(values)) == [3.0, 3.0, 3.0]

    @pytest.mark.parametrize("call", [lambda v: vectorsFromValues(values=v), lambda v: vectorsFromValues(),
                                      lambda v: vectorsFromValues(v, v)])
    def test_one_positional_argument_only(self, call):
        with pytest.raises(TypeError):
            call(doubles(1))


def test_combining_then_taking_x_gives_the_values_in_single_precision():
    xs = [0.1, 1 / 3, -2.5e-40, 1e39, NAN]
    vectors = combineDoubleListsToVectorList(DoubleList.fromValues(xs), doubles(*[0] * 5), doubles(*[0] * 5))
    assert all_same(getAxisListOfVectorList(vectors, "x"), [f32(x) for x in xs])


def test_the_checks_hold_under_optimisation(isolated, monkeypatch):
    monkeypatch.setenv("PYTHONOPTIMIZE", "2")
    completed = isolated("""
        import sys
        from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
        from kalvor.nodes.vector.list_op_helpers import combineDoubleListsToVectorList, getAxisListOfVectorList
        calls = [lambda: combineDoubleListsToVectorList(DoubleList(1), DoubleList(1), DoubleList(2)),
                 lambda: getAxisListOfVectorList(Vector3DList(), "w")]
        for call in calls:
            try:
                call()
            except AssertionError as e:
                print("AssertionError", e.args)
        print(sys.flags.optimize)
        """)
    assert completed.stdout.split("\n") == ["AssertionError ()", "AssertionError ()", "2", ""]
