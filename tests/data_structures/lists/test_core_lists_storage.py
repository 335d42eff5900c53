import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists
from kalvor.data_structures.lists.core_lists import FloatList, Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.rawlist import RawList

from listtools import CLASS_NAMES, ELEMENT_SIZES, filled


def capacity(lst):
    return _kvtest.fields(lst)[2]


def test_module_publishes_classes_then_iterators_in_table_order():
    published = [name for name in vars(core_lists) if name.endswith(("List", "ListIterator"))]
    assert published == CLASS_NAMES + [name + "Iterator" for name in CLASS_NAMES]
    for name in CLASS_NAMES:
        cls = getattr(core_lists, name)
        assert issubclass(cls, RawList)
        assert cls.__module__ == "kalvor.data_structures.lists.core_lists"


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_element_sizes_and_len_agree_with_the_slots(name):
    list_class = getattr(core_lists, name)
    lst = list_class(3)
    size, length, cap, pointer = _kvtest.fields(lst)
    assert (size, length, cap) == (ELEMENT_SIZES[list_class.__name__], 3, 3)
    assert len(lst) == 3 and pointer != 0


@pytest.mark.parametrize("args, kwargs, length, cap", [
    ((), {}, 0, 0),
    ((5,), {}, 5, 5),
    ((5, 3), {}, 5, 5),
    ((), {"length": 2, "capacity": 10}, 2, 10),
    ((), {"capacity": 4}, 0, 4),
    ((True,), {}, 1, 1),
])
def test_constructor_lengths_and_capacities(args, kwargs, length, cap):
    lst = FloatList(*args, **kwargs)
    assert (len(lst), capacity(lst)) == (length, cap)


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((-1,), {}, ValueError, "Length has to be >= 0"),
    ((2.0,), {}, TypeError, None),
    ((1, 2, 3), {}, TypeError, "FloatList() takes from 0 to 2 positional arguments but 3 were given"),
    ((), {"size": 1}, TypeError, "FloatList() got an unexpected keyword argument 'size'"),
    ((1,), {"length": 1}, TypeError, "FloatList() got multiple values for argument 'length'"),
    ((2**63,), {}, OverflowError, None),
    ((2**62,), {}, MemoryError, None),
    ((0, 2**61), {}, MemoryError, None),
])
def test_constructor_errors(args, kwargs, error, message):
    with pytest.raises(error) as raised:
        FloatList(*args, **kwargs)
    if message is not None:
        assert str(raised.value) == message


@pytest.mark.parametrize("cls, length, cap, text", [
    (FloatList, 0, 0, "Length: 0, Capacity: 0, Size: 0 bytes"),
    (FloatList, 2, 10, "Length: 2, Capacity: 10, Size: 40 bytes"),
    (Vector3DList, 0, 10, "Length: 0, Capacity: 10, Size: 120 bytes"),
    (Matrix4x4List, 0, 10, "Length: 0, Capacity: 10, Size: 640 bytes"),
])
def test_status_reports_allocated_bytes(cls, length, cap, text):
    assert cls(length=length, capacity=cap).status() == text


@pytest.mark.parametrize("cap, request_, expected", [(5, 5, 11), (5, 4, 5), (0, 0, 1), (5, -3, 5)])
def test_grow_goes_to_twice_the_request_plus_one(cap, request_, expected):
    lst = FloatList(capacity=cap)
    assert _kvtest.grow(lst, request_) is None
    assert capacity(lst) == expected


def test_impossible_growth_keeps_the_list():
    lst = filled(FloatList, [1.0, 2.0])
    with pytest.raises(MemoryError):
        _kvtest.grow(lst, 2**62)
    with pytest.raises(MemoryError):
        _kvtest.grow(lst, 2**63 - 1)
    assert list(lst.getMemoryView()) == [1.0, 2.0] and capacity(lst) == 2


def test_copy_is_new_storage_of_twice_plus_one():
    source = filled(FloatList, [1, 2, 3, 4])
    copied = source.copy()
    assert copied.status() == "Length: 4, Capacity: 9, Size: 36 bytes"
    assert list(copied.getMemoryView()) == [1.0, 2.0, 3.0, 4.0]
    assert _kvtest.fields(copied)[3] != _kvtest.fields(source)[3]
    copied.getMemoryView()[0] = 9
    assert source.getMemoryView()[0] == 1.0
    assert capacity(FloatList().copy()) == 1


@pytest.mark.parametrize("length", [0, 1, 2, 63, 64, 65, 1000])
@pytest.mark.parametrize("name", ["UCharList", "DoubleList", "Matrix4x4List"])
def test_copy_capacity_is_twice_the_length_plus_one(name, length):
    source = getattr(core_lists, name)(length)
    _kvtest.replaceWithZeros(source, length)
    copied = source.copy()
    assert len(copied) == length and capacity(copied) == 2 * length + 1
    assert bytes(copied.getMemoryView()) == bytes(source.getMemoryView())


def test_clear_leaves_capacity_one():
    lst = Matrix4x4List(100)
    assert lst.clear() is None
    assert lst.status() == "Length: 0, Capacity: 1, Size: 64 bytes"


def test_shrink_to_length():
    lst = filled(FloatList, [1, 2])
    _kvtest.grow(lst, 10)
    _kvtest.shrinkToLength(lst)
    assert capacity(lst) == 2 and list(lst.getMemoryView()) == [1.0, 2.0]


class TestOverwrite:
    def test_inside_the_list_keeps_the_length(self):
        target = filled(FloatList, [0, 0, 0, 0])
        _kvtest.overwrite(target, filled(FloatList, [7, 8]), 1)
        assert list(target.getMemoryView()) == [0.0, 7.0, 8.0, 0.0]
        assert capacity(target) == 4

    def test_reaching_the_capacity_grows(self):
        target = FloatList(length=1, capacity=3)
        _kvtest.overwrite(target, filled(FloatList, [7, 8]), 1)
        assert len(target) == 3 and capacity(target) == 7

    def test_with_itself_at_its_length_appends_a_copy(self):
        lst = filled(FloatList, [1, 2, 3])
        _kvtest.overwrite(lst, lst, 3)
        assert list(lst.getMemoryView()) == [1, 2, 3, 1, 2, 3]

    def test_overlapping_copy_inside_its_own_buffer(self):
        lst = filled(FloatList, [1, 2, 3, 4])
        _kvtest.overwriteFromSelf(lst, 0, 3, 1)
        assert list(lst.getMemoryView()) == [1, 1, 2, 3]

    @pytest.mark.parametrize("index", [-1, 5, 2**62])
    def test_positions_outside_the_list_are_refused(self, index):
        lst = filled(FloatList, [1, 2, 3, 4])
        with pytest.raises(IndexError):
            _kvtest.overwrite(lst, filled(FloatList, [7]), index)
        assert list(lst.getMemoryView()) == [1, 2, 3, 4]

    def test_other_classes_are_refused(self):
        with pytest.raises(TypeError, match="Cannot convert NoneType to "
                                            "kalvor.data_structures.lists.core_lists.FloatList"):
            _kvtest.overwrite(FloatList(), None, 0)
        with pytest.raises(TypeError, match="Cannot convert kalvor.data_structures.lists.core_lists.DoubleList to "):
            _kvtest.overwrite(FloatList(), core_lists.DoubleList(1), 0)


def test_replace_array_adopts_a_buffer():
    lst = filled(FloatList, [1, 2])
    _kvtest.replaceWithZeros(lst, 3)
    assert list(lst.getMemoryView()) == [0.0, 0.0, 0.0] and capacity(lst) == 3


class TestSubclasses:
    def test_copy_of_a_subclass_is_the_template_class(self):
        class Points(Vector3DList):
            pass

        assert type(Points(2).copy()) is Vector3DList

    def test_native_clear_runs_a_python_override(self):
        calls = []

        class Tracked(FloatList):
            def clear(self):
                calls.append("clear")
                return "overridden"

        lst = Tracked(3)
        assert _kvtest.nativeClear(lst) == "overridden"
        assert calls == ["clear"] and len(lst) == 3

    def test_a_callable_stored_on_the_instance_redirects_native_calls(self):
        class Plain(FloatList):
            pass

        lst = Plain(3)
        assert _kvtest.nativeClear(lst) is None and len(lst) == 0
        lst.clear = lambda: "from instance"
        assert _kvtest.nativeClear(lst) == "from instance"

    def test_without_an_instance_dictionary_overrides_are_python_only(self):
        class Slotted(FloatList):
            __slots__ = ()

            def clear(self):
                return "python"

        lst = Slotted(3)
        assert lst.clear() == "python"
        assert _kvtest.nativeClear(lst) is None and len(lst) == 0

    @pytest.mark.parametrize("result", [[1.0], None, 5])
    def test_copy_override_must_return_a_list_of_the_class(self, result):
        class Odd(FloatList):
            def copy(self):
                return result

        with pytest.raises(TypeError, match="Cannot convert .* to kalvor.data_structures.lists.core_lists.FloatList"):
            _kvtest.nativeCopy(Odd(1))

    def test_copy_override_returning_a_subclass_instance_is_taken(self):
        class Sub(FloatList):
            def copy(self):
                return Sub(7)

        assert len(_kvtest.nativeCopy(Sub(1))) == 7

    def test_override_errors_propagate(self):
        class Broken(FloatList):
            def getMemoryView(self):
                raise RuntimeError("broken view")

        with pytest.raises(RuntimeError, match="broken view"):
            _kvtest.nativeGetMemoryView(Broken(1))
