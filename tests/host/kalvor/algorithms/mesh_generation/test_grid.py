"""The quad grid stand-in: its edges and quads against the layout and join rules, taken as sets of
vertex pairs and vertex cycles, and its two call forms."""

import itertools

import pytest

from kalvor.algorithms.mesh_generation import grid
from kalvor.data_structures.lists.core_lists import EdgeIndicesList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList


def closes(flag, divisions):
    # fewer than 3 divisions: the seam is an existing neighbour pair or a single vertex
    return flag and divisions >= 3


def expectedEdges(xs, ys, joinHorizontal, joinVertical):
    def vertex(x, y):
        return x * ys + y

    edges = set()
    for x, y in itertools.product(range(xs), range(ys)):
        if y + 1 < ys:
            edges.add(frozenset((vertex(x, y), vertex(x, y + 1))))
        if x + 1 < xs:
            edges.add(frozenset((vertex(x, y), vertex(x + 1, y))))
    if closes(joinVertical, ys):
        edges |= {frozenset((vertex(x, ys - 1), vertex(x, 0))) for x in range(xs)}
    if closes(joinHorizontal, xs):
        edges |= {frozenset((vertex(xs - 1, y), vertex(0, y))) for y in range(ys)}
    return edges


def expectedQuads(xs, ys, joinHorizontal, joinVertical):
    rows = range(xs if closes(joinHorizontal, xs) else xs - 1)
    columns = range(ys if closes(joinVertical, ys) else ys - 1)
    return {frozenset(((x % xs) * ys + y % ys for x in (a, a + 1) for y in (b, b + 1)))
            for a in rows for b in columns}


def cycleEdges(quad):
    return {frozenset((quad[i], quad[(i + 1) % 4])) for i in range(4)}


SHAPES = [(xs, ys) for xs in (0, 1, 2, 3, 5) for ys in (0, 1, 2, 3, 4)]
JOINS = list(itertools.product((False, True), repeat=2))


@pytest.mark.parametrize("joinHorizontal, joinVertical", JOINS)
@pytest.mark.parametrize("xs, ys", SHAPES)
def test_edges_follow_the_layout_and_join_rules(xs, ys, joinHorizontal, joinVertical):
    edges = grid.quadEdges(xs, ys, joinHorizontal, joinVertical)
    assert type(edges) is EdgeIndicesList
    pairs = [frozenset(edge) for edge in edges]
    assert all(len(pair) == 2 for pair in pairs)  # no vertex joined to itself
    assert len(set(pairs)) == len(pairs)  # nor a pair joined twice
    assert set(pairs) == expectedEdges(xs, ys, joinHorizontal, joinVertical)


@pytest.mark.parametrize("joinHorizontal, joinVertical", JOINS)
@pytest.mark.parametrize("xs, ys", SHAPES)
def test_quads_follow_the_layout_and_join_rules(xs, ys, joinHorizontal, joinVertical):
    polygons = grid.quadPolygons(xs, ys, joinHorizontal, joinVertical)
    assert type(polygons) is PolygonIndexList
    quads = list(polygons)
    assert all(len(set(quad)) == 4 for quad in quads)
    assert {frozenset(quad) for quad in quads} == expectedQuads(xs, ys, joinHorizontal, joinVertical)
    assert len({frozenset(quad) for quad in quads}) == len(quads)
    # every quad runs around its cell along grid edges, and all turn the same way
    edges = expectedEdges(xs, ys, joinHorizontal, joinVertical)
    assert all(cycleEdges(quad) <= edges for quad in quads)
    directed = [(quad[i], quad[(i + 1) % 4]) for quad in quads for i in range(4)]
    assert len(set(directed)) == len(directed)


@pytest.mark.parametrize("joinHorizontal, joinVertical, edgeCount, quadCount", [
    (False, False, 17, 6), (False, True, 20, 8), (True, False, 21, 9), (True, True, 24, 12)])
def test_three_rows_of_four(joinHorizontal, joinVertical, edgeCount, quadCount):
    edges = grid.quadEdges(xDivisions=3, yDivisions=4, joinHorizontal=joinHorizontal,
                           joinVertical=joinVertical)
    quads = grid.quadPolygons(3, 4, joinHorizontal, joinVertical)
    assert (len(edges), len(quads)) == (edgeCount, quadCount)
    pairs = {frozenset(edge) for edge in edges}
    assert max(max(edge) for edge in edges) == max(quads.indices) == 11
    assert (frozenset((3, 0)) in pairs) is joinVertical
    assert (frozenset((8, 0)) in pairs) is joinHorizontal


def test_the_revolve_call_form_leaves_the_rows_open():
    keywords = dict(xDivisions=3, yDivisions=4, joinHorizontal=False, joinVertical=True)
    assert list(grid.quadEdges(3, 4, joinVertical=True)) == list(grid.quadEdges(**keywords))
    assert list(grid.quadPolygons(3, 4, joinVertical=True)) == list(grid.quadPolygons(**keywords))
    assert list(grid.quadEdges(3, 4)) == list(grid.quadEdges(3, 4, False, False))


def test_each_call_gives_new_lists():
    assert grid.quadEdges(2, 2) is not grid.quadEdges(2, 2)
    assert grid.quadPolygons(2, 2) is not grid.quadPolygons(2, 2)


@pytest.mark.parametrize("arguments, error", [
    ((-1, 4), ValueError), ((3, -2), ValueError), ((2.0, 4), TypeError), ((3, "4"), TypeError),
    ((None, 4), TypeError), ((2 ** 16 + 1, 2 ** 16), OverflowError), ((3,), TypeError)])
def test_refused_counts(arguments, error):
    with pytest.raises(error):
        grid.quadEdges(*arguments)
    with pytest.raises(error):
        grid.quadPolygons(*arguments)

