"""The selection the list algorithm modules share: the variant follows the type of the data type's
default value, asked of the registry at every call; the data type name is checked first."""

import pytest

from kalvor.algorithms.lists import repeat, reverse, sample, shuffle
from kalvor.data_structures.lists.core_lists import FloatList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.lists.rawlist import RawList
from kalvor.sockets import info

from listcases import TYPED_NAMES, Counted, dataType, typedClass


class SubList(list):
    pass


class SubFloatList(FloatList):
    pass


class SubPolygonIndexList(PolygonIndexList):
    pass


# Each selector with the variant it gives per representation; repeat's Python list variant is the
# one without copies, since the test data types hold elements that are not copied.
SELECTORS = [
    pytest.param(repeat.getRepeatFunction, {"python": repeat.repeat_PythonList_NoCopy,
                                            "typed": repeat.repeat_RawList,
                                            "polygon": repeat.repeat_PolygonIndexList}, id="repeat"),
    pytest.param(reverse.getReverseFunction, {"python": reverse.reverse_PythonList,
                                              "typed": reverse.reverse_ReversableList,
                                              "polygon": reverse.reverse_ReversableList}, id="reverse"),
    pytest.param(shuffle.getShuffleFunction, {"python": shuffle.shuffle_PythonList,
                                              "typed": shuffle.shuffle_RawList,
                                              "polygon": shuffle.shuffle_PolygonIndexList}, id="shuffle"),
    pytest.param(sample.getSampleFunction, {"python": sample.sample_PythonList,
                                            "typed": sample.sample_RawList,
                                            "polygon": sample.sample_PolygonIndexList}, id="sample"),
]

# Each convenience function with the arguments it takes after the list.
CONVENIENCE = [
    pytest.param(repeat.repeat, (2,), id="repeat"),
    pytest.param(reverse.reverse, (), id="reverse"),
    pytest.param(shuffle.shuffle, (1,), id="shuffle"),
    pytest.param(sample.sample, (1, 1), id="sample"),
]

DEFAULTS = ([("python", list), ("python", SubList), ("typed", RawList), ("typed", SubFloatList),
             ("polygon", PolygonIndexList), ("polygon", SubPolygonIndexList)]
            + [("typed", typedClass(name)) for name in TYPED_NAMES])


def listDataType(makeDefault):
    return dataType(makeDefault, baseDataType="Object")


@pytest.mark.parametrize("selector, variants", SELECTORS)
@pytest.mark.parametrize("representation, makeDefault", DEFAULTS,
                         ids=[make.__name__ for _, make in DEFAULTS])
def test_the_default_value_type_selects_the_variant(selector, variants, representation, makeDefault):
    with listDataType(makeDefault) as name:
        assert selector(name) is variants[representation]


@pytest.mark.parametrize("selector, variants", SELECTORS)
@pytest.mark.parametrize("name, representation", [
    ("Float List", "typed"), ("Vector List", "typed"), ("Matrix List", "typed"),
    ("Edge Indices List", "typed"), ("Polygon Index List", "polygon"), ("Object List", "python")])
def test_registry_data_types(selector, variants, name, representation):
    assert selector(name) is variants[representation]
    assert selector(name) is selector(name)


@pytest.mark.parametrize("selector, variants", SELECTORS)
def test_typed_and_polygon_lists_take_the_published_functions(selector, variants):
    module = {repeat.getRepeatFunction: repeat, reverse.getReverseFunction: reverse,
              shuffle.getShuffleFunction: shuffle, sample.getSampleFunction: sample}[selector]
    for representation in ("typed", "polygon"):
        assert getattr(module, variants[representation].__name__) is variants[representation]


@pytest.mark.parametrize("selector, variants", SELECTORS)
@pytest.mark.parametrize("makeDefault", [tuple, str, lambda: 0, lambda: 1.5, lambda: None, object,
                                         lambda: (1, 2), bytearray],
                         ids=["tuple", "str", "int", "float", "None", "object", "pair", "bytearray"])
def test_other_defaults_raise_a_bare_not_implemented_error_on_every_call(selector, variants,
                                                                         makeDefault):
    counted = Counted(makeDefault)
    with listDataType(counted) as name:
        for _ in range(2):
            with pytest.raises(NotImplementedError) as raised:
                selector(name)
            assert raised.value.args == () and str(raised.value) == ""
    assert counted.calls == 2


class SubStr(str):
    pass


# Every function that selects, with the arguments it takes after the data type.
ALL_CALLS = [
    pytest.param(repeat.getRepeatFunction, (), id="repeat selector"),
    pytest.param(reverse.getReverseFunction, (), id="reverse selector"),
    pytest.param(repeat.repeat, ([], 2), id="repeat"),
    pytest.param(reverse.reverse, ([],), id="reverse"),
    pytest.param(shuffle.getShuffleFunction, (), id="shuffle selector"),
    pytest.param(sample.getSampleFunction, (), id="sample selector"),
    pytest.param(shuffle.shuffle, ([], 1), id="shuffle"),
    pytest.param(sample.sample, ([], 0, 1), id="sample"),
]


@pytest.mark.parametrize("call, rest", ALL_CALLS)
@pytest.mark.parametrize("name, typeName", [(b"Test Type", "bytes"), (SubStr("Test Type"), "SubStr"),
                                            (3, "int"), (["Test Type"], "list")])
def test_data_type_must_be_exactly_a_str_before_the_registry_is_asked(call, rest, name, typeName):
    counted = Counted(list)
    with listDataType(counted):
        with pytest.raises(TypeError) as raised:
            call(name, *rest)
    assert str(raised.value) == \
        "Argument 'dataType' has incorrect type (expected str, got {})".format(typeName)
    assert counted.calls == 0


@pytest.mark.parametrize("call, rest", ALL_CALLS)
def test_none_as_data_type_is_the_registry_s_to_answer(call, rest):
    with pytest.raises(KeyError, match="None"):
        call(None, *rest)


class RegistryFailure(Exception):
    pass


def failing():
    raise RegistryFailure("no default")


@pytest.mark.parametrize("call, rest", ALL_CALLS)
def test_registry_failures_pass_unchanged(call, rest):
    with listDataType(failing) as name:
        with pytest.raises(RegistryFailure, match="^no default$"):
            call(name, *rest)
    with pytest.raises(KeyError, match="unknown socket data type 'Nope'"):
        call("Nope", *rest)


@pytest.mark.parametrize("selector, variants", SELECTORS)
def test_each_selection_follows_the_registry_s_current_answer(selector, variants):
    answers = iter([list, FloatList, PolygonIndexList, tuple])
    with listDataType(lambda: next(answers)()) as name:
        assert selector(name) is variants["python"]
        assert selector(name) is variants["typed"]
        assert selector(name) is variants["polygon"]
        with pytest.raises(NotImplementedError):
            selector(name)


@pytest.mark.parametrize("function, rest", CONVENIENCE)
def test_convenience_functions_select_at_every_call(function, rest):
    counted = Counted(list)
    with listDataType(counted) as name:
        function(name, [1, 2], *rest)
        function(name, [1, 2], *rest)
    assert counted.calls == 2


def test_convenience_functions_take_keywords():
    assert repeat.repeat(length=3, myList=[1, 2], dataType="Object List") == [1, 2, 1]
    assert reverse.reverse(myList=[1, 2], dataType="Object List") == [2, 1]


@pytest.mark.parametrize("call, arguments, message", [
    (repeat.getRepeatFunction, (), "missing 1 required positional argument: 'dataType'"),
    (repeat.getRepeatFunction, ("Float List", True, 3), "takes from 1 to 2 positional arguments"),
    (repeat.repeat, ("Float List", []), "missing 1 required positional argument: 'length'"),
    (reverse.getReverseFunction, (), "takes exactly one argument"),
    (reverse.getReverseFunction, ("Float List", 1), "takes exactly one argument"),
    (reverse.reverse, ("Float List",), "missing 1 required positional argument: 'myList'"),
])
def test_wrong_argument_counts(call, arguments, message):
    with pytest.raises(TypeError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(*arguments)


@pytest.mark.parametrize("selector", [reverse.getReverseFunction, shuffle.getShuffleFunction,
                                      sample.getSampleFunction])
def test_one_argument_selectors_take_it_by_position_only(selector):
    with pytest.raises(TypeError, match="keyword"):
        selector(dataType="Vector List")


def test_repeat_selector_takes_keywords():
    assert repeat.getRepeatFunction(makeElementCopies=False, dataType="Float List") is \
        repeat.repeat_RawList


@pytest.mark.parametrize("module, names", [
    (repeat, ["functools", "islice", "cycle", "getSocketClass", "isCopyable", "toBaseDataType",
              "getCopyFunction", "getRepeatFunction", "repeat", "repeat_PythonList_NoCopy",
              "repeat_PythonList_Copy", "repeat_RawList", "repeat_PolygonIndexList"]),
    (reverse, ["getSocketClass", "getReverseFunction", "reverse", "reverse_PythonList",
               "reverse_ReversableList"]),
    (shuffle, ["random", "getSocketClass", "getShuffleFunction", "shuffle", "shuffle_PythonList",
               "shuffle_RawList", "shuffle_PolygonIndexList"]),
    (sample, ["shuffle_RawList", "getSocketClass", "getSampleFunction", "sample", "sample_PythonList",
              "sample_RawList", "sample_PolygonIndexList"]),
], ids=["repeat", "reverse", "shuffle", "sample"])
def test_module_attributes_in_the_order_the_module_binds_them(module, names):
    assert [name for name in vars(module) if not name.startswith("__")] == names
    assert module.getSocketClass is info.getSocketClass


def test_sample_shuffles_with_the_shuffle_module_s_function():
    assert sample.shuffle_RawList is shuffle.shuffle_RawList
    assert shuffle.random is __import__("random")
