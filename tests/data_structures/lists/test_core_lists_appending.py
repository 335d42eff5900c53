import collections

import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import DoubleList, EdgeIndicesList, FloatList, Vector3DList

from listtools import CLASS_NAMES, filled


def capacity(lst):
    return _kvtest.fields(lst)[2]


def values(lst):
    return list(lst.getMemoryView())


Pair = collections.namedtuple("Pair", "a b")


class ListSubclass(list):
    pass


class Sized:
    """Reports `reported` through len() and yields `items` when iterated."""

    def __init__(self, items, reported=None):
        self.items = list(items)
        self.reported = len(self.items) if reported is None else reported

    def __len__(self):
        return self.reported

    def __iter__(self):
        return iter(self.items)


class TestAppend:
    def test_capacities_of_four_appends_to_an_empty_list(self):
        lst = FloatList()
        capacities = []
        for value in range(4):
            assert lst.append(value) is None
            capacities.append(capacity(lst))
        assert capacities == [3, 3, 3, 9]
        assert values(lst) == [0.0, 1.0, 2.0, 3.0]

    @pytest.mark.parametrize("name, value, read", [
        ("FloatList", 0.5, 0.5),
        ("IntegerList", 7.9, 7),
        ("BooleanList", 2, True),
        ("EdgeIndicesList", (4, 5), (4, 5)),
        ("Vector3DList", (1, 2, 3), (1.0, 2.0, 3.0)),
    ])
    def test_converts_with_the_class_conversion(self, name, value, read):
        lst = getattr(cl, name)()
        lst.append(value)
        element = _kvtest.elementAt(lst, 0)
        assert (tuple(element) if name == "Vector3DList" else element) == read

    def test_a_refused_value_changes_nothing(self):
        lst = filled(FloatList, [1, 2])
        with pytest.raises(TypeError):
            lst.append("x")
        assert values(lst) == [1.0, 2.0]

    @pytest.mark.parametrize("call", [lambda lst: lst.append(), lambda lst: lst.append(1, 2),
                                      lambda lst: lst.append(value=1)])
    def test_takes_exactly_one_positional_argument(self, call):
        with pytest.raises(TypeError):
            call(FloatList())

    def test_a_conversion_that_clears_the_list_stores_inside_the_new_buffer(self):
        lst = filled(FloatList, list(range(100)))

        class Shrinking:
            def __float__(self):
                lst.clear()
                return 5.0

        lst.append(Shrinking())
        assert len(lst) == 1 and capacity(lst) >= 1 and values(lst) == [5.0]


class TestExtendPaths:
    def test_an_empty_list_still_asks_for_room(self):
        lst = FloatList(length=3)
        lst.extend([])
        assert len(lst) == 3 and capacity(lst) == 7

    @pytest.mark.parametrize("source", [
        [1.0, 2, 3.5], (1.0, 2, 3.5), ListSubclass([1.0, 2, 3.5]),
        filled(FloatList, [1.0, 2, 3.5]), filled(DoubleList, [1.0, 2, 3.5]),
        Sized([1.0, 2, 3.5]), iter([1.0, 2, 3.5]), (v for v in [1.0, 2, 3.5]),
    ], ids=["list", "tuple", "list subclass", "same class", "other class", "sized", "iterator",
            "generator"])
    def test_every_path_appends_the_values(self, source):
        lst = filled(FloatList, [9])
        assert lst.extend(source) is None
        assert values(lst) == [9.0, 1.0, 2.0, 3.5]

    def test_named_tuple_takes_the_tuple_path(self):
        lst = EdgeIndicesList()
        lst.extend(Pair((1, 2), (3, 4)))
        assert [_kvtest.elementAt(lst, i) for i in range(2)] == [(1, 2), (3, 4)]

    def test_range_is_sized_and_grows_once(self):
        lst = FloatList()
        lst.extend(range(3))
        assert values(lst) == [0.0, 1.0, 2.0] and capacity(lst) == 7

    def test_extending_by_itself_doubles_it(self):
        lst = filled(FloatList, [1, 2, 3])
        lst.extend(lst)
        assert values(lst) == [1, 2, 3, 1, 2, 3]

    @pytest.mark.parametrize("source", [[1.0, "x", 3.0], (1.0, "x"), Sized([1.0, "x"])],
                             ids=["list", "tuple", "sized"])
    def test_sequence_paths_pass_the_conversion_error_on(self, source):
        lst = filled(FloatList, [1, 2])
        with pytest.raises(TypeError) as raised:
            lst.extend(source)
        assert str(raised.value) != "invalid input"
        assert values(lst) == [1.0, 2.0]

    def test_a_failing_len_passes_on(self):
        class BadLength(Sized):
            def __len__(self):
                raise ValueError("no length")

        lst = filled(FloatList, [1])
        with pytest.raises(ValueError, match="no length"):
            lst.extend(BadLength([2.0]))
        assert values(lst) == [1.0]

    @pytest.mark.parametrize("source", [iter([1.0, "x"]), 5, None, (v for v in [1.0, "x"])],
                             ids=["iterator", "number", "None", "generator"])
    def test_element_path_failures_are_invalid_input(self, source):
        lst = FloatList.fromValues([1, 2])
        with pytest.raises(TypeError, match="^invalid input$") as raised:
            lst.extend(source)
        assert raised.value.__context__ is not None
        assert values(lst) == [1.0, 2.0]

    def test_element_path_grows_as_appends_do(self):
        lst = FloatList()
        lst.extend(iter([1.0, 2.0, 3.0, 4.0]))
        assert capacity(lst) == 9


class TestSizedPathCounts:
    """The count len() reports sizes the one growth; the length counts what iteration produced."""

    @pytest.mark.parametrize("items, reported", [
        ([1.0, 2.0], 5),
        ([1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0], 1),
        ([1.0] * 40, 0),
    ], ids=["fewer than reported", "more than reported", "reports none"])
    def test_length_is_the_values_produced(self, items, reported):
        lst = filled(FloatList, [9])
        lst.extend(Sized(items, reported))
        assert values(lst) == [9.0] + items
        assert capacity(lst) >= len(lst)

    def test_extra_values_into_a_list_with_a_pinned_buffer_are_refused(self):
        lst = filled(FloatList, [9])
        view = memoryview(lst.getMemoryView())
        with pytest.raises(BufferError):
            lst.extend(Sized([1.0] * 10, 0))
        view.release()
        assert values(lst) == [9.0]


class TestExtendListAndTuple:
    @pytest.mark.parametrize("extend, values_", [
        (_kvtest.extendList, [1.0, 2.0]), (_kvtest.extendTuple, (1.0, 2.0)),
    ])
    def test_native_slots_append(self, extend, values_):
        lst = FloatList(length=0, capacity=2)
        assert extend(lst, values_) is None
        assert values(lst) == [1.0, 2.0] and capacity(lst) == 5

    @pytest.mark.parametrize("extend", [_kvtest.extendList, _kvtest.extendTuple])
    def test_none_has_no_len(self, extend):
        with pytest.raises(TypeError, match="^object of type 'NoneType' has no len\\(\\)$"):
            extend(FloatList(), None)

    @pytest.mark.parametrize("extend, wrong", [(_kvtest.extendList, (1.0,)),
                                               (_kvtest.extendTuple, [1.0])])
    def test_the_other_container_is_refused(self, extend, wrong):
        with pytest.raises(TypeError, match="Cannot convert"):
            extend(FloatList(), wrong)

    def test_a_list_shrunk_by_a_conversion_raises_index_error(self):
        source = [1.0, None, 3.0]

        class Shrinks:
            def __float__(self):
                del source[1:]
                return 2.0

        source[1] = Shrinks()
        lst = filled(FloatList, [9])
        with pytest.raises(IndexError):
            lst.extend(source)
        assert values(lst) == [9.0]

    def test_an_item_dropped_by_its_own_conversion_stays_alive(self):
        source = []

        class DropsItself:
            def __float__(self):
                source.clear()  # the list held the only other reference
                return float(len(source)) + 4.0

        source.append(DropsItself())
        lst = FloatList()
        lst.extend(source)
        assert values(lst) == [4.0]

    def test_a_conversion_that_clears_the_list_cannot_write_past_its_storage(self):
        lst = filled(FloatList, list(range(50)))

        class Clears:
            def __float__(self):
                lst.clear()
                return 1.0

        lst.extend([Clears()] + [2.0] * 20)
        assert values(lst) == [1.0] + [2.0] * 20 and capacity(lst) >= len(lst)


class TestAppendOverrides:
    def test_native_append_runs_the_override(self):
        calls = []

        class Recording(FloatList):
            def append(self, value):
                calls.append(value)

        lst = Recording()
        assert _kvtest.nativeAppend(lst, 1.0) is None
        lst.append(2.0)
        assert calls == [1.0, 2.0] and len(lst) == 0

    def test_only_the_element_path_calls_an_append_override(self):
        calls = []

        class Recording(FloatList):
            def append(self, value):
                calls.append(value)
                FloatList.append(self, value)

        lst = Recording()
        lst.extend([1.0, 2.0])
        lst.extend(Sized([3.0]))
        assert calls == []
        lst.extend(iter([4.0, 5.0]))
        assert calls == [4.0, 5.0] and values(lst) == [1.0, 2.0, 3.0, 4.0, 5.0]

    def test_a_raising_append_override_is_invalid_input_and_rolls_back(self):
        class Fussy(FloatList):
            def append(self, value):
                if value > 2:
                    raise ValueError("too big")
                FloatList.append(self, value)

        lst = Fussy()
        with pytest.raises(TypeError, match="^invalid input$") as raised:
            lst.extend(iter([1.0, 2.0, 3.0]))
        assert isinstance(raised.value.__context__, ValueError)
        assert len(lst) == 0

    def test_an_override_that_shortens_the_list_is_not_undone(self):
        class Clearing(FloatList):
            def append(self, value):
                self.clear()
                raise ValueError("cleared")

        lst = Clearing()
        FloatList.extend(lst, [1.0, 2.0, 3.0])
        with pytest.raises(TypeError, match="invalid input"):
            lst.extend(iter([4.0]))
        assert len(lst) == 0 and capacity(lst) >= len(lst)

    def test_native_extend_runs_the_override(self):
        class Swallowing(FloatList):
            def extend(self, values):
                return "swallowed"

        assert _kvtest.nativeExtend(Swallowing(), [1.0]) == "swallowed"


class TestAddition:
    def test_a_plain_list_on_the_left(self):
        result = [1.0, 2.0] + FloatList.fromValues([3])
        assert type(result) is FloatList and values(result) == [1.0, 2.0, 3.0]

    def test_the_sum_of_subclass_instances_is_the_class_itself(self):
        class Sub(FloatList):
            pass

        a, b = Sub(), Sub()
        a.extend([1.0])
        b.extend([2.0])
        result = a + b
        assert type(result) is FloatList and values(result) == [1.0, 2.0]

    def test_the_new_list_is_sized_for_both_operands_first(self):
        result = filled(FloatList, [1, 2]) + (3.0,)
        # capacity 3 up front; the tuple then exactly fills it, which asks grow for 3: 7.
        # Built from nothing, the two extensions would have left 5.
        assert values(result) == [1.0, 2.0, 3.0] and capacity(result) == 7

    def test_operands_are_unchanged(self):
        a, b = filled(FloatList, [1]), [2.0]
        a + b
        assert values(a) == [1.0] and b == [2.0]

    @pytest.mark.parametrize("make", [
        lambda lst: lst + 5, lambda lst: 5 + lst, lambda lst: lst + (v for v in [1.0]),
        lambda lst: lst + [1.0, "x"], lambda lst: lst + None, lambda lst: lst + Vector3DList(1),
    ], ids=["number right", "number left", "generator", "string item", "None", "other class"])
    def test_failures_are_message_less_not_implemented(self, make):
        lst = filled(FloatList, [1])
        with pytest.raises(NotImplementedError) as raised:
            make(lst)
        assert str(raised.value) == "" and raised.value.args == ()
        assert raised.value.__context__ is not None
        assert values(lst) == [1.0]

    def test_sizes_that_cannot_add_up_give_the_items_of_both(self):
        lst = filled(FloatList, [1]) + Sized([2.0], reported=2**62) + Sized([3.0], reported=2**63 - 1)
        assert values(lst) == [1.0, 2.0, 3.0]


class TestInPlaceAddition:
    def test_adding_itself_doubles_it_and_keeps_the_object(self):
        lst = filled(FloatList, [1, 2])
        before = lst
        lst += lst
        assert lst is before and values(lst) == [1.0, 2.0, 1.0, 2.0]

    def test_a_number_raises_and_leaves_the_list(self):
        lst = filled(FloatList, [1, 2])
        with pytest.raises(NotImplementedError) as raised:
            lst += 5
        assert str(raised.value) == "" and values(lst) == [1.0, 2.0]
        assert isinstance(raised.value.__context__, TypeError)

    def test_calls_an_extend_override(self):
        calls = []

        class Recording(FloatList):
            def extend(self, values_):
                calls.append(values_)

        lst = Recording()
        lst += [1.0]
        assert calls == [[1.0]] and len(lst) == 0

    def test_leaves_the_list_as_extend_left_it(self):
        lst = filled(FloatList, [1])
        with pytest.raises(NotImplementedError):
            lst += [2.0, "x"]
        assert values(lst) == [1.0]


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_every_class_appends_and_extends_raw_copies_of_itself(name):
    cls = getattr(cl, name)
    source = cls(3)
    _kvtest.replaceWithZeros(source, 3)
    lst = cls()
    lst.extend(source)
    lst.extend(lst)
    result = lst + source
    assert (len(lst), len(result), type(result)) == (6, 9, cls)


class TestConversionsThatChangeTheList:
    """A conversion may run Python code on the list being extended: each value goes to the end the
    list has when its conversion returns."""

    @staticmethod
    def changing(lst, change):
        class Changes:
            def __float__(self):
                change(lst)
                return 2.0

        return Changes()

    SOURCES = [list, tuple, Sized]
    OPERATIONS = [
        ("extend", lambda lst, values: lst.extend(values)),
        ("+=", lambda lst, values: lst.__iadd__(values)),
        ("native", _kvtest.nativeExtend),
    ]

    @pytest.mark.parametrize("source", SOURCES, ids=["list", "tuple", "sized"])
    @pytest.mark.parametrize("name, extend", OPERATIONS, ids=[o[0] for o in OPERATIONS])
    @pytest.mark.parametrize("start, change, result", [
        ([1.0] * 10, lambda lst: lst.clear(), [2.0, 3.0]),
        ([], lambda lst: lst.append(5.0), [5.0, 2.0, 3.0]),
        ([1.0, 4.0], lambda lst: lst.append(5.0), [1.0, 4.0, 5.0, 2.0, 3.0]),
        ([1.0] * 10, lambda lst: lst.extend([7.0] * 30), [1.0] * 10 + [7.0] * 30 + [2.0, 3.0]),
        ([1.0] * 10, lambda lst: lst.remove(1.0), [1.0] * 9 + [2.0, 3.0]),
    ], ids=["clears", "appends to empty", "appends", "grows past the room", "shortens"])
    def test_values_follow_what_the_list_holds(self, source, name, extend, start, change, result):
        lst = FloatList.fromValues(start)
        extend(lst, source([self.changing(lst, change), 3.0]))
        assert values(lst) == result and capacity(lst) >= len(lst)

    @pytest.mark.parametrize("source", SOURCES, ids=["list", "tuple", "sized"])
    def test_a_later_failure_drops_the_values_appended(self, source):
        lst = FloatList.fromValues([1.0, 2.0])
        with pytest.raises(TypeError):
            lst.extend(source([self.changing(lst, lambda l: None), 3.0, "x"]))
        assert values(lst) == [1.0, 2.0]

    @pytest.mark.parametrize("source", SOURCES, ids=["list", "tuple", "sized"])
    def test_a_later_failure_after_a_clear_keeps_no_stale_elements(self, source):
        lst = FloatList.fromValues([1.0] * 10)
        with pytest.raises(TypeError):
            lst.extend(source([self.changing(lst, lambda l: l.clear()), "x"]))
        assert values(lst) == [2.0]

    @pytest.mark.parametrize("source", SOURCES, ids=["list", "tuple", "sized"])
    def test_untouched_lists_keep_their_capacities(self, source):
        lst = FloatList.fromValues([1.0, 2.0])
        lst.extend(source([3.0, 4.0, 5.0]))
        assert values(lst) == [1.0, 2.0, 3.0, 4.0, 5.0] and capacity(lst) == 11

    def test_a_conversion_that_pins_the_buffer_is_refused_when_room_runs_out(self):
        held = []
        lst = FloatList.fromValues([])
        values_ = [self.changing(lst, lambda l: held.append(memoryview(l.getMemoryView())))]
        values_ += [3.0] * 5
        with pytest.raises(BufferError):
            lst.extend(Sized(values_, reported=0))
        held.pop().release()
        assert len(lst) == 0
