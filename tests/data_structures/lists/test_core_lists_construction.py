import collections
import sys

import pytest

import _kvtest
from kalvor.data_structures.lists import convert
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList

from listtools import CLASS_NAMES, filled


def values(lst):
    return list(lst.getMemoryView())


def capacity(lst):
    return _kvtest.fields(lst)[2]


Pair = collections.namedtuple("Pair", "a b")


class ListSubclass(list):
    pass


class Sub(FloatList):
    pass


class TestFromListOrTuple:
    @pytest.mark.parametrize("source, expected", [
        ([], []), ((), []), ((1, 2.5), [1.0, 2.5]), (Pair(1, 2), [1.0, 2.0]),
        (ListSubclass([1, 2]), [1.0, 2.0]),
    ])
    def test_converts_each_item(self, source, expected):
        lst = FloatList.fromListOrTuple(source)
        assert type(lst) is FloatList and values(lst) == expected
        assert capacity(lst) == len(expected)

    @pytest.mark.parametrize("call", [
        lambda: FloatList.fromListOrTuple(None), lambda: FloatList.fromListOrTuple(range(3)),
        lambda: FloatList.fromListOrTuple(FloatList()), lambda: FloatList.fromListOrTuple(),
        lambda: FloatList.fromListOrTuple([], []), lambda: FloatList.fromListOrTuple(values=[]),
    ])
    def test_argument_errors(self, call):
        with pytest.raises(TypeError):
            call()

    def test_a_conversion_error_passes_unchanged(self):
        with pytest.raises(TypeError, match="must be real number, not str"):
            FloatList.fromListOrTuple([1.0, "a"])

    def test_a_source_shrunk_by_a_conversion_gives_the_items_converted(self):
        source = [1.0, None, 3.0, 4.0]

        class Shrinks:
            def __float__(self):
                del source[2:]
                return 2.0

        source[1] = Shrinks()
        lst = FloatList.fromListOrTuple(source)
        assert values(lst) == [1.0, 2.0]

    def test_an_item_dropped_by_its_own_conversion_stays_alive(self):
        source = []

        class DropsItself:
            def __float__(self):
                source.clear()
                return 4.0

        source.append(DropsItself())
        assert values(FloatList.fromListOrTuple(source)) == [4.0]

    def test_the_result_is_the_class_itself(self):
        assert type(Sub.fromListOrTuple([1.0])) is FloatList


@pytest.fixture
def converter(monkeypatch):
    """Replaces `convert.toFloatList` with `function` for the test."""
    def install(function):
        monkeypatch.setattr(convert, "toFloatList", function)
    return install


class TestFromValues:
    def test_lists_and_tuples_go_to_from_list_or_tuple(self, converter):
        converter(lambda value: pytest.fail("the converter is not asked"))
        assert values(FloatList.fromValues([1, 2])) == values(FloatList.fromListOrTuple([1, 2]))
        assert values(FloatList.fromValues(Pair(1, 2))) == [1.0, 2.0]
        with pytest.raises(TypeError):
            FloatList.fromValues(["a"])

    def test_uses_the_subclass_own_from_list_or_tuple(self):
        class Own(FloatList):
            @classmethod
            def fromListOrTuple(cls, values_):
                return "own"

        assert Own.fromValues([1.0]) == "own"

    def test_a_tuple_is_a_sequence_of_elements(self):
        with pytest.raises(TypeError, match="float"):
            Vector3DList.fromValues((1.0, 2.0, 3.0))
        lst = Vector3DList.fromValues(((1, 2, 3), (4, 5, 6)))
        assert values(lst) == [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]

    def test_returns_the_converter_result_unchanged(self, converter):
        seen = []
        marker = object()
        converter(lambda value: seen.append(value) or marker)
        source = iter([1.0])
        assert FloatList.fromValues(source) is marker
        assert seen == [source]

    def test_the_stand_in_converters_decline(self):
        for name in CLASS_NAMES:
            with pytest.raises(TypeError):
                getattr(convert, "to" + name)(iter([]))

    @pytest.mark.parametrize("refusal", [TypeError, ImportError, ModuleNotFoundError])
    def test_a_refusing_converter_falls_back_to_extend(self, converter, refusal):
        def refuse(value):
            raise refusal("no")

        converter(refuse)
        lst = Sub.fromValues(iter([1.0, 2.0]))
        assert type(lst) is FloatList and values(lst) == [1.0, 2.0]

    def test_other_converter_errors_reach_the_caller(self, converter):
        def refuse(value):
            raise ValueError("bad value")

        converter(refuse)
        with pytest.raises(ValueError, match="bad value"):
            FloatList.fromValues(iter([1.0]))

    def test_without_a_converter_function(self, monkeypatch):
        monkeypatch.delattr(convert, "toFloatList")
        assert values(FloatList.fromValues(range(2))) == [0.0, 1.0]

    def test_without_a_convert_module(self, monkeypatch):
        monkeypatch.setitem(sys.modules, "kalvor.data_structures.lists.convert", None)
        assert values(FloatList.fromValues(iter([1.0, 2.0]))) == [1.0, 2.0]

    def test_the_module_is_imported_anew_at_each_call(self, monkeypatch):
        replacement = type(sys)("kalvor.data_structures.lists.convert")
        replacement.toFloatList = lambda value: "replacement"
        monkeypatch.setitem(sys.modules, "kalvor.data_structures.lists.convert", replacement)
        assert FloatList.fromValues(iter([])) == "replacement"

    def test_fallback_errors_reach_the_caller(self):
        with pytest.raises(TypeError, match="^invalid input$"):
            FloatList.fromValues(5)

    def test_takes_one_positional_argument(self):
        with pytest.raises(TypeError):
            FloatList.fromValues(values=[1.0])


class TestJoin:
    def test_concatenates_in_order(self):
        a, b = filled(FloatList, [1, 2]), filled(FloatList, [3])
        assert values(FloatList.join(a, b)) == [1.0, 2.0, 3.0]
        assert values(FloatList.join(a, a)) == [1.0, 2.0, 1.0, 2.0]
        joined = FloatList.join(a)
        assert joined is not a and values(joined) == [1.0, 2.0]
        empty = FloatList.join()
        assert type(empty) is FloatList and len(empty) == 0

    def test_subclasses_join_into_the_class_itself(self):
        s = Sub()
        s.extend([5.0])
        result = Sub.join(s, filled(FloatList, [6]))
        assert type(result) is FloatList and values(result) == [5.0, 6.0]

    @pytest.mark.parametrize("call, message", [
        (lambda a: FloatList.join(a, [1.0]),
         "Cannot convert list to kalvor.data_structures.lists.core_lists.FloatList"),
        (lambda a: Vector3DList.join(a), "Cannot convert kalvor.data_structures.lists.core_lists."
                                         "FloatList to kalvor.data_structures.lists.core_lists.Vector3DList"),
        (lambda a: FloatList.join(a, None), "object of type 'NoneType' has no len()"),
        (lambda a: FloatList.join(a, other=a), "join() got an unexpected keyword argument 'other'"),
    ])
    def test_argument_errors(self, call, message):
        with pytest.raises(TypeError) as raised:
            call(filled(FloatList, [1]))
        assert str(raised.value) == message

    def test_the_capacity_follows_the_overwrite_rule(self):
        a = filled(FloatList, [1, 2])
        assert capacity(FloatList.join(a, a)) == 9

    # Overwriting source after source grows the new list once the copies fill it: 2 x total + 1,
    # also when only empty sources follow the last elements, and nothing to grow without sources.
    @pytest.mark.parametrize("lengths, expected", [
        ((), 0),
        ((0,), 1),
        ((0, 0, 0), 1),
        ((5,), 11),
        ((3, 0), 7),
        ((0, 4), 9),
        ((1, 2, 3), 13),
        ((2, 0, 2, 0), 9),
    ])
    def test_capacity_after_join(self, lengths, expected):
        sources = [filled(FloatList, [float(len(lengths) * 10 + k) for k in range(n)]) for n in lengths]
        joined = FloatList.join(*sources)
        assert capacity(joined) == expected
        assert list(joined) == [value for source in sources for value in source]

    @pytest.mark.parametrize("name", CLASS_NAMES)
    def test_every_class_joins_raw_copies(self, name):
        cls = getattr(cl, name)
        source = cls(2)
        _kvtest.replaceWithZeros(source, 2)
        joined = cls.join(source, source)
        assert type(joined) is cls and len(joined) == 4
