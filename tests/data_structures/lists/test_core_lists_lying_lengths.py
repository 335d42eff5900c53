"""Typed lists against values whose __len__ lies. What a value really yields is what counts: a
claimed size is never reserved on trust, so a lie neither takes gigabytes nor turns into a
MemoryError; a length that is no length is the interpreter's own error, and a call that fails
leaves the list as it was."""

import os

import pytest

import liars
from kalvor.data_structures.lists.core_lists import (CharList, DoubleList, EdgeIndicesList, FloatList,
                                                     Vector3DList)

HERE = os.path.dirname(os.path.abspath(__file__))
HUGE, LARGE, NEGATIVE, UNFIT = 2 ** 62, 2 ** 31 - 1, -1, 2 ** 64
LIES = {"2**62": HUGE, "2**31-1": LARGE, "understated": 1}
BROKEN = {"-1": (NEGATIVE, ValueError), "2**64": (UNFIT, OverflowError)}

# class -> (items of the target list, items the lying value yields)
KINDS = {
    "char": (CharList, (1, 2, 3, 4), (5, 6, 7)),
    "float": (FloatList, (1.0, 2.0, 3.0, 4.0), (0.5, 1.5, 2.5)),
    "vector": (Vector3DList, ((1.0, 2.0, 3.0),) * 4, ((4.0, 5.0, 6.0), (7.0, 8.0, 9.0), (0.0, 0.0, 1.0))),
}


def lying(length, items):
    return liars.lying(length, items)


def plain(l):
    """The elements of a typed list as plain values, vectors as tuples."""
    return [tuple(e) if isinstance(l, Vector3DList) else e for e in l]


# Entry points that iterate the value: name -> call on a target list and a value, giving the result.
def extend(l, v):
    l.extend(v)
    return l


def addInPlace(l, v):
    l += v
    return l


ITERATING = {
    "extend": extend,
    "+ on the right": lambda l, v: l + v,
    "+ on the left": lambda l, v: v + l,
    "+=": addInPlace,
    "fromValues": lambda l, v: type(l).fromValues(v),
}


@pytest.mark.parametrize("length", LIES.values(), ids=list(LIES))
@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("name", list(ITERATING))
def test_a_lying_len_gives_the_items_really_yielded(name, kind, length):
    listClass, start, items = KINDS[kind]
    call = ITERATING[name]
    expected = plain(call(listClass.fromValues(start), items))
    assert plain(call(listClass.fromValues(start), lying(length, items))) == expected


@pytest.mark.parametrize("hint", [HUGE, LARGE, NEGATIVE, UNFIT])
@pytest.mark.parametrize("name", ["extend", "+=", "fromValues"])
def test_a_lying_length_hint_is_not_consulted(name, hint):
    call = ITERATING[name]
    expected = plain(call(FloatList.fromValues([1.0]), (0.5, 1.5)))
    assert plain(call(FloatList.fromValues([1.0]), liars.hinting(hint, (0.5, 1.5)))) == expected


def cause(error):
    """The error a call really ended in: the operators report theirs as the context of a message-less
    NotImplementedError."""
    return error.__context__ if isinstance(error, NotImplementedError) else error


@pytest.mark.parametrize("length, error", BROKEN.values(), ids=list(BROKEN))
@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("name", list(ITERATING))
def test_a_broken_len_raises_and_leaves_the_list(name, kind, length, error):
    listClass, start, items = KINDS[kind]
    l = listClass.fromValues(start)
    with pytest.raises((error, NotImplementedError)) as raised:
        ITERATING[name](l, lying(length, items))
    assert isinstance(cause(raised.value), error)
    assert plain(l) == plain(listClass.fromValues(start))


# Honest values past the part of a claim that is reserved up front end as they did when the claim
# was reserved whole: capacity 2 × length + 1 after the one growth for everything.
@pytest.mark.parametrize("count", [3, 5000])
@pytest.mark.parametrize("name", list(ITERATING))
def test_an_honest_len_ends_with_the_room_of_one_growth(name, count):
    items = tuple(float(i) for i in range(count))
    call = ITERATING[name]
    result = call(FloatList.fromValues([9.0] * 4), liars.lying(count, items))
    assert plain(result) == plain(call(FloatList.fromValues([9.0] * 4), items))
    n = len(result)
    assert result.status() == f"Length: {n}, Capacity: {2 * n + 1}, Size: {4 * (2 * n + 1)} bytes"


def test_an_honest_len_that_fits_the_room_keeps_it():
    l = DoubleList(capacity=10000)
    l.extend(liars.lying(5000, [1.0] * 5000))
    assert l.status() == "Length: 5000, Capacity: 10000, Size: 80000 bytes"


def test_an_honest_len_extends_a_list_its_last_conversion_exported():
    # An exact list of the same values is stored whole: the room a claim earns at its end is no
    # reason to refuse values that all fit.
    held = []
    target = DoubleList()

    class Exporting:
        def __float__(self):
            held.append(memoryview(target.getMemoryView()))
            return 9.0

    items = [1.0] * 1999 + [Exporting()]
    target.extend(liars.lying(len(items), items))
    assert len(target) == 2000 and target[-1] == 9.0
    held.clear()


def test_a_subclass_len_is_not_the_room_of_a_sum():
    class Claiming(FloatList):
        def __len__(self):
            return HUGE

    l = Claiming.fromValues([1.0, 2.0]) + FloatList.fromValues([3.0])
    assert type(l) is FloatList and plain(l) == [1.0, 2.0, 3.0]


# Assignments read the value by position up to its claimed length: an overstated one runs out of
# items, an understated one gives that many, an extended slice needs its own size.
def assignSlice(l, v):
    l[1:3] = v


def assignExtendedSlice(l, v):
    l[0:4:2] = v


ASSIGNMENTS = {
    "slice 2**62": (assignSlice, HUGE, IndexError),
    "slice 2**31-1": (assignSlice, LARGE, IndexError),
    "slice understated": (assignSlice, 1, 1),
    "slice -1": (assignSlice, NEGATIVE, ValueError),
    "slice 2**64": (assignSlice, UNFIT, OverflowError),
    "extended slice 2**62": (assignExtendedSlice, HUGE, ValueError),
    "extended slice 2**31-1": (assignExtendedSlice, LARGE, ValueError),
    "extended slice -1": (assignExtendedSlice, NEGATIVE, ValueError),
    "extended slice 2**64": (assignExtendedSlice, UNFIT, OverflowError),
}


@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("name", list(ASSIGNMENTS))
def test_assignments_read_up_to_the_claim(kind, name):
    call, length, outcome = ASSIGNMENTS[name]
    listClass, start, items = KINDS[kind]
    l = listClass.fromValues(start)
    if isinstance(outcome, int):
        expected = listClass.fromValues(start)
        call(expected, items[:outcome])
        call(l, lying(length, items))
        assert plain(l) == plain(expected)
        return
    with pytest.raises(outcome):
        call(l, lying(length, items))
    assert plain(l) == plain(listClass.fromValues(start))


@pytest.mark.parametrize("name, call", [
    ("append", lambda l, v: l.append(v)),
    ("insert", lambda l, v: l.insert(1, v)),
    ("fromValues", lambda l, v: EdgeIndicesList.fromValues([v])),
])
@pytest.mark.parametrize("length", [HUGE, LARGE, NEGATIVE, UNFIT])
def test_an_element_of_a_lying_length(name, call, length):
    l = EdgeIndicesList.fromValues([(1, 2)])
    with pytest.raises((TypeError, ValueError, OverflowError)):
        call(l, lying(length, (1, 2)))
    assert plain(l) == [(1, 2)]


# Taken on trust, 2**31 - 1 chars are a 2 GiB buffer, grown to twice that and copied: more than a
# host under memory pressure has, and seconds spent before the items are even read.
LIMITED_OUTCOMES = {
    "extend": "[1, 2, 3, 4, 5, 6, 7]", "+ on the right": "[1, 2, 3, 4, 5, 6, 7]",
    "+ on the left": "[5, 6, 7, 1, 2, 3, 4]", "+=": "[1, 2, 3, 4, 5, 6, 7]", "fromValues": "[5, 6, 7]",
    "slice": "IndexError",
}


@pytest.mark.parametrize("length", [LARGE, HUGE])
@pytest.mark.parametrize("name", list(LIMITED_OUTCOMES))
def test_lying_lengths_under_a_limited_address_space(limited, name, length):
    result = limited(f"""
        import resource, sys
        sys.path[:0] = {[HERE, os.path.dirname(HERE), os.path.dirname(os.path.dirname(HERE))]!r}
        from liars import lying
        from test_core_lists_lying_lengths import ITERATING, assignSlice, plain
        from kalvor.data_structures.lists.core_lists import CharList
        call = ITERATING.get({name!r}, assignSlice)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        l = CharList.fromValues([1, 2, 3, 4])
        try:
            result = call(l, lying({length}, (5, 6, 7)))
        except IndexError:
            print("IndexError" if plain(l) == [1, 2, 3, 4] else "changed")
        else:
            print(plain(result))
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        print("touched" if grown > 64 << 10 else "small")
        """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[:2] == [LIMITED_OUTCOMES[name], "small"]


# A claim beyond memory of a value that really has the items is taken as an endless value is: read
# until the room for them cannot be had. A small address space makes that soon.
@pytest.mark.parametrize("name", list(LIMITED_OUTCOMES))
def test_a_true_claim_beyond_memory_ends_in_memory_error(limited, name):
    result = limited(f"""
        import sys
        sys.path[:0] = {[HERE, os.path.dirname(os.path.dirname(HERE))]!r}
        from test_core_lists_lying_lengths import ITERATING, assignSlice, plain
        from kalvor.data_structures.lists.core_lists import FloatList

        class Endless:
            def __len__(self):
                return 2 ** 62

            def __getitem__(self, i):
                return 1.0

            def __iter__(self):
                while True:
                    yield 1.0

        l = FloatList.fromValues([1.0, 2.0])
        try:
            ITERATING.get({name!r}, assignSlice)(l, Endless())
        except (MemoryError, NotImplementedError) as error:
            print(type(error.__context__ or error).__name__, plain(l))
        """, gib=1)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[0] == "MemoryError [1.0, 2.0]"
