"""DetachFacesNode and detachFaces: one new vertex per corner, the starts and lengths copied, the
inputs never changed."""

import pytest

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.nodes.mesh.detach_faces import DetachFacesNode, detachFaces

INVALID = "Invalid polygon indices"
POINTS = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0), (7, 7, 7)]


def fields(polygons):
    return list(polygons.indices), list(polygons.polyStarts), list(polygons.polyLengths)


def raw(indices, starts, lengths):
    polygons = PolygonIndexList()
    polygons.indices.extend(indices)
    polygons.polyStarts.extend(starts)
    polygons.polyLengths.extend(lengths)
    return polygons


@pytest.fixture
def node():
    return DetachFacesNode()


@pytest.mark.parametrize("layout", [
    ([0, 1, 2, 3], [0], [4]),
    ([0, 1, 2, 2, 1, 3], [0, 3], [3, 3]),
    # starts not ascending: each new polygon still lists copies of its own corners
    ([2, 1, 3, 0, 1, 2], [3, 0], [3, 3]),
    # a vertex used twice in one polygon, an unused vertex (4) left out
    ([0, 0, 1, 3], [0], [4]),
    ([], [], []),
])
@pytest.mark.parametrize("entry", ["node", "function"])
def test_one_vertex_per_corner(node, layout, entry):
    lst, polygons = Vector3DList.fromValues(POINTS), raw(*layout)
    newVertices, newPolygons = node.execute(lst, polygons) if entry == "node" else detachFaces(lst, polygons)
    indices, starts, lengths = layout
    assert type(newVertices) is Vector3DList and type(newPolygons) is PolygonIndexList
    assert [tuple(v) for v in newVertices] == [POINTS[i] for i in indices]
    assert fields(newPolygons) == (list(range(len(indices))), starts, lengths)
    for k in range(len(starts)):
        assert [tuple(newVertices[i]) for i in newPolygons[k]] == [POINTS[i] for i in polygons[k]]
    assert [tuple(v) for v in lst] == POINTS and fields(polygons) == tuple(map(list, layout))
    assert newVertices is not lst and newPolygons is not polygons and node.errorMessage == ""


def test_the_two_triangles(node):
    lst = Vector3DList.fromValues(POINTS[:4])
    newVertices, newPolygons = node.execute(lst, PolygonIndexList.fromValues([(0, 1, 2), (2, 1, 3)]))
    assert [tuple(v) for v in newVertices] == [POINTS[i] for i in (0, 1, 2, 2, 1, 3)]
    assert fields(newPolygons) == ([0, 1, 2, 3, 4, 5], [0, 3], [3, 3])


def test_invalid_indices_give_new_empty_lists_then_a_clean_run(node):
    lst, polygons = Vector3DList.fromValues(POINTS[:3]), PolygonIndexList.fromValues([(0, 1, 3)])
    first = node.execute(lst, polygons)
    second = node.execute(lst, polygons)
    assert node.errorMessage == INVALID
    assert [len(first[0]), fields(first[1])] == [0, ([], [], [])]
    assert first[0] is not second[0] and first[1] is not second[1]
    assert fields(polygons) == ([0, 1, 3], [0], [3]) and len(lst) == 3
    node.execute(lst, PolygonIndexList.fromValues([(0, 1, 2)]))
    assert node.errorMessage == ""


def test_results_are_independent_of_the_inputs(node):
    lst, polygons = Vector3DList.fromValues(POINTS[:3]), PolygonIndexList.fromValues([(0, 1, 2)])
    newVertices, newPolygons = node.execute(lst, polygons)
    newVertices[0] = (9, 9, 9)
    newPolygons.polyStarts[0] = 5
    assert tuple(lst[0]) == (0, 0, 0) and list(polygons.polyStarts) == [0]
