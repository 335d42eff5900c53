"""Structured lists against the host's own math types: values from host objects are stored where
the list layout puts them, and read back as host objects equal to the originals."""

import math

import _kvtest
import pytest
from mathutils import Euler, Matrix, Quaternion, Vector

from kalvor.data_structures.lists.core_lists import (EulerList, Matrix4x4List, QuaternionList,
                                                     Vector3DList)

ORDERS = ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"]
# No two entries alike, so a transposed or shifted layout shows.
ROWS = ((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16.5))

VALUES = [
    (Vector3DList, Vector, [Vector((1, 2, 3)), Vector((-0.1, 1e-3, 7.25)), Vector((math.inf, -0.0, 3e38))]),
    (Matrix4x4List, Matrix, [Matrix(ROWS), Matrix.Translation((7, 8, 9)) @ Euler((0.3, -0.2, 1)).to_matrix().to_4x4()]),
    (EulerList, Euler, [Euler((0.1, -2.5, 3.0), order) for order in ORDERS]),
    (QuaternionList, Quaternion, [Quaternion((0.5, -0.1, 0.2, 0.8)), Quaternion((0.3, -1.2, 2.0))]),
]


def readings(lst):
    """Every way a list hands out its elements as Python objects."""
    n = len(lst)
    return {
        "index": [lst[i] for i in range(n)],
        "negative index": [lst[i - n] for i in range(n)],
        "iteration": list(lst),
        "native": [_kvtest.elementAt(lst, i) for i in range(n)],
    }


@pytest.mark.parametrize("cls, host, values", VALUES, ids=lambda v: getattr(v, "__name__", ""))
def test_host_objects_come_back_as_equal_host_objects(cls, host, values):
    lst = cls.fromValues(values)
    for way, got in readings(lst).items():
        assert all(type(item) is host for item in got), way
        assert got == values, way


@pytest.mark.parametrize("cls, host, values", VALUES, ids=lambda v: getattr(v, "__name__", ""))
def test_every_way_in_stores_the_same(cls, host, values):
    built = cls()
    for value in values:
        built.append(value)
    assert built == cls.fromValues(values) == cls.fromValues(tuple(values))
    built[0] = values[-1]
    assert built[0] == values[-1]


def test_a_plain_sequence_reads_back_as_a_host_vector():
    lst = Vector3DList.fromValues([(1, 2, 3)])
    assert type(lst[0]) is Vector and lst[0] == Vector((1, 2, 3))
    assert QuaternionList.fromValues([(1, 0, 0, 0)])[0] == Quaternion()


def test_matrix_entries_sit_in_rows_and_columns():
    lst = Matrix4x4List.fromValues([Matrix(ROWS)])
    fields = _kvtest.getValueAtIndex(lst, 0)
    assert fields == {f"a{i + 1}{j + 1}": float(ROWS[i][j]) for i in range(4) for j in range(4)}
    assert fields["a14"] == 4.0  # row 1, column 4
    assert list(lst.getMemoryView()) == [float(v) for row in ROWS for v in row]
    assert lst[0][0][3] == 4.0 and lst[0][3][0] == 13.0


def test_a_host_translation_is_the_last_column():
    moved = Matrix.Translation((7, 8, 9))
    lst = Matrix4x4List.fromValues([moved])
    fields = _kvtest.getValueAtIndex(lst, 0)
    assert (fields["a14"], fields["a24"], fields["a34"], fields["a44"]) == (7, 8, 9, 1)
    assert lst[0].translation == moved.translation == Vector((7, 8, 9))


@pytest.mark.parametrize("order", ORDERS)
def test_euler_orders_survive_both_ways(order):
    rotation = Euler((0.1, -2.5, 3.0), order)
    lst = EulerList.fromValues([rotation])
    fields = _kvtest.getValueAtIndex(lst, 0)
    assert (fields["x"], fields["y"], fields["z"]) == tuple(rotation)
    assert fields["order"] == ORDERS.index(order)
    back = lst[0]
    assert back.order == order and back == rotation
    assert back.to_matrix() == rotation.to_matrix()
    assert EulerList.fromValues([back]) == lst


def test_a_plain_triple_is_an_xyz_rotation():
    assert EulerList.fromValues([(1, 2, 3)])[0] == Euler((1, 2, 3), "XYZ")


def test_quaternions_store_w_first():
    q = Quaternion((0.5, -0.1, 0.2, 0.8))
    lst = QuaternionList.fromValues([q])
    assert list(lst.getMemoryView()) == [q.w, q.x, q.y, q.z] == list(q)
    assert _kvtest.getValueAtIndex(lst, 0) == {"w": q.w, "x": q.x, "y": q.y, "z": q.z}
    assert lst[0].w == q.w


def test_vectors_store_x_y_z():
    lst = Vector3DList.fromValues([Vector((1, 2, 3)), Vector((4, 5, 6))])
    assert list(lst.getMemoryView()) == [1, 2, 3, 4, 5, 6]
    assert _kvtest.getValueAtIndex(lst, 1) == {"x": 4.0, "y": 5.0, "z": 6.0}


@pytest.mark.parametrize("cls, value", [
    (Vector3DList, Vector((1, 2))),
    (Vector3DList, Vector((1, 2, 3, 4))),
    (Vector3DList, Quaternion()),
    (Matrix4x4List, Matrix.Identity(3)),
    (Matrix4x4List, Matrix(((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12)))),
    (Matrix4x4List, Vector((1, 2, 3, 4))),
    (QuaternionList, Vector((1, 2, 3))),
    (QuaternionList, Matrix()),
    (EulerList, Quaternion()),
    (EulerList, Matrix.Identity(3)),
])
def test_host_objects_of_the_wrong_shape_are_refused(cls, value):
    lst = cls.fromValues([VALUES[[v[0] for v in VALUES].index(cls)][2][0]])
    before = list(lst)
    with pytest.raises((TypeError, ValueError)):
        lst.append(value)
    with pytest.raises((TypeError, ValueError)):
        lst[0] = value
    assert list(lst) == before


@pytest.fixture
def empty_object():
    import bpy

    obj = bpy.data.objects.new("kalvor test object", None)
    yield obj
    bpy.data.objects.remove(obj)


def test_an_objects_own_math_values_go_in_and_come_back(empty_object):
    empty_object.rotation_mode = "ZXY"
    empty_object.matrix_basis = (Matrix.Translation((4, 8, 12)) @ Euler((0.3, -0.2, 1), "ZXY").to_matrix().to_4x4()
                                 @ Matrix(((2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 0.5, 0), (0, 0, 0, 1))))
    placed = empty_object.matrix_basis.copy()
    lists = {
        "matrix_basis": Matrix4x4List.fromValues([empty_object.matrix_basis]),
        "location": Vector3DList.fromValues([empty_object.location]),
        "rotation_euler": EulerList.fromValues([empty_object.rotation_euler]),
        "rotation_quaternion": QuaternionList.fromValues([empty_object.rotation_quaternion]),
        "scale": Vector3DList.fromValues([empty_object.scale]),
    }
    for name, lst in lists.items():
        assert lst[0] == getattr(empty_object, name), name
    assert lists["rotation_euler"][0].order == "ZXY"
    assert lists["matrix_basis"][0][0][3] == 4.0  # the translation is the last column
    empty_object.matrix_basis = Matrix()
    empty_object.matrix_basis = lists["matrix_basis"][0]
    assert all(a == pytest.approx(b, abs=1e-6) for ra, rb in zip(empty_object.matrix_basis, placed)
               for a, b in zip(ra, rb))
