"""kalvor.algorithms.rotations.direction_rotation: axes after Euler rotations, matrices from directions."""

import itertools
import math

import pytest

import kalvor.algorithms.rotations as rotations
from kalvor.algorithms.rotations import direction_rotation as dr
from kalvor.algorithms.rotations.direction_rotation import (
    directionToMatrix, directionsToMatrices, eulerToDirection, eulersToDirections)
from kalvor.data_structures.lists.core_lists import EulerList, Matrix4x4List, Vector3DList
from mathutils import Euler, Matrix, Vector

AXES = ["X", "Y", "Z", "-X", "-Y", "-Z"]
UNITS = {"X": (1, 0, 0), "Y": (0, 1, 0), "Z": (0, 0, 1),
         "-X": (-1, 0, 0), "-Y": (0, -1, 0), "-Z": (0, 0, -1)}
VALID_PAIRS = [(t, g) for t in AXES for g in "XYZ" if t[-1] != g]
SAME_LINE_PAIRS = [(t, g) for t in AXES for g in "XYZ" if t[-1] == g]
IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def rows(matrix):
    return [list(row) for row in matrix]


def column(matrix, j):
    return [matrix[i][j] for i in range(3)]


def close(a, b, tolerance=1e-6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b, strict=True))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def normalized(v):
    length = math.sqrt(dot(v, v))
    return [x / length for x in v]


def column_of(axis):
    """Index of the column an axis name stands for, and its sign."""
    return "XYZ".index(axis[-1]), -1 if axis.startswith("-") else 1


# ---- directionToMatrix

@pytest.mark.parametrize("args, expected", [
    (((0, 0, 1), (1, 0, 0)), IDENTITY),
    (((0, 0, 1), (0, 1, 0), "X", "Y"), [[0, 0, -1, 0], [0, 1, 0, 0], [1, 0, 0, 0], [0, 0, 0, 1]]),
    (((1, 0, 0), (1, 1, 0), "X", "Y"), IDENTITY),
    (((0, 0, 5), (0, 0, -2), "Z", "X"), IDENTITY),   # guide along the direction: world X instead
    (((0, 0, -3), (0, 0, 9)), [[1, 0, 0, 0], [0, -1, 0, 0], [0, 0, -1, 0], [0, 0, 0, 1]]),
    (((0, 0, 2), (3, 0, 0), "-Z", "X"), [[1, 0, 0, 0], [0, -1, 0, 0], [0, 0, -1, 0], [0, 0, 0, 1]]),
])
def test_known_matrices(args, expected):
    assert close(sum(rows(directionToMatrix(*args)), []), sum(expected, []))


@pytest.mark.parametrize("track, guide", VALID_PAIRS)
@pytest.mark.parametrize("direction, guideVector", [((1, 2, 3), (-2, 0.5, 1)), ((0.3, -4, 0.1), (1, 1, 1)),
                                                    ((0, 0, 1), (1, 0, 0))])
def test_every_pair_gives_a_rotation_along_the_direction(track, guide, direction, guideVector):
    m = directionToMatrix(direction, guideVector, track, guide)
    columns = [column(m, j) for j in range(3)]
    for i, j in itertools.product(range(3), repeat=2):
        assert abs(dot(columns[i], columns[j]) - (i == j)) < 1e-6
    assert abs(dot(cross(columns[0], columns[1]), columns[2]) - 1) < 1e-6  # right-handed
    trackIndex, sign = column_of(track)
    assert close(columns[trackIndex], [sign * x for x in normalized(direction)])
    # The guide axis leans towards the guide, perpendicular to the direction.
    d = normalized(direction)
    g = normalized(guideVector)
    perpendicular = normalized([gi - dot(g, d) * di for gi, di in zip(g, d)])
    assert close(columns["XYZ".index(guide)], perpendicular, 1e-5)
    assert [m[3][j] for j in range(4)] == [0, 0, 0, 1]
    assert [m[i][3] for i in range(3)] == [0, 0, 0]


@pytest.mark.parametrize("track, guide", VALID_PAIRS + SAME_LINE_PAIRS)
@pytest.mark.parametrize("direction", [(0, 0, 0), (-0.0, 0.0, -0.0)])
def test_zero_direction_gives_the_identity(track, guide, direction):
    assert rows(directionToMatrix(direction, (1, 2, 3), track, guide)) == IDENTITY


@pytest.mark.parametrize("track, guide", SAME_LINE_PAIRS)
def test_track_and_guide_on_one_line_give_the_identity(track, guide):
    assert rows(directionToMatrix((1, 2, 3), (3, -1, 0), track, guide)) == IDENTITY


def test_parallel_guide_falls_back_to_the_world_axis_of_the_guide():
    m = directionToMatrix((0, 5, 0), (0, -1, 0), "Y", "Z")
    assert close(column(m, 1), [0, 1, 0]) and close(column(m, 2), [0, 0, 1])
    # A zero guide is parallel to everything: the same fallback.
    assert rows(directionToMatrix((0, 5, 0), (0, 0, 0), "Y", "Z")) == rows(m)


def test_doubly_degenerate_frame_stays_finite():
    # Direction, guide and the guide's world axis on one line: nothing to lean towards.
    m = directionToMatrix((1, 0, 0), (2, 0, 0), "Z", "X")
    assert all(math.isfinite(x) for row in rows(m) for x in row)


def test_nan_direction_is_not_zero():
    m = directionToMatrix((math.nan, 0, 1), (1, 0, 0))
    assert math.isnan(m[0][0]) and rows(m)[3] == [0, 0, 0, 1]


def test_host_values_and_keywords():
    m = directionToMatrix(direction=Vector((0, 1, 0)), guide=Vector((0, 0, 1)), trackAxis="Y",
                          guideAxis="Z")
    assert isinstance(m, Matrix)
    assert close(column(m, 1), [0, 1, 0]) and close(column(m, 2), [0, 0, 1])
    assert rows(directionToMatrix((0, 0, 1), (1, 0, 0), guideAxis="X")) == IDENTITY


# ---- eulerToDirection

@pytest.mark.parametrize("axis", AXES)
def test_zero_rotation_gives_the_axis(axis):
    v = eulerToDirection(Euler((0, 0, 0)), axis)
    assert isinstance(v, Vector)
    assert list(v) == list(UNITS[axis])


@pytest.mark.parametrize("order", ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"])
@pytest.mark.parametrize("axis", AXES)
def test_direction_is_a_column_of_the_rotation(order, axis):
    euler = Euler((0.4, -1.1, 2.3), order)
    j, sign = column_of(axis)
    expected = [sign * euler.to_matrix()[i][j] for i in range(3)]
    assert close(eulerToDirection(euler, axis), expected)
    assert close(eulerToDirection(rotation=euler, axis=axis), expected)


def test_plain_triples_are_xyz_rotations():
    assert close(eulerToDirection((0, 0, math.pi / 2), "X"), [0, 1, 0])


# ---- eulersToDirections

def test_list_form_matches_the_single_form():
    eulers = [Euler((0.1 * i, -0.2 * i, 0.3 * i), order) for i, order in
              enumerate(["XYZ", "ZYX", "YXZ", "XZY", "YZX", "ZXY", "XYZ"])]
    for axis in AXES:
        directions = eulersToDirections(EulerList.fromValues(eulers), axis)
        assert type(directions) is Vector3DList and len(directions) == len(eulers)
        for euler, direction in zip(eulers, directions):
            assert list(direction) == list(eulerToDirection(euler, axis))


def test_empty_euler_list_gives_an_empty_vector_list():
    result = eulersToDirections(EulerList(), "Z")
    assert type(result) is Vector3DList and len(result) == 0


def test_euler_list_subclasses_are_accepted():
    class Eulers(EulerList):
        pass
    eulers = Eulers.fromValues([(0, 0, 0)])
    assert list(eulersToDirections(eulers, "-Y")[0]) == [0, -1, 0]


@pytest.mark.parametrize("rotations", [[(0, 0, 0)], Vector3DList(), None, Euler((0, 0, 0))])
def test_list_form_needs_an_euler_list(rotations):
    with pytest.raises(TypeError, match="rotations"):
        eulersToDirections(rotations, "Z")


# ---- directionsToMatrices

def test_lists_of_different_lengths_pad_the_shorter_one():
    directions = Vector3DList.fromValues([(1, 0, 0), (0, 1, 0), (0, 0, 1)])
    guides = Vector3DList.fromValues([(0, 1, 0)] * 5)
    result = directionsToMatrices(directions, guides, "X", "Y")
    assert type(result) is Matrix4x4List and len(result) == 5
    for i in range(3):
        assert rows(result[i]) == rows(directionToMatrix(directions[i], guides[i], "X", "Y"))
    assert rows(result[3]) == IDENTITY and rows(result[4]) == IDENTITY


def test_missing_guides_are_world_z():
    directions = Vector3DList.fromValues([(1, 0, 0), (0, 2, 1)])
    result = directionsToMatrices(directions, Vector3DList(), "X", "Y")
    for i in range(2):
        assert rows(result[i]) == rows(directionToMatrix(directions[i], (0, 0, 1), "X", "Y"))


@pytest.mark.parametrize("single", [(0, 1, 0), Vector((0, 1, 0))])
def test_a_single_value_is_seen_at_every_index(single):
    directions = Vector3DList.fromValues([(1, 0, 0), (0, 0, 1), (1, 1, 1)])
    result = directionsToMatrices(directions, single)
    assert [rows(m) for m in result] == [rows(directionToMatrix(d, single)) for d in directions]
    result = directionsToMatrices(single, directions, trackAxis="-X", guideAxis="Z")
    assert [rows(m) for m in result] == [rows(directionToMatrix(single, g, "-X", "Z"))
                                         for g in directions]


def test_two_single_values_give_an_empty_list():
    result = directionsToMatrices((1, 0, 0), (0, 1, 0))
    assert type(result) is Matrix4x4List and len(result) == 0


def test_one_list_as_both_directions_and_guides():
    vectors = Vector3DList.fromValues([(1, 0, 0), (0, 1, 1)])
    assert [rows(m) for m in directionsToMatrices(vectors, vectors, "Z", "Y")] == \
        [rows(directionToMatrix(v, v, "Z", "Y")) for v in vectors]


# ---- Axis names and their codes

@pytest.mark.parametrize("call", [
    lambda: eulerToDirection(Euler((0, 0, 0)), "W"),
    lambda: eulersToDirections(EulerList(), "W"),
    lambda: directionToMatrix((0, 0, 1), (1, 0, 0), trackAxis="W"),
    lambda: directionToMatrix((0, 0, 1), (1, 0, 0), guideAxis="W"),
    lambda: directionsToMatrices(Vector3DList(), (0, 0, 1), "W"),
    lambda: directionsToMatrices(Vector3DList(), (0, 0, 1), "Z", "W"),
])
def test_unknown_axis_names_raise_key_error(call):
    with pytest.raises(KeyError) as caught:
        call()
    assert caught.value.args == ("W",)


def test_axis_name_must_be_a_string_but_none_reaches_the_lookup():
    for call in (eulerToDirection, lambda r, a: eulersToDirections(EulerList(), a)):
        with pytest.raises(TypeError, match="axis"):
            call(Euler((0, 0, 0)), 0)
        with pytest.raises(KeyError) as caught:
            call(Euler((0, 0, 0)), None)
        assert caught.value.args == (None,)


def test_order_of_checks():
    # The Euler functions look the axis up first; the matrix functions convert first.
    with pytest.raises(KeyError):
        eulerToDirection("not a rotation", "W")
    with pytest.raises(TypeError):
        directionToMatrix("not a vector", (1, 0, 0), "W")
    with pytest.raises(TypeError):
        directionToMatrix((0, 0, 1), "not a vector", "W")
    with pytest.raises(TypeError):
        directionsToMatrices(Vector3DList(), "not a vector", "W")


@pytest.mark.parametrize("name, code", [("X", 7), ("X", -1), ("X", 2**70), ("X", "1"), ("X", 1.0),
                                        ("Y", None)])
def test_codes_outside_the_tables_raise_value_error(monkeypatch, name, code):
    monkeypatch.setitem(dr.axixNumbers, name, code)
    with pytest.raises(ValueError, match=f"axis '{name}'"):
        eulerToDirection(Euler((0, 0, 0)), name)
    with pytest.raises(ValueError, match=f"trackAxis '{name}'"):
        directionToMatrix((0, 0, 1), (1, 0, 0), name, "X" if name != "X" else "Y")
    with pytest.raises(ValueError, match=f"trackAxis '{name}'"):
        directionsToMatrices(Vector3DList.fromValues([(0, 0, 1)]), (1, 0, 0), name, "Z")


@pytest.mark.parametrize("guide", ["-X", "-Y", "-Z"])
def test_negative_guide_axes_are_refused(guide):
    with pytest.raises(ValueError, match=f"guideAxis '{guide}'"):
        directionToMatrix((0, 0, 1), (1, 0, 0), "Z", guide)
    with pytest.raises(ValueError, match=f"guideAxis '{guide}'"):
        directionsToMatrices(Vector3DList.fromValues([(0, 0, 1)]), (1, 0, 0), "Z", guide)


def test_axis_table_is_read_at_call_time(monkeypatch):
    monkeypatch.setitem(dr.axixNumbers, "up", 2)
    assert list(eulerToDirection(Euler((0, 0, 0)), "up")) == [0, 0, 1]
    monkeypatch.setattr(dr, "axixNumbers", {"Z": 0, "X": 1, "Y": 2})
    # Now "Z" is code 0 (X) and "X" code 1 (Y): the defaults track X and guide Y.
    assert rows(directionToMatrix((0, 0, 1), (0, 1, 0))) == \
        rows(dr.directionToMatrix((0, 0, 1), (0, 1, 0), "Z", "X"))
    assert close(column(directionToMatrix((0, 0, 1), (0, 1, 0)), 0), [0, 0, 1])
    monkeypatch.delattr(dr, "axixNumbers")
    with pytest.raises(AttributeError):
        eulerToDirection(Euler((0, 0, 0)), "X")


def test_module_tables_and_package():
    assert dr.axixNumbers == {"X": 0, "Y": 1, "Z": 2, "-X": 3, "-Y": 4, "-Z": 5}
    for name in ("eulerToDirection", "eulersToDirections", "directionToMatrix", "directionsToMatrices"):
        assert getattr(rotations, name) is getattr(dr, name)


@pytest.mark.parametrize("call", [
    lambda: eulerToDirection(Euler((0, 0, 0))),
    lambda: eulerToDirection(Euler((0, 0, 0)), "X", "Y"),
    lambda: directionToMatrix((0, 0, 1)),
    lambda: directionToMatrix((0, 0, 1), (1, 0, 0), "Z", "X", "extra"),
    lambda: directionsToMatrices(Vector3DList(), guide=(0, 0, 1)),
])
def test_argument_binding(call):
    with pytest.raises(TypeError):
        call()


# ---- Hostile callers: Python code that runs while native code holds a list's buffer

class Resizing:
    """A guide value whose conversion runs `action` first (the view converts it after taking the
    directions' buffer)."""

    def __init__(self, action):
        self.action = action

    def __len__(self):
        self.action()
        return 3

    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        return 1.0


def attempt(action):
    def run():
        try:
            action()
        except BufferError:
            pass
    return run


@pytest.mark.parametrize("resize, grows", [
    (lambda l: l.extend(Vector3DList.fromValues([(1, 2, 3)] * 10000)), True),
    (lambda l: l.append((1, 2, 3)), True),
    (lambda l: l.clear(), False),
    (lambda l: l.__delitem__(slice(None)), False),
])
def test_directions_cannot_move_while_the_guides_convert(resize, grows):
    directions = Vector3DList.fromValues([(0, 0, 1), (1, 0, 0), (0, 1, 0)] * 50)
    if grows:
        with pytest.raises(BufferError):
            directionsToMatrices(directions, Resizing(lambda: resize(directions)))
    # Refused or shrunk in place, the buffer stays where the view saw it and the call completes.
    result = directionsToMatrices(directions, Resizing(attempt(lambda: resize(directions))))
    assert len(result) == 150
    # Nothing stays pinned after the call.
    directions.extend(Vector3DList.fromValues([(1, 1, 1)] * 1000))
    assert len(directions) in (1000, 1150)


def test_guides_may_change_while_the_direction_value_converts():
    # The guides' view is made after the direction's conversion, so it sees the grown list.
    guides = Vector3DList.fromValues([(1, 0, 0)] * 3)
    result = directionsToMatrices(Resizing(lambda: guides.extend(guides)), guides)
    assert len(result) == 6


class HostileKey:
    """An axis key equal to "Z" whose comparison runs `action`: dict look-ups compare keys of the
    same hash, so this runs inside the axis look-up."""

    def __init__(self, action):
        self.action = action

    def __hash__(self):
        return hash("Z")

    def __eq__(self, other):
        self.action()
        return other == "Z"


def test_lists_cannot_move_during_the_axis_lookup(monkeypatch):
    directions = Vector3DList.fromValues([(0, 0, 1)] * 100)
    guides = Vector3DList.fromValues([(1, 0, 0)] * 100)
    table = {HostileKey(attempt(lambda: (directions.clear(), guides.extend(guides)))): 2,
             "X": 0, "Y": 1, "-Z": 5}
    monkeypatch.setattr(dr, "axixNumbers", table)
    result = directionsToMatrices(directions, guides)
    assert [rows(m) for m in result] == [IDENTITY] * 100


def test_euler_list_read_after_the_axis_lookup(monkeypatch):
    rotations = EulerList.fromValues([(0, 0, 0)] * 10)
    table = {HostileKey(lambda: rotations.extend(EulerList.fromValues([(0, 0, 0)] * 5000))): 2}
    monkeypatch.setattr(dr, "axixNumbers", table)
    assert len(eulersToDirections(rotations, "Z")) == 5010


class ClaimsVectorList:
    """Claims to be a Vector3DList through __class__ but has no buffer."""
    __class__ = Vector3DList

    def __len__(self):
        return 3

    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        return 0.5


def test_false_class_claims_are_single_values():
    result = directionsToMatrices(ClaimsVectorList(), Vector3DList.fromValues([(1, 0, 0)] * 2))
    assert len(result) == 2
    assert rows(result[0]) == rows(directionToMatrix((0.5, 0.5, 0.5), (1, 0, 0)))


def test_subclass_lists_are_lists():
    class Vectors(Vector3DList):
        def __len__(self):
            return 99
    directions = Vectors.fromValues([(0, 0, 1), (0, 1, 0)])
    assert len(directionsToMatrices(directions, (1, 0, 0))) == 2


VALUES = [None, 0, -1, 2**64, 1.5, math.nan, math.inf, "Z", "-Q", b"X", (), (1, 2), (1, 2, 3),
          (1, 2, 3, 4), ("a", 1, 2), [0.0, 0.0, 1.0], Vector((1, 0, 0)), Euler((1, 2, 3), "ZXY"),
          Matrix.Identity(4), Vector3DList(), Vector3DList.fromValues([(1, 2, 3)]), EulerList(),
          EulerList.fromValues([(1, 2, 3)]), Matrix4x4List(), object(), {"X": 1}, ClaimsVectorList()]


@pytest.mark.parametrize("function", [eulerToDirection, eulersToDirections, directionToMatrix,
                                      directionsToMatrices])
def test_random_arguments_raise_or_return(function):
    import random
    rng = random.Random(function.__name__)
    for _ in range(400):
        count = rng.randrange(0, 5)
        args = [rng.choice(VALUES + AXES) for _ in range(count)]
        try:
            function(*args)
        except (TypeError, ValueError, KeyError, IndexError, OverflowError):
            pass
