"""Memory views of typed lists handed to the host's bulk accessors foreach_set and foreach_get:
they fill real meshes and curves from the list's buffer, and write into it, with no copy."""

import contextlib

import pytest

from kalvor.data_structures.lists.core_lists import EdgeIndicesList, FloatList, Vector3DList

VERTICES = [(1, 2, 3), (-4.5, 0.1, 6), (7, 8e-9, -3e38)]
EDGES = [(0, 1), (2, 0), (1, 2), (2, 2)]
POINTS = [1, 2, 3, 1, -4, 0.1, 6, 0.5]  # x, y, z, w of two points


def vertices(mesh):
    mesh.vertices.add(len(VERTICES))
    return mesh.vertices


def edges(mesh):
    mesh.vertices.add(3)
    mesh.edges.add(len(EDGES))
    return mesh.edges


def points(curve):
    spline = curve.splines.new("POLY")  # a new spline has one point already
    spline.points.add(len(POINTS) // 4 - 1)
    return spline.points


CASES = [
    pytest.param("mesh", vertices, "co", Vector3DList, VERTICES, lambda v: tuple(v.co), id="vertices co"),
    pytest.param("mesh", edges, "vertices", EdgeIndicesList, EDGES, lambda e: tuple(e.vertices),
                 id="edges vertices"),
    pytest.param("curve", points, "co", FloatList, POINTS, lambda p: tuple(p.co), id="points co"),
]


def elements(cls, values):
    """The values as the host reads them back: per element, in single precision where floats."""
    narrowed = list(cls.fromValues(values).getMemoryView())
    size = 4 if cls is FloatList else len(values[0])  # a curve point is x, y, z, w
    return [tuple(narrowed[i:i + size]) for i in range(0, len(narrowed), size)]


@pytest.fixture
def owner(mesh, curve):
    return {"mesh": mesh, "curve": curve}


@pytest.mark.parametrize("kind, make, attribute, cls, values, read", CASES)
def test_foreach_set_fills_the_host_from_a_list(owner, kind, make, attribute, cls, values, read):
    items = make(owner[kind])
    lst = cls.fromValues(values)
    items.foreach_set(attribute, lst.getMemoryView())
    assert [read(item) for item in items] == elements(cls, values)


@pytest.mark.parametrize("kind, make, attribute, cls, values, read", CASES)
def test_foreach_get_writes_into_the_list(owner, kind, make, attribute, cls, values, read):
    items = make(owner[kind])
    items.foreach_set(attribute, cls.fromValues(values).getMemoryView())
    target = cls.fromValues([values[0]] * len(values))
    view = target.getMemoryView()
    items.foreach_get(attribute, view)
    assert target == cls.fromValues(values)  # the list itself changed: the view is its buffer
    assert [read(item) for item in items] == elements(cls, values)


@pytest.mark.parametrize("kind, make, attribute, cls, values, read", CASES)
def test_the_view_hands_over_the_list_as_it_is_at_the_call(owner, kind, make, attribute, cls, values, read):
    items = make(owner[kind])
    lst = cls.fromValues(values)
    view = lst.getMemoryView()
    lst[0] = values[-1]  # the buffer stays, so the view sees the change
    items.foreach_set(attribute, view)
    assert [read(item) for item in items] == elements(cls, values[-1:] + values[1:])


@pytest.mark.parametrize("kind, make, attribute, cls, values, read", CASES)
@pytest.mark.parametrize("extra", [-1, 1])
def test_a_view_of_the_wrong_size_is_refused_and_nothing_moves(owner, kind, make, attribute, cls,
                                                              values, read, extra):
    items = make(owner[kind])
    items.foreach_set(attribute, cls.fromValues(values).getMemoryView())
    wrong = values[:extra] if extra < 0 else values + values[:extra]
    lst = cls.fromValues(wrong)
    with pytest.raises(RuntimeError):
        items.foreach_set(attribute, lst.getMemoryView())
    with pytest.raises(RuntimeError):
        items.foreach_get(attribute, lst.getMemoryView())
    assert lst == cls.fromValues(wrong)
    assert [read(item) for item in items] == elements(cls, values)


@pytest.mark.parametrize("change, seen", [
    # a new, larger buffer: the view shows its first elements, as many as it had
    (lambda lst: lst.extend(Vector3DList.fromValues([(9, 9, 9)] * 10000)), VERTICES),
    # nothing left to show: the host may refuse the view or take it as empty, but never reads the
    # elements that the list has given up
    (lambda lst: lst.clear(), [(0, 0, 0)] * len(VERTICES)),
])
def test_a_view_of_a_changed_list_shows_only_the_live_buffer(mesh, change, seen):
    mesh.vertices.add(len(VERTICES))
    lst = Vector3DList.fromValues(VERTICES)
    view = lst.getMemoryView()
    change(lst)
    before = list(lst)
    with contextlib.suppress(BufferError, RuntimeError):
        mesh.vertices.foreach_set("co", view)
    assert [tuple(v.co) for v in mesh.vertices] == elements(Vector3DList, seen)
    with contextlib.suppress(BufferError, RuntimeError):
        mesh.vertices.foreach_get("co", view)
    assert list(lst) == before


def test_a_mesh_round_trip_is_exact(mesh):
    source = Vector3DList.fromValues([(i * 0.1, -i / 3, i * 1e-7) for i in range(1000)])
    mesh.vertices.add(len(source))
    mesh.vertices.foreach_set("co", source.getMemoryView())
    back = Vector3DList(length=len(source))
    mesh.vertices.foreach_get("co", back.getMemoryView())
    assert back == source
    mesh.update()
    assert mesh.validate() is False  # nothing to correct
