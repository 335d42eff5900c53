"""ExtractFaceTransformsNode and extractFaceTransforms: the centres in single precision, the two
shift matrices per polygon, and the outputs of the node's failures."""

import random

import pytest

from floattools import f32
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.nodes.mesh.extract_face_transforms import ExtractFaceTransformsNode, extractFaceTransforms
from mathutils import Matrix

INVALID = "Invalid polygon indices"


def polygonList(*polygons):
    return PolygonIndexList.fromValues(list(polygons))


def center(points, corners):
    """The centre as native code computes it: float sums in corner order, times the rounded
    reciprocal of the corner count."""
    total = [0.0, 0.0, 0.0]
    for corner in corners:
        total = [f32(s + c) for s, c in zip(total, points[corner])]
    factor = f32(1.0 / len(corners))
    return tuple(f32(s * factor) for s in total)


def translation(matrix):
    return tuple(matrix.translation)


def isShift(matrix):
    return all(matrix[i][j] == (i == j) for i in range(4) for j in range(3)) and matrix[3][3] == 1


@pytest.fixture
def node():
    return ExtractFaceTransformsNode()


@pytest.mark.parametrize("points, polygons, centers", [
    ([(0, 0, 0), (3, 0, 0), (0, 3, 0)], [(0, 1, 2)], [(1, 1, 0)]),
    ([(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0)], [(0, 1, 2, 3)], [(1, 1, 0)]),
    # two polygons sharing an edge: each its own centre, one per polygon, not per vertex
    ([(0, 0, 0), (3, 0, 0), (0, 3, 0), (3, 3, 0)], [(0, 1, 2), (1, 3, 2)], [(1, 1, 0), (2, 2, 0)]),
    # a corner listed twice counts twice
    ([(0, 0, 0), (4, 0, 0), (0, 4, 0)], [(0, 1, 1, 2)], [(2, 1, 0)]),
    ([(1, 2, 3), (5, 6, 7), (-1, -2, -3), (9, 9, 9)], [(3, 0, 1), (2, 1, 0, 3)], [(5, 17 / 3, 19 / 3), (3.5, 3.75, 4)]),
])
@pytest.mark.parametrize("entry", ["node", "function"])
def test_centres_and_their_shift_matrices(node, points, polygons, centers, entry):
    lst, faces = Vector3DList.fromValues(points), polygonList(*polygons)
    transforms, inverted = node.execute(lst, faces) if entry == "node" else extractFaceTransforms(lst, faces)
    assert type(transforms) is type(inverted) is Matrix4x4List
    assert len(transforms) == len(inverted) == len(polygons)
    for i, polygon in enumerate(polygons):
        want = center(points, polygon)
        assert want == pytest.approx(centers[i], rel=1e-6)
        assert transforms[i] == Matrix.Translation(want) and isShift(transforms[i])
        assert inverted[i] == Matrix.Translation(tuple(-c for c in want)) and isShift(inverted[i])
        assert transforms[i] @ inverted[i] == Matrix.Identity(4)
    assert node.errorMessage == ""


def test_triangle_matrices_exactly(node):
    transforms, inverted = node.execute(Vector3DList.fromValues([(0, 0, 0), (3, 0, 0), (0, 3, 0)]),
                                        polygonList((0, 1, 2)))
    assert transforms[0] == Matrix.Translation((1, 1, 0))
    assert inverted[0] == Matrix.Translation((-1, -1, 0))


def test_single_precision_against_a_reference():
    rng = random.Random(5)
    points = [tuple(f32(rng.uniform(-1e3, 1e3)) for _ in range(3)) for _ in range(50)]
    polygons = [tuple(rng.randrange(50) for _ in range(rng.randint(3, 9))) for _ in range(200)]
    transforms, inverted = extractFaceTransforms(Vector3DList.fromValues(points), polygonList(*polygons))
    for polygon, shift, back in zip(polygons, transforms, inverted):
        want = center(points, polygon)
        assert translation(shift) == want
        assert translation(back) == tuple(-c for c in want)


@pytest.mark.parametrize("points", [[], [(1, 2, 3)]])
def test_no_polygons_give_two_empty_lists(node, points):
    node.errorMessage = "old"
    transforms, inverted = node.execute(Vector3DList.fromValues(points), PolygonIndexList())
    assert type(transforms) is type(inverted) is Matrix4x4List
    assert len(transforms) == len(inverted) == 0 and transforms is not inverted
    assert node.errorMessage == ""


def test_invalid_indices_then_a_valid_run(node):
    lst = Vector3DList.fromValues([(0, 0, 0), (3, 0, 0), (0, 3, 0)])
    first = node.execute(lst, polygonList((0, 1, 3)))
    second = node.execute(lst, polygonList((0, 1, 3)))
    assert node.errorMessage == INVALID and [len(l) for l in first] == [0, 0]
    assert all(a is not b for a, b in zip(first, second)) and first[0] is not first[1]
    transforms, _ = node.execute(lst, polygonList((0, 1, 2)))
    assert node.errorMessage == "" and transforms[0] == Matrix.Translation((1, 1, 0))


@pytest.mark.parametrize("entry", ["node", "function"])
def test_polygon_without_corners_divides_by_zero(node, entry):
    polygons = polygonList((0, 1, 2))
    polygons.polyStarts.append(3)
    polygons.polyLengths.append(0)
    lst = Vector3DList.fromValues([(0, 0, 0), (3, 0, 0), (0, 3, 0)])
    with pytest.raises(ZeroDivisionError):
        node.execute(lst, polygons) if entry == "node" else extractFaceTransforms(lst, polygons)
    assert node.errorMessage == ""


def test_inputs_are_unchanged(node):
    points = [(0, 0, 0), (3, 0, 0), (0, 3, 0), (3, 3, 0)]
    lst, polygons = Vector3DList.fromValues(points), polygonList((0, 1, 2), (1, 3, 2))
    node.execute(lst, polygons)
    assert [tuple(v) for v in lst] == points
    assert (list(polygons.indices), list(polygons.polyStarts), list(polygons.polyLengths)) == (
        [0, 1, 2, 1, 3, 2], [0, 3], [3, 3])
