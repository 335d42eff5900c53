"""Every public function of the list algorithm modules against random and adversarial arguments:
whatever they are given, they answer or raise, and never touch memory they do not own."""

import random

import pytest

from kalvor.algorithms.lists import repeat, reverse, sample, shuffle
from kalvor.data_structures.lists.core_lists import FloatList, Matrix4x4List, ULongList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.lists.rawlist import RawList

from listcases import polygons, typed


class Shrinking:
    """An integer whose conversion empties the list it was given."""

    def __init__(self, victim, value=3):
        self.victim, self.value = victim, value

    def __index__(self):
        del self.victim[:]
        return self.value


class OddFloatList(FloatList):
    """A typed list whose reversal and repetition answer with something else."""

    def repeated(self, **keywords):
        self.clear()
        return None

    def reversed(self):
        return self


class Liar(list):
    __class__ = FloatList


def pool():
    victim = [1, 2, 3]
    return [None, 0, 1, 3, -1, 2**70, -2**70, 2.5, float("nan"), True, "Float List", "Object List",
            "Polygon Index List", "Spline List", "Nope", "", b"Float List", [], victim,
            [object()] * 4, Shrinking(victim), (1, 2), FloatList.fromValues([1, 2]), Vector3DList(),
            typed("Matrix4x4List"), ULongList.fromValues([7]), polygons(), PolygonIndexList(),
            RawList(), OddFloatList.fromValues([3]), Liar([1]), object(), str, len, list.clear]


MODULES = {repeat: "Repeat", reverse: "Reverse", shuffle: "Shuffle", sample: "Sample"}
FUNCTIONS = {name: getattr(module, name) for module, operation in MODULES.items() for name in vars(module)
             if name.split("_")[0] in ("get" + operation + "Function", operation.lower())
             and getattr(module, name).__module__ == module.__name__}


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_random_arguments(name):
    function = FUNCTIONS[name]
    chooser = random.Random(name)
    for _ in range(400):
        values = pool()
        arguments = [chooser.choice(values) for _ in range(chooser.randrange(5))]
        try:
            result = function(*arguments)
        except Exception:
            continue
        if callable(result):
            try:
                result(*[chooser.choice(values) for _ in range(chooser.randrange(4))])
            except Exception:
                pass


def test_the_covered_functions():
    assert sorted(FUNCTIONS) == sorted([
        "getRepeatFunction", "repeat", "repeat_PythonList_NoCopy", "repeat_PythonList_Copy",
        "repeat_RawList", "repeat_PolygonIndexList", "getReverseFunction", "reverse",
        "reverse_PythonList", "reverse_ReversableList", "getShuffleFunction", "shuffle",
        "shuffle_PythonList", "shuffle_RawList", "shuffle_PolygonIndexList", "getSampleFunction",
        "sample", "sample_PythonList", "sample_RawList", "sample_PolygonIndexList"])


@pytest.mark.parametrize("variant", [repeat.repeat_PythonList_NoCopy, repeat.repeat_RawList,
                                     repeat.repeat_PolygonIndexList])
def test_a_class_claimed_by_an_object_is_not_believed(variant):
    with pytest.raises(TypeError, match="myList"):
        variant(Liar([1, 2]), 3)
    assert isinstance(Liar(), FloatList)
