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
    nextRows = rows if closeX else max(rows - 1, 0)
    ownEdges = positions - 1 + closeY if positions else 0
    # the whole list first: a grid too large for memory fails before any work
    edges = EdgeIndicesList(length=rows * ownEdges + nextRows * positions)
    view = memoryview(edges.getMemoryView())
    offset = 0
    for x in range(rows):
        base = x * positions
        offset = _pairs(view, offset, _run(base, ownEdges, positions, 0), _run(base, ownEdges, positions, 1))
        if x < nextRows:
            following = (x + 1) % rows * positions
            offset = _pairs(view, offset, _run(base, positions, positions, 0),
                            _run(following, positions, positions, 0))
    return edges


def quadPolygons(xDivisions, yDivisions, joinHorizontal=False, joinVertical=False):
    """A new PolygonIndexList of quads (x, y), (x, y+1), (x+1, y+1), (x+1, y), row by row. Each
    runs forward along its row, then to the next row, so rings that turn counter-clockwise about
    the direction in which they follow each other face outwards."""
    rows, positions, closeX, closeY = _grid(xDivisions, yDivisions, joinHorizontal, joinVertical)
    quadRows = rows if closeX else max(rows - 1, 0)
    quadColumns = positions if closeY else max(positions - 1, 0)
    count = quadRows * quadColumns
    polygons = PolygonIndexList(indicesAmount=4 * count, polygonAmount=count)
    view = memoryview(polygons.indices.getMemoryView())
    for x in range(quadRows):
        base = x * positions
        following = (x + 1) % rows * positions
        corners = (_run(base, quadColumns, positions, 0), _run(base, quadColumns, positions, 1),
                   _run(following, quadColumns, positions, 1), _run(following, quadColumns, positions, 0))
        start = 4 * x * quadColumns
        for corner, indices in enumerate(corners):
            view[start + corner:start + 4 * quadColumns:4] = indices
    memoryview(polygons.polyStarts.getMemoryView())[:] = array("I", range(0, 4 * count, 4))
    memoryview(polygons.polyLengths.getMemoryView())[:] = array("I", [4]) * count
    return polygons


def _run(base, length, positions, shift):
    """base + (y + shift) % positions for y below length: the row at base read from shift on."""
    indices = array("I", range(base + shift, base + min(length + shift, positions)))
    indices.extend(range(base, base + length - len(indices)))  # the wrap, if any
    return indices


def _pairs(view, offset, firsts, seconds):
    end = offset + 2 * len(firsts)
    view[offset:end:2] = firsts
    view[offset + 1:end:2] = seconds
    return end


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
