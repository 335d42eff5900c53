"""PolygonIndexList against scripts that break it: fields changed into an inconsistent layout,
values and overrides that change the list while an operation runs, held memory views, and
subclasses overriding what native code calls. Nothing may read or write outside a buffer."""

import gc

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import UIntegerList, ULongList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

from polygontools import A, B, C, back_to_back, contents, layout, make

INCONSISTENT = "polygon index list is inconsistent"


def set_last_start(l, value):
    l.polyStarts[len(l.polyStarts) - 1] = value


BREAKERS = {
    "indices cleared": lambda l: l.indices.clear(),
    "indices shortened": lambda l: l.indices.remove(7),
    "lengths cleared": lambda l: l.polyLengths.clear(),
    "extra start": lambda l: l.polyStarts.append(100),
    "start far out": lambda l: set_last_start(l, 2 ** 32 - 1),
    "length far out": lambda l: l.polyLengths.__setitem__(0, 2 ** 32 - 1),
    "start plus length past the end": lambda l: l.polyLengths.__setitem__(2, 4),
}

OPERATIONS = {
    "item": lambda l: l[0],
    "last item": lambda l: l[-1],
    "repr": repr,
    "iteration": list,
    "copy": lambda l: l.copy(),
    "copy of copy": lambda l: repr(l.copy()),
    "copyWithNewOrder": lambda l: l.copyWithNewOrder(ULongList.fromValues([2, 1, 0]), False),
    "reversed": lambda l: l.reversed(),
    "repeated": lambda l: l.repeated(length=7),
    "slice": lambda l: l[::-1],
    "index": lambda l: l.index(C),
    "count": lambda l: l.count((9, 9, 9)),
    "remove": lambda l: l.remove(C),
    "membership": lambda l: C in l,
    "same-length replacement": lambda l: l.__setitem__(2, (1, 1, 1)),
    "longer replacement": lambda l: l.__setitem__(0, (1, 1, 1, 1, 1)),
    "shorter replacement": lambda l: l.__setitem__(-1, (1, 1, 1)),
    "removal": lambda l: _kvtest.polygonsRemoveElementAtIndex(l, 0),
    "extend by itself": lambda l: l.extend(l),
    "append": lambda l: l.append((1, 2, 3)),
    "addition": lambda l: l + l,
    "multiplication": lambda l: l * 3,
    "min": lambda l: l.getMinIndex(),
    "max": lambda l: l.getMaxIndex(),
}


@pytest.mark.parametrize("operation", OPERATIONS.values(), ids=list(OPERATIONS))
@pytest.mark.parametrize("breaker", BREAKERS.values(), ids=list(BREAKERS))
def test_inconsistent_layouts_raise_or_stay_inside(breaker, operation):
    l = make(A, B, C)
    breaker(l)
    try:
        result = operation(l)
    except ValueError as error:
        assert str(error) in (INCONSISTENT, "value is not in list",
                              "Cannot find a min value in a list with zero elements",
                              "Cannot find a max value in a list with zero elements")
    except (IndexError, NotImplementedError):
        pass
    else:
        if isinstance(result, PolygonIndexList):
            try:
                contents(result)
            except ValueError as error:
                assert str(error) == INCONSISTENT


class TestClearedIndices:
    @pytest.fixture
    def broken(self):
        l = make(A, B)
        l.indices.clear()
        return l

    @pytest.mark.parametrize("read", [lambda l: l[0], repr, list, lambda l: l.reversed()])
    def test_reads_raise(self, broken, read):
        with pytest.raises(ValueError, match=INCONSISTENT):
            read(broken)

    def test_copy_is_equally_inconsistent(self, broken):
        c = broken.copy()
        assert layout(c) == layout(broken)
        with pytest.raises(ValueError, match=INCONSISTENT):
            c[0]

    def test_append_still_makes_a_sound_polygon(self, broken):
        broken.append((4, 5, 6))
        assert broken[2] == (4, 5, 6)


class TestValuesThatChangeTheList:
    def test_iteration_of_the_value_clears_the_fields(self):
        l = make(A, B)

        class Clearing:
            def __len__(self):
                return 3

            def __iter__(self):
                l.indices.clear()
                l.polyStarts.clear()
                l.polyLengths.clear()
                return iter((7, 8, 9))

        l.append(Clearing())
        assert layout(l) == back_to_back([(7, 8, 9)])

    def test_value_that_iterates_shorter_the_second_time(self):
        class Shrinking:
            calls = 0

            def __len__(self):
                return 3

            def __iter__(self):
                Shrinking.calls += 1
                return iter((1, 2, 3) if Shrinking.calls == 1 else (1,))

        l = make(A)
        with pytest.raises(TypeError, match="cannot append value to this list"):
            l.append(Shrinking())
        assert layout(l) == back_to_back([A])

    def test_comparison_that_changes_the_list(self):
        l = make(A, B)

        class Index(int):
            def __ge__(self, other):
                l.indices.clear()
                return int(self) >= other

        l.append((Index(4), 5, 6))
        assert l[-1] == (4, 5, 6)

    def test_replacement_whose_items_shrink_the_list(self):
        l = make(A, B, C)

        class Sequence:
            def __len__(self):
                return 4

            def __getitem__(self, i):
                if i == 3:
                    l.polyStarts.clear()
                    l.polyLengths.clear()
                return i

        with pytest.raises(IndexError, match="list index out of range"):
            _kvtest.polygonsSetElementAtIndex(l, 2, Sequence())

    def test_replacement_whose_length_shrinks_the_list(self):
        l = make(A, B, C)

        class Polygon(tuple):
            def __len__(self):
                _kvtest.polygonsRemoveElementAtIndex(l, -1)
                return 3

        with pytest.raises(IndexError, match="list index out of range"):
            _kvtest.polygonsSetElementAtIndex(l, 2, Polygon((1, 2, 3)))
        assert contents(l) == [A, B]

    def test_item_conversions_that_run_code(self):
        l = make(A, B)

        class Number:
            def __init__(self, value):
                self.value = value

            def __int__(self):
                l.append((9, 9, 9))
                return self.value

        _kvtest.polygonsSetElementAtIndex(l, 0, [Number(4), Number(5), Number(6), Number(7)])
        assert layout(l) == back_to_back([(4, 5, 6, 7), B] + [(9, 9, 9)] * 4)

    def test_flag_whose_truth_empties_the_list(self):
        l = make(A, B)

        class Flag:
            def __bool__(self):
                l.polyStarts.clear()
                return True

        with pytest.raises(IndexError, match="Not all indices in the new order exist"):
            l.copyWithNewOrder(ULongList.fromValues([0, 1]), Flag())

    def test_flag_whose_truth_empties_the_order(self):
        l = make(A, B)
        newOrder = ULongList.fromValues([0, 1])

        class Flag:
            def __bool__(self):
                newOrder.clear()
                return True

        c = l.copyWithNewOrder(newOrder, Flag())
        assert len(c) == 0
        c.append(A)
        assert contents(c) == [A]

    def test_slice_bound_that_empties_the_list(self):
        l = make(A, B, C)

        class Bound:
            def __index__(self):
                l.polyStarts.clear()
                return 0

        assert len(l[Bound():]) == 0

    def test_iteration_of_a_list_being_emptied(self):
        l = make(A, B, C)
        seen = []
        for polygon in l:
            seen.append(polygon)
            _kvtest.polygonsRemoveElementAtIndex(l, -1)
        assert seen == [A, B]


class TestHeldMemoryViews:
    @pytest.mark.parametrize("field", ["indices", "polyStarts", "polyLengths"])
    def test_a_growth_refused_leaves_the_list_as_it_was(self, field):
        l = PolygonIndexList(3, 1)
        l.polyLengths[0] = 3
        view = memoryview(getattr(l, field).getMemoryView())
        with pytest.raises(BufferError):
            l.append((4, 5, 6))
        assert layout(l) == back_to_back([(0, 0, 0)])
        with pytest.raises(BufferError):
            l.extend(l)
        assert layout(l) == back_to_back([(0, 0, 0)])
        view.release()
        l.append((4, 5, 6))
        assert layout(l) == back_to_back([(0, 0, 0), (4, 5, 6)])


class Recording(PolygonIndexList):
    """Records the overridable calls that reach it and passes them on."""

    def __init__(self, *args):
        self.calls = []

    def append(self, value):
        self.calls.append(("append", value))
        return super().append(value)

    def index(self, value):
        self.calls.append(("index", value))
        return super().index(value)

    def copyWithNewOrder(self, newOrder, checkIndices=True):
        self.calls.append(("copyWithNewOrder", list(newOrder), checkIndices))
        return super().copyWithNewOrder(newOrder, checkIndices)


class TestOverrides:
    def test_extend_appends_through_the_override(self):
        l = Recording()
        l.extend([A, B])
        assert l.calls == [("append", A), ("append", B)] and contents(l) == [A, B]

    def test_bulk_extend_does_not_append(self):
        l = Recording()
        l.extend(make(A))
        assert l.calls == []

    def test_reordering_goes_through_the_override(self):
        l = Recording()
        l.extend(make(A, B, C))
        l[1:]
        l.reversed()
        l.repeated(length=4)
        assert l.calls == [("copyWithNewOrder", [1, 2], False), ("copyWithNewOrder", [2, 1, 0], False),
                           ("copyWithNewOrder", [0, 1, 2, 0], False)]

    def test_membership_and_remove_go_through_index(self):
        l = Recording()
        l.extend(make(A, B))
        assert B in l
        l.remove(A)
        assert [call[0] for call in l.calls] == ["index", "index"] and contents(l) == [B]

    def test_native_calls_honour_overrides(self):
        l = Recording()
        _kvtest.polygonsAppend(l, A)
        _kvtest.polygonsIndex(l, A)
        assert l.calls == [("append", A), ("index", A)]

    def test_python_methods_skip_overrides(self):
        l = Recording()
        PolygonIndexList.append(l, A)
        assert l.calls == []

    def test_instance_attribute_overrides(self):
        l = Recording()
        l.count = lambda value: 42
        assert _kvtest.polygonsCount(l, A) == 42

    @pytest.mark.parametrize("found, error", [
        ("x", ValueError), (None, ValueError), (2 ** 70, ValueError), (-1, ValueError),
    ])
    def test_remove_with_an_odd_index(self, found, error):
        class Odd(PolygonIndexList):
            def index(self, value):
                return found

        l = Odd()
        l.extend(make(A))
        with pytest.raises(error, match="value is not in list"):
            l.remove(A)
        assert len(l) == 1

    def test_remove_passes_other_errors_on(self):
        class Failing(PolygonIndexList):
            def index(self, value):
                raise KeyError("no")

        with pytest.raises(KeyError):
            Failing().remove(A)
        assert (A in Failing()) is False

    def test_remove_at_an_index_the_override_gives(self):
        class Second(PolygonIndexList):
            def index(self, value):
                return -2

        l = Second()
        l.extend(make(A, B, C))
        l.remove(C)
        assert contents(l) == [A, C]

    @pytest.mark.parametrize("result", [None, [A], 5, UIntegerList()])
    def test_list_results_of_overrides_are_checked(self, result):
        class Odd(PolygonIndexList):
            def copy(self):
                return result

            def copyWithNewOrder(self, newOrder, checkIndices=True):
                return result

        l = Odd()
        l.extend(make(A, B))
        with pytest.raises(TypeError):
            _kvtest.polygonsCopy(l)
        with pytest.raises(TypeError):
            l[0:1]
        with pytest.raises(TypeError):
            l.reversed()

    def test_subclass_result_of_an_override_is_accepted(self):
        class Own(PolygonIndexList):
            def copy(self):
                return Own()

        assert type(_kvtest.polygonsCopy(Own())) is Own

    def test_extend_override_that_empties_the_fields(self):
        class Emptying(PolygonIndexList):
            def extend(self, values):
                self.indices.clear()

        l = Emptying()
        l.append(A)
        assert _kvtest.polygonsExtend(l, [B]) is None
        with pytest.raises(ValueError, match=INCONSISTENT):
            l[0]


def test_cycles_through_subclass_instances_are_collected():
    class Holder(PolygonIndexList):
        pass

    l = Holder()
    l.append(A)
    l.me = l
    l.iterator = iter(l)
    del l
    gc.collect()


def test_collections_that_change_the_list_during_operations():
    """A collection can start at any allocation and its callbacks run Python code."""
    l = make(A, B, C)
    changes = [lambda: l.indices.clear(), lambda: l.polyStarts.append(2 ** 31),
               lambda: l.polyLengths.clear(), lambda: l.extend([A, B, C])]
    seen = []

    def change(phase, info):
        if phase == "start":
            seen.append(phase)
            changes[len(seen) % len(changes)]()

    threshold = gc.get_threshold()
    gc.callbacks.append(change)
    gc.set_threshold(1, 1, 1)
    try:
        for _ in range(3):
            for name, operation in OPERATIONS.items():
                try:
                    operation(l)
                except (ValueError, IndexError, NotImplementedError, OverflowError):
                    pass
    finally:
        gc.set_threshold(*threshold)
        gc.callbacks.remove(change)
    assert seen
