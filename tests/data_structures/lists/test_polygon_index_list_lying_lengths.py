"""PolygonIndexList against values whose __len__ or __length_hint__ lies: what the value really
yields counts, a length no polygon can have is refused, and a failed call leaves the list as it was.
A length taken on trust would reserve gigabytes (or more than can be asked for) and end the process."""

import os

import pytest

from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

from liars import hinting as hintingAny, lying
from polygontools import A, B, C, layout, make

HERE = os.path.dirname(os.path.abspath(__file__))
HUGE, LARGE, NEGATIVE, UNFIT = 2 ** 62, 2 ** 31 - 1, -1, 2 ** 64


def hinting(hint, items=(A, B)):
    return hintingAny(hint, items)


OPERATIONS = {
    "append": lambda l, v: l.append(v),
    "extend": lambda l, v: l.extend([v]),
    "longer replacement": lambda l, v: l.__setitem__(0, v),
    "replacement of the last": lambda l, v: l.__setitem__(-1, v),
    "fromValues": lambda l, v: l.extend(PolygonIndexList.fromValues([v])),
}

# What each lie ends in: None when the three items iterated are taken as the polygon. A
# replacement fetches by position up to the claimed length, so its items run out first.
OUTCOMES = {
    ("append", HUGE): None, ("append", LARGE): None,
    ("extend", HUGE): None, ("extend", LARGE): None,
    ("fromValues", HUGE): None, ("fromValues", LARGE): None,
    ("longer replacement", HUGE): OverflowError, ("longer replacement", LARGE): IndexError,
    ("replacement of the last", HUGE): OverflowError, ("replacement of the last", LARGE): IndexError,
}


@pytest.mark.parametrize("length", [HUGE, LARGE, NEGATIVE, UNFIT], ids=["2**62", "2**31-1", "-1", "2**64"])
@pytest.mark.parametrize("name", list(OPERATIONS))
def test_a_lying_len_never_reserves_what_it_claims(name, length):
    l = make(A, B, C)
    before = layout(l)
    expected = OUTCOMES.get((name, length), ValueError if length < 0 else OverflowError)
    if expected is None:
        OPERATIONS[name](l, lying(length))
        assert layout(l)[0][-3:] == [1, 2, 3]
        assert layout(l)[2][-1] == 3
    else:
        with pytest.raises(expected):
            OPERATIONS[name](l, lying(length))
        assert layout(l) == before


def test_a_replacement_as_long_as_the_polygon_takes_its_items():
    l = make(A, B, C)
    l[1] = lying(4, (9, 8, 7, 6))
    assert l[1] == (9, 8, 7, 6)


@pytest.mark.parametrize("hint", [HUGE, LARGE, 0])
def test_a_lying_length_hint_of_the_polygons_is_ignored(hint):
    assert layout(PolygonIndexList.fromValues(hinting(hint))) == layout(make(A, B))
    l = make(C)
    l.extend(hinting(hint))
    assert layout(l) == layout(make(C, A, B))


@pytest.mark.parametrize("hint", [-1, UNFIT])
def test_a_broken_length_hint_of_the_polygons_raises_or_is_ignored(hint):
    # Iteration does not consult the hint; whichever it does, the list is not left half made.
    try:
        l = PolygonIndexList.fromValues(hinting(hint))
    except (ValueError, OverflowError):
        return
    assert layout(l) == layout(make(A, B))


@pytest.mark.parametrize("length", [LARGE, 2 ** 40])
@pytest.mark.parametrize("name", list(OPERATIONS))
def test_lying_lengths_under_a_limited_address_space(limited, name, length):
    # Taken on trust, 2**31 - 1 indices need 8 GiB: more than a host under memory pressure has.
    result = limited(f"""
        import sys
        sys.path[:0] = {[HERE, os.path.dirname(os.path.dirname(HERE))]!r}
        from polygontools import A, B, C, layout, make
        from liars import hinting as hintingAny, lying
        from test_polygon_index_list_lying_lengths import OPERATIONS
        l = make(A, B, C)
        before = layout(l)
        try:
            OPERATIONS[{name!r}](l, lying({length}))
        except (MemoryError, OverflowError, IndexError) as error:
            assert layout(l) == before
            print(type(error).__name__)
        else:
            print("appended" if layout(l)[0][-3:] == [1, 2, 3] else "wrong")
        """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() in ("appended", "OverflowError", "IndexError", "MemoryError")
