"""PolygonIndexList: reordering (copyWithNewOrder, slices, reversed, repeated), extremes, the class
methods, the sequence protocol, the text form and the iterator."""

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import LongList, ULongList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList, PolygonIndexListIterator

from polygontools import A, B, C, back_to_back, contents, layout, make


class Sub(PolygonIndexList):
    pass


@pytest.fixture
def abc():
    return make(A, B, C)


def order(*positions):
    return ULongList.fromValues(list(positions))


class TestCopyWithNewOrder:
    def test_reorders_with_repeats(self, abc):
        c = abc.copyWithNewOrder(order(2, 0, 2))
        assert type(c) is PolygonIndexList
        assert layout(c) == ([5, 6, 7, 0, 1, 2, 5, 6, 7], [0, 3, 6], [3, 3, 3])
        assert layout(abc) == back_to_back([A, B, C])

    @pytest.mark.parametrize("source", [(), (A, B)])
    def test_empty_order(self, source):
        assert len(make(*source).copyWithNewOrder(order())) == 0

    @pytest.mark.parametrize("check", [True, False, 0, None])
    def test_empty_list_with_an_order(self, check):
        with pytest.raises(IndexError, match="Not all indices in the new order exist"):
            PolygonIndexList().copyWithNewOrder(order(0), check)

    @pytest.mark.parametrize("kwargs", [{}, {"checkIndices": True}, {"checkIndices": False},
                                        {"checkIndices": 0}, {"checkIndices": None}])
    @pytest.mark.parametrize("positions", [(0, 3), (3,), (2 ** 64 - 1, 0)])
    def test_entries_beyond_the_polygons_always_raise(self, abc, kwargs, positions):
        with pytest.raises(IndexError, match="Not all indices in the new order exist"):
            abc.copyWithNewOrder(order(*positions), **kwargs)

    @pytest.mark.parametrize("newOrder", [None, [0, 1], LongList.fromValues([0]), ULongList])
    def test_order_must_be_a_ulong_list(self, abc, newOrder):
        with pytest.raises(TypeError):
            abc.copyWithNewOrder(newOrder)

    def test_keywords_and_binding(self, abc):
        assert contents(abc.copyWithNewOrder(newOrder=order(1), checkIndices=False)) == [B]
        with pytest.raises(TypeError):
            abc.copyWithNewOrder()
        with pytest.raises(TypeError):
            abc.copyWithNewOrder(order(0), True, 1)

    def test_truth_error_of_the_flag_passes_on(self, abc):
        class Undecided:
            def __bool__(self):
                raise RuntimeError("no truth")

        with pytest.raises(RuntimeError):
            abc.copyWithNewOrder(order(0), Undecided())

    def test_subclass_result_is_plain(self):
        assert type(Sub.fromValues([A]).copyWithNewOrder(order(0, 0))) is PolygonIndexList

    def test_native_call(self, abc):
        assert contents(_kvtest.polygonsCopyWithNewOrder(abc, order(1, 1), False)) == [B, B]
        with pytest.raises(TypeError):
            _kvtest.polygonsCopyWithNewOrder(abc, None)

    def test_more_indices_than_starts_can_address(self):
        big = PolygonIndexList(2 ** 20, 1)
        big.polyLengths[0] = 2 ** 20
        with pytest.raises(OverflowError, match="polygon index list is too long"):
            big.copyWithNewOrder(ULongList.fromValues([0]).repeated(length=2 ** 12))


class TestSlices:
    @pytest.mark.parametrize("key, expected", [
        (slice(1, None), [B, C]), (slice(None, None, -1), [C, B, A]), (slice(None, None, 2), [A, C]),
        (slice(-1, None), [C]), (slice(5, None), []), (slice(-100, 100), [A, B, C]),
        (slice(2, 0, -1), [C, B]),
    ])
    def test_select(self, abc, key, expected):
        result = abc[key]
        assert type(result) is PolygonIndexList
        assert layout(result) == back_to_back(expected)

    def test_zero_step(self, abc):
        with pytest.raises(ValueError):
            abc[::0]

    def test_native_slot(self, abc):
        assert contents(_kvtest.polygonsGetValuesInSlice(abc, slice(0, 2))) == [A, B]
        with pytest.raises(TypeError):
            _kvtest.polygonsGetValuesInSlice(abc, 1)


class TestReversedAndRepeated:
    def test_reversed(self, abc):
        assert layout(abc.reversed()) == back_to_back([C, B, A])
        assert len(PolygonIndexList().reversed()) == 0

    @pytest.mark.parametrize("kwargs, expected", [
        ({"length": 5}, [A, B, C, A, B]), ({"amount": 2}, [A, B, C, A, B, C]), ({"length": 2}, [A, B]),
        ({"length": 4, "amount": 0}, []), ({"amount": 0}, []), ({"length": 3}, [A, B, C]),
        ({"length": 0}, []),
    ])
    def test_repeated(self, abc, kwargs, expected):
        assert layout(abc.repeated(**kwargs)) == back_to_back(expected)

    @pytest.mark.parametrize("kwargs, message", [
        ({}, "'length' or 'amount' has to be non-negative"),
        ({"length": 2, "amount": 2}, "Can only evaluate one parameter of 'length' and 'amount'"),
    ])
    def test_repeated_argument_errors(self, abc, kwargs, message):
        with pytest.raises(ValueError, match=message):
            abc.repeated(**kwargs)

    def test_repeated_empty_list(self):
        with pytest.raises(ValueError, match="Cannot repeat a list with zero elements to something longer"):
            PolygonIndexList().repeated(length=3)
        assert len(PolygonIndexList().repeated(amount=3)) == 0

    @pytest.mark.parametrize("call", [lambda l: l.repeated(length=2.0), lambda l: l.repeated(2),
                                      lambda l: l.repeated(size=2)])
    def test_repeated_binding(self, abc, call):
        with pytest.raises(TypeError):
            call(abc)


class TestExtremes:
    def test_min_and_max(self, abc):
        assert abc.getMinIndex() == 0 and abc.getMaxIndex() == 7

    @pytest.mark.parametrize("method, word", [("getMinIndex", "min"), ("getMaxIndex", "max")])
    def test_without_indices(self, method, word):
        with pytest.raises(ValueError, match="Cannot find a {} value in a list with zero elements".format(word)):
            getattr(PolygonIndexList(), method)()


class TestClassMethods:
    @pytest.mark.parametrize("cls", [PolygonIndexList, Sub])
    def test_plain_results(self, cls, abc):
        assert type(cls.fromValues([A])) is PolygonIndexList
        joined = cls.join(abc, [A])
        assert type(joined) is PolygonIndexList and layout(joined) == back_to_back([A, B, C, A])

    def test_from_values_of_a_list(self, abc):
        assert layout(PolygonIndexList.fromValues(abc)) == layout(abc)

    def test_join_nothing(self):
        assert len(PolygonIndexList.join()) == 0

    def test_join_invalid(self, abc):
        with pytest.raises(TypeError, match="cannot append value to this list"):
            PolygonIndexList.join(abc, [(0, 1)])
        with pytest.raises(TypeError):
            PolygonIndexList.join(abc, values=abc)


class TestProtocol:
    def test_key_types(self, abc):
        with pytest.raises(TypeError, match="expected int or slice"):
            abc["a"]
        with pytest.raises(TypeError, match="expected int or slice"):
            abc[1.0]

    @pytest.mark.parametrize("key, value, message", [
        (0, (1, 2), "not valid polygon indices"),
        (slice(0, 1), ((1, 2, 3),), "not valid polygon indices"),
        (10, (1, 2), "not valid polygon indices"),
        ("x", (1, 2, 3), "expected int"),
        (slice(0, 1), (1, 2, 3), "expected int"),
    ])
    def test_assignment_errors(self, abc, key, value, message):
        with pytest.raises(TypeError, match=message):
            abc[key] = value
        assert layout(abc) == back_to_back([A, B, C])

    def test_assignment(self, abc):
        abc[0] = (9, 8, 7, 6)
        abc[-1] = [1, 1, 1]
        assert layout(abc) == back_to_back([(9, 8, 7, 6), B, (1, 1, 1)])
        with pytest.raises(IndexError, match="list index out of range"):
            abc[3] = (1, 2, 3)

    @pytest.mark.parametrize("key", [0, -1, slice(None), "x"])
    def test_deletion(self, abc, key):
        with pytest.raises(NotImplementedError):
            del abc[key]
        assert len(abc) == 3

    @pytest.mark.parametrize("value, inside", [(B, True), ([2, 3, 4, 5], True), ((4, 5), False), (5, False),
                                               ((-1, 2, 3), False), (None, False), ("abc", False)])
    def test_membership(self, abc, value, inside):
        assert (value in abc) is inside

    def test_addition(self, abc):
        for result in (abc + [(7, 8, 9)], [(7, 8, 9)] + abc, abc + abc, (A,) + abc):
            assert type(result) is PolygonIndexList and len(result) in (4, 6)
        assert layout([(7, 8, 9)] + abc) == back_to_back([(7, 8, 9), A, B, C])
        assert layout(abc) == back_to_back([A, B, C])

    @pytest.mark.parametrize("other", [5, None, [(0, 1)], "abc"])
    def test_addition_failure(self, abc, other):
        with pytest.raises(NotImplementedError):
            abc + other
        with pytest.raises(NotImplementedError):
            other + abc

    def test_in_place_addition_rebinds(self, abc):
        before = abc
        abc += [(7, 8, 9)]
        assert abc is not before and len(abc) == 4 and len(before) == 3

    @pytest.mark.parametrize("product, expected", [
        (lambda l: l * 2, [A, B, C] * 2), (lambda l: 2 * l, [A, B, C] * 2),
        (lambda l: l * 0, []), (lambda l: l * -3, []), (lambda l: l * True, [A, B, C]),
    ])
    def test_multiplication(self, abc, product, expected):
        assert layout(product(abc)) == back_to_back(expected)

    @pytest.mark.parametrize("count, error", [(2.5, TypeError), ("a", TypeError), (None, TypeError)])
    def test_multiplication_errors(self, abc, count, error):
        with pytest.raises(error):
            abc * count

    def test_multiplication_uses_a_subclass_repeated(self):
        class Counting(PolygonIndexList):
            def repeated(self, **kwargs):
                return kwargs

        l = Counting()
        l.append(A)
        assert l * 3 == {"amount": 3} and -1 * l == {"amount": 0}

    def test_text_form(self, abc):
        assert repr(make(A, B)) == "<PolygonIndexList [(0, 1, 2), (2, 3, 4, 5)]>"
        assert repr(PolygonIndexList()) == "<PolygonIndexList []>"
        assert repr(Sub.fromValues([A])) == "<PolygonIndexList [(0, 1, 2)]>"
        assert str(abc) == repr(abc)

    def test_identity_comparison(self, abc):
        assert abc == abc and not (abc == abc.copy()) and abc != abc.copy()
        assert hash(abc) == hash(abc)


class TestIterator:
    def test_yields_tuples(self, abc):
        assert list(abc) == [A, B, C]
        assert list(PolygonIndexList()) == []

    def test_sees_polygons_appended_meanwhile(self, abc):
        seen = []
        for polygon in abc:
            seen.append(polygon)
            if len(seen) == 1:
                abc.append((8, 8, 8))
        assert seen == [A, B, C, (8, 8, 8)]

    def test_exhausted_iterator_resumes_after_growth(self):
        l = make(A)
        iterator = iter(l)
        assert next(iterator) == A
        with pytest.raises(StopIteration):
            next(iterator)
        l.append(B)
        assert next(iterator) == B

    def test_class(self, abc):
        iterator = PolygonIndexListIterator(abc)
        assert iter(iterator) is iterator and type(iter(abc)) is PolygonIndexListIterator
        assert list(PolygonIndexListIterator(source=abc)) == [A, B, C]

    @pytest.mark.parametrize("args, kwargs", [((None,), {}), (([A],), {}), ((), {}), ((1, 2), {}),
                                              ((), {"list": 1})])
    def test_construction_errors(self, args, kwargs):
        with pytest.raises(TypeError):
            PolygonIndexListIterator(*args, **kwargs)

    def test_subclass_iterator(self, abc):
        class Iterator(PolygonIndexListIterator):
            pass

        assert list(Iterator(abc)) == [A, B, C]
