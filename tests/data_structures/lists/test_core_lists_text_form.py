import pytest

from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList


@pytest.mark.parametrize("values, text", [
    ([], "<FloatList []>"),
    ([0.5], "<FloatList [0.5]>"),
    ([0.1], "<FloatList [0.10000000149011612]>"),
    (list(range(19)), "<FloatList [" + ", ".join(f"{v}.0" for v in range(19)) + "]>"),
    (list(range(20)), "<FloatList [" + ", ".join(f"{v}.0" for v in range(20)) + ", ...]>"),
    (list(range(1000)), "<FloatList [" + ", ".join(f"{v}.0" for v in range(20)) + ", ...]>"),
])
def test_short_and_long_text(values, text):
    assert repr(FloatList.fromValues(values)) == text


@pytest.mark.parametrize("name, values, text", [
    ("BooleanList", [1, 0, 5], "<BooleanList [True, False, True]>"),
    ("UCharList", [255], "<UCharList [255]>"),
    ("EdgeIndicesList", [(1, 2)], "<EdgeIndicesList [(1, 2)]>"),
    ("Vector3DList", [(1, 2, 3)], "<Vector3DList [" + str(cl.Vector3DList.fromValues([(1, 2, 3)])[0]) + "]>"),
])
def test_each_class_shows_its_name_and_element_texts(name, values, text):
    assert repr(getattr(cl, name).fromValues(values)) == text


def test_a_subclass_shows_the_template_name_and_its_own_items():
    class Sub(FloatList):
        def __getitem__(self, index):
            return "item"

    assert repr(Sub(2)) == "<FloatList [item, item]>"


def test_an_error_of_item_access_passes_on():
    class Broken(FloatList):
        def __getitem__(self, index):
            raise RuntimeError("no items")

    with pytest.raises(RuntimeError, match="no items"):
        repr(Broken(1))
