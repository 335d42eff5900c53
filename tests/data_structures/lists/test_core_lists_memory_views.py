"""The attributes and tolist() of a list's memory view, against a memoryview of the same buffer."""

import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl

from listtools import CLASS_NAMES

VIEW_NAMES = [name for name in CLASS_NAMES if name != "EulerList"]
ATTRIBUTES = ["format", "itemsize", "shape", "ndim", "nbytes", "readonly"]


def made(name, length):
    lst = getattr(cl, name)(length)
    _kvtest.replaceWithZeros(lst, length)
    view = lst.getMemoryView()
    for i in range(len(view)):
        view[i] = (i * 7 + 1) % 100
    return lst, view


def described(view):
    return {name: getattr(view, name) for name in ATTRIBUTES} | {"tolist": view.tolist()}


@pytest.mark.parametrize("length", [0, 1, 3])
@pytest.mark.parametrize("name", VIEW_NAMES)
def test_every_view_describes_itself_as_a_memoryview_of_its_buffer(name, length):
    lst, view = made(name, length)
    with memoryview(view) as exported:
        assert described(view) == described(exported)


def test_float_list_view():
    view = cl.FloatList.fromValues([1, 2, 3]).getMemoryView()
    assert (view.format, view.itemsize, view.shape, view.ndim, view.nbytes, view.readonly) == (
        "f", 4, (3,), 1, 12, False)
    assert view.tolist() == [1.0, 2.0, 3.0]


def test_a_structured_view_is_flat():
    view = cl.Vector3DList.fromValues([(1, 2, 3), (4, 5, 6)]).getMemoryView()
    assert (view.shape, view.nbytes) == ((6,), 24)
    assert view.tolist() == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]


def test_a_list_that_became_shorter_exports_what_it_holds():
    lst = cl.FloatList.fromValues([1, 2, 3, 4])
    view = lst.getMemoryView()
    lst.remove(1.0)
    # len() agrees with the export: a caller that sizes its reads by len() stays inside the list
    assert len(view) == 3
    with memoryview(view) as exported:
        assert described(view) == described(exported)
    assert view.tolist() == [2.0, 3.0, 4.0]


def shorten(lst, keep):
    del lst[keep:]


def grow(lst, more):
    lst.extend(lst.repeated(amount=more))


# (class, elements at the view's making, change afterwards, items the view then shows)
REPR_CASES = [
    ("FloatList", [float(i) for i in range(1000)], lambda lst: shorten(lst, 10), 10),
    ("DoubleList", [1.0, 2.0], lambda lst: lst.clear(), 0),
    ("Vector3DList", [(1, 2, 3)] * 4, lambda lst: shorten(lst, 1), 3),
    ("EdgeIndicesList", [(0, 1), (1, 2), (2, 3)], lambda lst: lst.remove((1, 2)), 4),
    ("Matrix4x4List", [[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]] * 2,
     lambda lst: shorten(lst, 1), 16),
    # a longer list does not lengthen a view made before
    ("IntegerList", [1, 2, 3], lambda lst: grow(lst, 5), 3),
]


@pytest.mark.parametrize("name, elements, change, items", REPR_CASES,
                         ids=[case[0] for case in REPR_CASES])
def test_the_text_form_counts_what_len_counts(name, elements, change, items):
    lst = getattr(cl, name).fromValues(elements)
    view = lst.getMemoryView()
    change(lst)
    assert len(view) == items
    assert repr(view) == "<memory view of {}.{}, {} items of '{}'>".format(
        cl.__name__, name, items, view.format)


def test_tolist_releases_its_export():
    lst = cl.FloatList.fromValues([1, 2])
    lst.getMemoryView().tolist()
    _kvtest.grow(lst, 1000)  # would raise BufferError if an export were left
    assert _kvtest.fields(lst)[2] == 2001


@pytest.mark.parametrize("attribute", ATTRIBUTES)
def test_attributes_are_read_only(attribute):
    view = cl.FloatList(1).getMemoryView()
    with pytest.raises(AttributeError):
        setattr(view, attribute, getattr(view, attribute))
