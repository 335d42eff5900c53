"""The quad grid over the mesh generators' vertex layout: vertex (x, y) has the index
x * yDivisions + y, so a row is yDivisions consecutive vertices and x counts the rows.

joinHorizontal also joins the last row to row 0, joinVertical the last vertex of every row to its
first; quads wrap where the edges do. A direction of fewer than 3 divisions never closes: with 2
the seam's neighbours are joined already and with 1 a vertex would be joined to itself, so closing
would only add doubled or degenerate edges and faces."""

from array import array
from operator import index

from kalvor.data_structures.lists.core_lists import EdgeIndicesList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

_INDEX_LIMIT = 2 ** 32  # vertex indices are unsigned 32-bit


def quadEdges(xDivisions, yDivisions, joinHorizontal=False, joinVertical=False):
    """A new EdgeIndicesList: row by row, the row's own edges along y, then the edges to the next
    row along x."""
    rows, positions, closeX, closeY = _grid(xDivisions, yDivisions, joinHorizontal, joinVertical)
    flat = array("I")
    if rows and positions:
        nextRows = rows if closeX else rows - 1
        for x in range(rows):
            base = x * positions
            for y in range(positions - 1):
                flat.extend((base + y, base + y + 1))
            if closeY:
                flat.extend((base + positions - 1, base))
            if x < nextRows:
                following = (x + 1) % rows * positions
                for y in range(positions):
                    flat.extend((base + y, following + y))
    edges = EdgeIndicesList(length=len(flat) // 2)
    _fill(edges, flat)
    return edges


def quadPolygons(xDivisions, yDivisions, joinHorizontal=False, joinVertical=False):
    """A new PolygonIndexList of quads (x, y), (x, y+1), (x+1, y+1), (x+1, y), row by row: from a
    row running forward along y towards the next row: rings that turn counter-clockwise about the
direction in which they follow each other face outwards."""
    rows, positions, closeX, closeY = _grid(xDivisions, yDivisions, joinHorizontal, joinVertical)
    flat = array("I")
    if rows and positions:
        quadRows = rows if closeX else rows - 1
        quadColumns = positions if closeY else positions - 1
        for x in range(quadRows):
            base = x * positions
            following = (x + 1) % rows * positions
            for y in range(quadColumns):
                after = (y + 1) % positions
                flat.extend((base + y, base + after, following + after, following + y))
    count = len(flat) // 4
    polygons = PolygonIndexList(indicesAmount=len(flat), polygonAmount=count)
    _fill(polygons.indices, flat)
    _fill(polygons.polyStarts, array("I", range(0, len(flat), 4)))
    _fill(polygons.polyLengths, array("I", [4]) * count)
    return polygons


def _fill(typedList, values):
    memoryview(typedList.getMemoryView())[:] = values


def _grid(xDivisions, yDivisions, joinHorizontal, joinVertical):
    rows, positions = _divisions("xDivisions", xDivisions), _divisions("yDivisions", yDivisions)
    if rows * positions > _INDEX_LIMIT:
        raise OverflowError("a grid of {} x {} vertices has indices beyond 32 bits".format(
            rows, positions))
    return rows, positions, bool(joinHorizontal) and rows >= 3, bool(joinVertical) and positions >= 3


def _divisions(name, value):
    try:
        value = index(value)
    except TypeError:
        raise TypeError("{} must be an integer, not {}".format(name, type(value).__name__)) from None
    if value < 0:
        raise ValueError("{} must not be negative, got {}".format(name, value))
    return value
