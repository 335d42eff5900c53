"""PolygonIndexList: construction, fields, appending and extending, copying, searching, and reading,
replacing and removing one polygon (through the Python faces and the native slots)."""

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import UIntegerList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

from polygontools import A, B, C, back_to_back, contents, layout, make


class Sub(PolygonIndexList):
    pass


class TestModule:
    def test_classes_and_table(self, isolated):
        result = isolated("""
            from kalvor.data_structures.lists import polygon_index_list as m
            print(m.PolygonIndexList.__module__, m.PolygonIndexList.__name__)
            print(m.PolygonIndexListIterator.__module__, m.PolygonIndexListIterator.__name__)
            print("__kv_table__" in m.PolygonIndexList.__dict__, hasattr(m, "__kv_exports__"))
        """)
        assert result.returncode == 0, result.stderr
        assert result.stdout.split("\n")[:3] == [
            "kalvor.data_structures.lists.polygon_index_list PolygonIndexList",
            "kalvor.data_structures.lists.polygon_index_list PolygonIndexListIterator",
            "True False"]

    def test_not_a_typed_list(self):
        from kalvor.data_structures.lists.rawlist import RawList
        assert not issubclass(PolygonIndexList, RawList)


class TestConstruction:
    def test_empty(self):
        l = PolygonIndexList()
        assert len(l) == 0 and _kvtest.polygonsGetLength(l) == 0
        assert layout(l) == ([], [], [])

    @pytest.mark.parametrize("args, kwargs", [((6, 2), {}), ((), {"indicesAmount": 6, "polygonAmount": 2}),
                                              ((6,), {"polygonAmount": 2})])
    def test_counts_allocate_zeroed_fields(self, args, kwargs):
        l = PolygonIndexList(*args, **kwargs)
        assert len(l) == 2
        assert layout(l) == ([0] * 6, [0, 0], [0, 0])

    @pytest.mark.parametrize("args", [(-1,), (0, -1)])
    def test_negative_count(self, args):
        with pytest.raises(ValueError, match="Length has to be >= 0"):
            PolygonIndexList(*args)

    @pytest.mark.parametrize("args, kwargs", [((1, 2, 3), {}), ((), {"other": 1}), ((1,), {"indicesAmount": 1})])
    def test_argument_binding(self, args, kwargs):
        with pytest.raises(TypeError):
            PolygonIndexList(*args, **kwargs)

    def test_native_create(self):
        l = _kvtest.createPolygonIndexList(4, 1)
        assert type(l) is PolygonIndexList and layout(l) == ([0] * 4, [0], [0])

    def test_fields_are_live_read_only_uinteger_lists(self):
        l = make(A)
        assert all(type(getattr(l, name)) is UIntegerList for name in ("indices", "polyStarts", "polyLengths"))
        assert l.indices is l.indices
        for name in ("indices", "polyStarts", "polyLengths"):
            with pytest.raises(AttributeError):
                setattr(l, name, UIntegerList())
        l.indices[0] = 9
        assert l[0] == (9, 1, 2)


class TestAppend:
    def test_appends_back_to_back(self):
        l = PolygonIndexList()
        assert l.append((0, 1, 2)) is None
        assert layout(l) == ([0, 1, 2], [0], [3])
        l.append([2, 3, 4, 5])
        assert layout(l) == ([0, 1, 2, 2, 3, 4, 5], [0, 3], [3, 4])

    @pytest.mark.parametrize("value", [(0, 1), (), (0, -1, 2), (0, 1.0, 2), [0, None, 2][:2]])
    def test_invalid_polygon(self, value):
        l = make(A)
        with pytest.raises(TypeError, match="cannot append value to this list"):
            l.append(value)
        assert layout(l) == back_to_back([A])

    @pytest.mark.parametrize("value, error", [
        ((0, "a", 2), TypeError),           # the comparison with 0 raises
        ((i for i in range(3)), TypeError),  # no length
        (5, TypeError),
        (None, TypeError),
        ((0, 1, 2 ** 32), OverflowError),
        ((0, 1, 2 ** 70), OverflowError),
    ])
    def test_errors_leave_the_list_unchanged(self, value, error):
        l = make(A)
        with pytest.raises(error):
            l.append(value)
        assert layout(l) == back_to_back([A])

    def test_overflow_message(self):
        with pytest.raises(OverflowError, match="value too large to convert to unsigned int"):
            PolygonIndexList().append((0, 1, 2 ** 32))

    def test_booleans_are_indices(self):
        l = PolygonIndexList()
        l.append((True, False, True))
        assert l[0] == (1, 0, 1)

    def test_any_sized_iterable(self):
        l = PolygonIndexList()
        l.append(range(4))
        l.append(UIntegerList.fromValues([7, 8, 9]))
        assert contents(l) == [(0, 1, 2, 3), (7, 8, 9)]

    def test_largest_index(self):
        l = PolygonIndexList()
        l.append((0, 1, 2 ** 32 - 1))
        assert l[0] == (0, 1, 4294967295)


class TestExtend:
    def test_sequence_of_polygons(self):
        l = make(A)
        l.extend([B, C])
        assert layout(l) == back_to_back([A, B, C])

    def test_stops_at_the_first_invalid_polygon(self):
        l = PolygonIndexList()
        with pytest.raises(TypeError, match="cannot append value to this list"):
            l.extend([(0, 1, 2), (1, 2), (3, 4, 5)])
        assert contents(l) == [(0, 1, 2)]

    @pytest.mark.parametrize("values", [5, None])
    def test_not_iterable(self, values):
        with pytest.raises(TypeError):
            PolygonIndexList().extend(values)

    def test_polygon_index_list_shifts_starts(self):
        l = make(A)
        l.extend(make((3, 4, 5, 6)))
        assert layout(l) == back_to_back([A, (3, 4, 5, 6)])

    def test_by_itself_doubles(self):
        l = make(A, B)
        l.extend(l)
        assert layout(l) == back_to_back([A, B, A, B])
        assert len(l.polyStarts) == 4

    def test_subclass_argument_takes_the_bulk_path(self):
        l = make(A)
        l.extend(Sub.fromValues([B]))
        assert layout(l) == back_to_back([A, B])

    def test_bulk_path_does_not_validate(self):
        other = PolygonIndexList(2, 1)
        other.polyLengths[0] = 2
        l = make(A)
        l.extend(other)
        assert contents(l) == [A, (0, 0)]

    def test_native_extend_same_type_rejects_other_objects(self):
        with pytest.raises(TypeError):
            _kvtest.polygonsExtendSameType(make(A), None)
        with pytest.raises(TypeError):
            _kvtest.polygonsExtendSameType(make(A), [A])


class TestCopy:
    def test_equal_fields_and_independent(self):
        l = make(A, B)
        c = l.copy()
        assert type(c) is PolygonIndexList and layout(c) == layout(l)
        c.append(C)
        c[0] = (9, 9, 9)
        assert layout(l) == back_to_back([A, B])

    def test_subclass_copy_is_plain(self):
        c = Sub.fromValues([A]).copy()
        assert type(c) is PolygonIndexList and contents(c) == [A]

    def test_empty_copy_grows_when_appended_to(self):
        c = PolygonIndexList().copy()
        assert layout(c) == ([], [], [])
        c.append(A)
        assert layout(c) == back_to_back([A])


class TestSearch:
    @pytest.mark.parametrize("value, position, count", [
        ((1, 2, 3), -1, 0),
        ((0, 1, 2), 0, 2),
        ([0, 1, 2], 0, 2),
        ((2, 3, 4, 5), 1, 1),
        ((2, 3, 4), -1, 0),
        ((), -1, 0),
        ((5, 6), 3, 1),   # values are not validated: a short polygon is found too
    ])
    def test_index_and_count(self, value, position, count):
        l = make(A, B, A)
        l.extend(PolygonIndexList.fromValues([]))
        short = PolygonIndexList(2, 1)
        short.indices[0], short.indices[1], short.polyLengths[0] = 5, 6, 2
        l.extend(short)
        assert l.index(value) == position
        assert l.count(value) == count

    @pytest.mark.parametrize("value, error", [((-1, 2, 3), OverflowError), ((0, "a", 1), TypeError),
                                              (5, TypeError), ((2 ** 32, 1, 2), OverflowError)])
    def test_conversion_errors_pass_on(self, value, error):
        l = make(A)
        with pytest.raises(error):
            l.index(value)
        with pytest.raises(error):
            l.count(value)

    def test_remove_first_match(self):
        l = make(A, B, A)
        assert l.remove(A) is None
        assert layout(l) == back_to_back([B, A])

    @pytest.mark.parametrize("value", [(9, 9, 9), (-1, 2, 3), "abc", 5])
    def test_remove_missing(self, value):
        l = make(A)
        with pytest.raises(ValueError, match="value is not in list"):
            l.remove(value)
        assert contents(l) == [A]


class TestElements:
    def test_get(self):
        l = make(A, B, C)
        assert l[0] == A and l[-1] == C and l[1] == B
        assert _kvtest.polygonsGetElementAtIndex(l, -2) == B

    @pytest.mark.parametrize("index", [3, -4, 2 ** 62])
    def test_get_out_of_range(self, index):
        with pytest.raises(IndexError, match="list index out of range"):
            _kvtest.polygonsGetElementAtIndex(make(A, B, C), index)

    @pytest.mark.parametrize("index", [0, -1])
    def test_empty_list(self, index):
        with pytest.raises(IndexError, match="list index out of range"):
            PolygonIndexList()[index]

    def test_huge_key(self):
        with pytest.raises(IndexError):
            make(A)[2 ** 70]

    @pytest.mark.parametrize("index, corrected", [(0, 0), (2, 2), (-1, 2), (-3, 0)])
    def test_try_correct_index(self, index, corrected):
        assert _kvtest.polygonsTryCorrectIndex(make(A, B, C), index) == corrected

    @pytest.mark.parametrize("index", [3, -4])
    def test_try_correct_index_out_of_range(self, index):
        with pytest.raises(IndexError, match="list index out of range"):
            _kvtest.polygonsTryCorrectIndex(make(A, B, C), index)

    def test_replace_longer_then_shorter(self):
        l = make((0, 1, 2), (3, 4, 5))
        l[0] = (7, 8, 9, 10)
        assert layout(l) == ([7, 8, 9, 10, 3, 4, 5], [0, 4], [4, 3])
        l[0] = (1, 2, 3)
        assert layout(l) == ([1, 2, 3, 3, 4, 5], [0, 3], [3, 3])

    @pytest.mark.parametrize("index, value", [(0, (9, 8, 7)), (1, (9, 8, 7)), (-1, (1, 1, 1, 1, 1)),
                                              (1, (4, 4, 4)), (0, (6, 6, 6, 6, 6, 6))])
    def test_replace_keeps_the_layout(self, index, value):
        polygons = [A, B, C]
        l = make(*polygons)
        l[index] = value
        polygons[index] = value
        assert layout(l) == back_to_back(polygons)

    def test_native_set_does_not_validate(self):
        l = make(A, B)
        _kvtest.polygonsSetElementAtIndex(l, 0, (4, 5))
        assert layout(l) == back_to_back([(4, 5), B])
        _kvtest.polygonsSetElementAtIndex(l, 1, [1.5, 2.9, 3, 4])  # converted as UIntegerList does
        assert l[1] == (1, 2, 3, 4)

    @pytest.mark.parametrize("value, error, message", [
        (("a", 1, 2), TypeError, "an integer is required"),
        ((-1, 1, 2), OverflowError, "can't convert negative value to unsigned int"),
        ((2 ** 32, 1, 2), OverflowError, "value too large to convert to unsigned int"),
        ((0, 1, 2, 3, 2 ** 32), OverflowError, "value too large"),
        (5, TypeError, None),
    ])
    def test_native_set_errors_leave_the_list_unchanged(self, value, error, message):
        l = make(A, B)
        with pytest.raises(error, match=message):
            _kvtest.polygonsSetElementAtIndex(l, 0, value)
        assert layout(l) == back_to_back([A, B])

    def test_native_same_length_takes_as_many_items_as_the_polygon_has(self):
        l = make(A, B)
        _kvtest.polygonsSetSameLength(l, 0, (7, 8, 9, 10, 11))
        assert layout(l) == back_to_back([(7, 8, 9), B])
        with pytest.raises(IndexError):
            _kvtest.polygonsSetSameLength(l, 1, (1, 2))
        assert layout(l) == back_to_back([(7, 8, 9), B])

    def test_native_different_length(self):
        l = make(A, B, C)
        _kvtest.polygonsSetDifferentLength(l, 1, (9, 9))
        assert layout(l) == back_to_back([A, (9, 9), C])

    @pytest.mark.parametrize("slot", ["polygonsSetSameLength", "polygonsSetDifferentLength"])
    @pytest.mark.parametrize("index", [-1, 2, 10])
    def test_native_uncorrected_index_is_refused(self, slot, index):
        l = make(A, B)
        with pytest.raises(IndexError, match="list index out of range"):
            getattr(_kvtest, slot)(l, index, (1, 2, 3))
        assert layout(l) == back_to_back([A, B])

    def test_remove_element(self):
        l = make((0, 1, 2), (3, 4, 5, 6))
        _kvtest.polygonsRemoveElementAtIndex(l, 0)
        assert layout(l) == ([3, 4, 5, 6], [0], [4])

    @pytest.mark.parametrize("index", [0, 1, 2, -1, -3])
    def test_remove_keeps_the_layout(self, index):
        polygons = [A, B, C]
        l = make(*polygons)
        _kvtest.polygonsRemoveElementAtIndex(l, index)
        del polygons[index]
        assert layout(l) == back_to_back(polygons)

    @pytest.mark.parametrize("index", [3, -4])
    def test_remove_out_of_range(self, index):
        l = make(A, B, C)
        with pytest.raises(IndexError, match="list index out of range"):
            _kvtest.polygonsRemoveElementAtIndex(l, index)
        assert len(l) == 3


class TestIsValueValid:
    @pytest.mark.parametrize("value, valid", [
        ((0, 1, 2), True), ([5, 5, 5, 5], True), ((True, False, True), True), (range(3), True),
        ((0, 1), False), ((), False), ((0, -1, 2), False), ((0, 1.0, 2), False),
        ((0, 2 ** 80, 1), True), ((0, -2 ** 80, 1), False),
    ])
    def test_values(self, value, valid):
        assert _kvtest.polygonsIsValueValid(PolygonIndexList(), value) is valid

    def test_short_values_are_not_looked_at(self):
        assert _kvtest.polygonsIsValueValid(PolygonIndexList(), ("a", None)) is False

    @pytest.mark.parametrize("value", [5, (0, "a", 1), (x for x in (0, 1, 2))])
    def test_errors_pass_on(self, value):
        with pytest.raises(TypeError):
            _kvtest.polygonsIsValueValid(PolygonIndexList(), value)
