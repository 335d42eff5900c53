"""TransformFacesNode and transformFaces: polygon i's corners moved in place by matrix i, in
ascending polygon order, and the node's two tests in their order."""

import pytest

from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.nodes.mesh.transform_faces import TransformFacesNode, transformFaces
from mathutils import Matrix

INVALID = "Invalid polygon indices"
DIFFERENT = "Different amount of polygons and matrices"
INCONSISTENT = "polygon index list is inconsistent"

SCALE_2 = Matrix(((2, 0, 0, 0), (0, 2, 0, 0), (0, 0, 2, 0), (0, 0, 0, 1)))
SWAP_XY = Matrix(((0, 1, 0, 0), (1, 0, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)))


def move(x, y, z):
    return Matrix.Translation((x, y, z))


def points(lst):
    return [tuple(v) for v in lst]


def polygonList(*polygons):
    return PolygonIndexList.fromValues(list(polygons))


def matrixList(*matrices):
    return Matrix4x4List.fromValues(list(matrices))


@pytest.fixture
def node():
    return TransformFacesNode()


@pytest.mark.parametrize("start, polygons, matrices, result", [
    # scaled by polygon 0 first, then moved by polygon 1: (1, 0, 0) ends at (3, 0, 0), not (4, 0, 0)
    ([(0, 0, 0), (1, 0, 0), (0, 1, 0), (2, 0, 0), (1, 1, 0)], [(0, 1, 2), (1, 3, 4)],
     [SCALE_2, move(1, 0, 0)], [(0, 0, 0), (3, 0, 0), (0, 2, 0), (3, 0, 0), (2, 1, 0)]),
    # two triangles sharing an edge: the shared vertices take both translations
    ([(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)], [(0, 1, 2), (1, 3, 2)],
     [move(1, 0, 0), move(0, 1, 0)], [(1, 0, 0), (2, 1, 0), (1, 2, 0), (1, 2, 0)]),
    # a vertex of no polygon keeps its place; one listed twice is transformed twice
    ([(1, 2, 3), (0, 0, 0), (5, 5, 5), (1, 0, 0)], [(1, 3, 3)], [move(0, 0, 1)],
     [(1, 2, 3), (0, 0, 1), (5, 5, 5), (1, 0, 2)]),
    # order matters for matrices that do not commute
    ([(1, 0, 0), (0, 0, 0), (0, 0, 0)], [(0, 1, 2), (0, 1, 2)], [move(3, 0, 0), SWAP_XY],
     [(0, 4, 0), (0, 3, 0), (0, 3, 0)]),
    ([(1, 0, 0), (0, 0, 0), (0, 0, 0)], [(0, 1, 2), (0, 1, 2)], [SWAP_XY, move(3, 0, 0)],
     [(3, 1, 0), (3, 0, 0), (3, 0, 0)]),
])
@pytest.mark.parametrize("entry", ["node", "function"])
def test_corners_in_polygon_order(node, start, polygons, matrices, result, entry):
    lst, faces = Vector3DList.fromValues(start), polygonList(*polygons)
    if entry == "node":
        output = node.execute(lst, faces, matrixList(*matrices))
        assert output[0] is lst and output[1] is faces and node.errorMessage == ""
    else:
        assert transformFaces(lst, faces, matrixList(*matrices)) is None
    assert points(lst) == result
    assert (list(faces.polyStarts), list(faces.polyLengths)) == (
        [sum(map(len, polygons[:i])) for i in range(len(polygons))], list(map(len, polygons)))


def test_another_holder_sees_the_moved_vertices(node):
    lst = Vector3DList.fromValues([(0, 0, 0), (1, 0, 0), (0, 1, 0)])
    holder = [lst]
    node.execute(lst, polygonList((0, 1, 2)), matrixList(move(0, 0, 5)))
    assert points(holder[0]) == [(0, 0, 5), (1, 0, 5), (0, 1, 5)]


@pytest.mark.parametrize("start, polygons, matrices, message", [
    ([(1, 2, 3)], [], [], ""),
    ([(1, 2, 3)], [], [move(1, 0, 0)], DIFFERENT),
    ([(1, 2, 3)] * 3, [(0, 1, 2)], [], DIFFERENT),
    ([(1, 2, 3)] * 3, [(0, 1, 2)], [move(1, 0, 0)] * 2, DIFFERENT),
    ([], [(0, 1, 2)], [move(1, 0, 0)], INVALID),
    ([(1, 2, 3)] * 3, [(0, 1, 3)], [move(1, 0, 0)], INVALID),
    ([(1, 2, 3)] * 3, [(0, 1, 3)], [], INVALID),  # both tests fail: the index test comes first
])
def test_messages_leave_the_vertices(node, start, polygons, matrices, message):
    node.errorMessage = "old"
    lst, faces, mats = Vector3DList.fromValues(start), polygonList(*polygons), matrixList(*matrices)
    output = node.execute(lst, faces, mats)
    assert output[0] is lst and output[1] is faces
    assert node.errorMessage == message and points(lst) == [tuple(map(float, v)) for v in start]


def test_index_one_below_the_count_then_a_clean_run(node):
    lst = Vector3DList.fromValues([(0, 0, 0)] * 3)
    node.execute(lst, polygonList((0, 1, 3)), matrixList(move(1, 0, 0)))
    assert node.errorMessage == INVALID
    node.execute(lst, polygonList((0, 1, 2)), matrixList(move(1, 0, 0)))
    assert node.errorMessage == "" and points(lst) == [(1, 0, 0)] * 3


class TestModuleFunction:
    def test_more_polygons_than_matrices_moves_the_first_ones(self):
        lst = Vector3DList.fromValues([(0, 0, 0)] * 4)
        transformFaces(lst, polygonList((0, 1, 2), (1, 2, 3)), matrixList(move(1, 0, 0)))
        assert points(lst) == [(1, 0, 0)] * 3 + [(0, 0, 0)]

    def test_unused_polygons_are_not_checked(self):
        lst = Vector3DList.fromValues([(0, 0, 0)] * 3)
        transformFaces(lst, polygonList((0, 1, 2), (0, 1, 99)), matrixList(move(1, 0, 0)))
        assert points(lst) == [(1, 0, 0)] * 3

    @pytest.mark.parametrize("polygons, matrices, error, message", [
        ([], [move(1, 0, 0)], ValueError, "fewer polygons than matrices"),
        ([(0, 1, 2)], [move(1, 0, 0)] * 2, ValueError, "fewer polygons than matrices"),
        ([(0, 1, 2), (2, 1, 3)], [move(1, 0, 0)] * 2, IndexError, None),
    ])
    def test_refusals_leave_the_vertices(self, polygons, matrices, error, message):
        lst = Vector3DList.fromValues([(0, 0, 0)] * 3)
        with pytest.raises(error, match=None if message is None else "^" + message + "$"):
            transformFaces(lst, polygonList(*polygons), matrixList(*matrices))
        assert points(lst) == [(0, 0, 0)] * 3

    def test_broken_layout_raises_before_any_write(self):
        lst, faces = Vector3DList.fromValues([(0, 0, 0)] * 3), polygonList((0, 1, 2), (2, 1, 0))
        faces.polyStarts[1] = 1000
        with pytest.raises(ValueError, match="^" + INCONSISTENT + "$"):
            transformFaces(lst, faces, matrixList(move(1, 0, 0), move(0, 1, 0)))
        assert points(lst) == [(0, 0, 0)] * 3
