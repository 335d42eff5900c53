import weakref

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, FloatList
from kalvor.data_structures.lists.rawlist import RawList

BASE = "kalvor.data_structures.lists.rawlist.RawList."


def test_construction_ignores_arguments():
    assert type(RawList()) is RawList
    assert type(RawList(1, x=2)) is RawList


def test_has_no_python_visible_operations():
    with pytest.raises(AttributeError):
        RawList().getLength
    with pytest.raises(AttributeError):
        RawList().anything = 1


@pytest.mark.parametrize("slot, result", [
    ("getPointer", None), ("getElementSize", 0), ("getLength", 0), ("getCapacity", 0),
])
def test_base_operations_report_unraisable_and_return_zero(unraisable, slot, result):
    with unraisable() as reports:
        assert _kvtest.rawListSlot(RawList(), slot) == result
    assert len(reports) == 1
    report = reports[0]
    assert report.exc_type is NotImplementedError
    assert report.exc_value.args == ()
    assert report.object == BASE + slot


def test_pool_reuses_released_instances_and_they_behave_as_new(unraisable):
    many = [RawList() for _ in range(25)]
    addresses = {id(obj) for obj in many}
    del many
    again = [RawList() for _ in range(25)]
    reused = addresses & {id(obj) for obj in again}
    assert 1 <= len(reused) <= 25
    with unraisable() as reports:
        for obj in again:
            assert type(obj) is RawList
            assert _kvtest.rawListSlot(obj, "getLength") == 0
    assert len(reports) == 25


def test_python_subclass_is_not_pooled_and_keeps_its_dictionary():
    class Sub(RawList):
        pass

    obj = Sub()
    obj.value = 3
    assert obj.value == 3 and isinstance(obj, RawList)


@pytest.mark.parametrize("base", [RawList, FloatList, EdgeIndicesList])
def test_a_finaliser_set_during_the_release_never_sees_the_released_object(base):
    # A weak reference's callback runs in the middle of the release, after the class's finaliser
    # was looked for; a typed list has freed its buffer by the time the base release runs.
    class Sub(base):
        pass

    revived = []

    def setFinaliser(reference):
        Sub.__del__ = lambda self: revived.append(self)

    obj = Sub(3) if base is not RawList else Sub()
    reference = weakref.ref(obj, setFinaliser)
    del obj
    assert reference() is None and revived == []


def test_slot_caller_refuses_other_objects():
    with pytest.raises(TypeError, match="Cannot convert int to kalvor.data_structures.lists.rawlist.RawList"):
        _kvtest.rawListSlot(3, "getLength")
