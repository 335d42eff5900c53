"""Import-time behaviour of core_lists, each case in a fresh interpreter."""

import sys

import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl

ATTEMPT = """
    import sys, types
    {prepare}
    try:
        import kalvor.data_structures.lists.core_lists
    except Exception as error:
        print("refused:", type(error).__name__, error)
    print("loaded" if "kalvor.data_structures.lists.core_lists" in sys.modules else "absent")
"""

WITHOUT = """
    real = __import__("{module}", fromlist=["x"])
    fake = types.ModuleType("{module}")
    fake.__kv_exports__ = {{k: v for k, v in real.__kv_exports__.items() if k != "{name}"}}
    sys.modules["{module}"] = fake
"""

RELABELLED = """
    real = __import__("{module}", fromlist=["x"])
    fake = types.ModuleType("{module}")
    fake.__kv_exports__ = dict(real.__kv_exports__)
    fake.__kv_exports__["{name}"] = real.__kv_exports__["{other}"]
    sys.modules["{module}"] = fake
"""


@pytest.mark.parametrize("prepare, names", [
    ('sys.modules["kalvor.data_structures.lists.rawlist"] = None', "rawlist"),
    (WITHOUT.format(module="kalvor.math.conversion", name="toPyQuaternion"), "toPyQuaternion"),
    (WITHOUT.format(module="kalvor.data_structures.lists.utils", name="getValuesInSlice"),
     "getValuesInSlice"),
    (RELABELLED.format(module="kalvor.math.conversion", name="setVector3", other="setMatrix4"),
     "PyObject *(Matrix4 *, PyObject *)"),
    ('sys.modules["kalvor.math.conversion"] = None', "conversion"),
])
def test_a_missing_or_mismatched_sibling_fails_the_import(isolated, prepare, names):
    result = isolated(ATTEMPT.format(prepare=prepare))
    assert result.returncode == 0, result.stderr
    assert "refused:" in result.stdout and names in result.stdout
    assert result.stdout.strip().endswith("absent")


def test_class_members_exist_on_the_classes():
    for name in ("FloatList", "Vector3DList", "EdgeIndicesList"):
        cls = getattr(cl, name)
        for member in ("fromValues", "join", "fromListOrTuple"):
            assert callable(getattr(cls, member))
    assert callable(cl.Vector3DList.fromFloatList)
    assert not hasattr(cl.FloatList, "fromFloatList") and not hasattr(cl.Matrix4x4List, "fromFloatList")


SLOT_NAMES = _kvtest.listTableSlotNames()


def test_every_slot_has_a_name():
    assert len(SLOT_NAMES) == len(set(SLOT_NAMES)) == 35
    assert SLOT_NAMES[:4] == ("getPointer", "getElementSize", "getLength", "getCapacity")


@pytest.mark.parametrize("position, name", list(enumerate(SLOT_NAMES)), ids=SLOT_NAMES)
def test_a_table_with_an_empty_slot_fails_the_import_naming_it(position, name):
    with pytest.raises(ImportError) as raised:
        _kvtest.importWithEmptySlot(position)
    assert str(raised.value) == f"_kvtest_empty_slot.Throwaway: method-table slot {name} is empty"
    assert "_kvtest_empty_slot" not in sys.modules
