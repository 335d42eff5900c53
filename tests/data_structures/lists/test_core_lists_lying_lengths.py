"""Typed lists against values whose __len__ lies: a claimed size that cannot be had is a
MemoryError, a broken one the interpreter's own error, never the end of the process; a list that
was to change is left as it was."""

import pytest

import liars
from kalvor.data_structures.lists.core_lists import DoubleList, EdgeIndicesList, Vector3DList

LIES = {"2**62": 2 ** 62, "2**31-1": 2 ** 31 - 1, "-1": -1, "2**64": 2 ** 64}


def lying(length, items=(1.0, 2.0, 3.0)):
    return liars.lying(length, items)


def target():
    return DoubleList.fromValues([1.0, 2.0, 3.0, 4.0])


# name -> (call on a fresh target list and the claimed length, errors it may end in)
CASES = {
    "fromValues": (lambda l, n: DoubleList.fromValues(lying(n)), (MemoryError,)),
    "extend": (lambda l, n: l.extend(lying(n)), (MemoryError,)),
    "slice assignment": (lambda l, n: l.__setitem__(slice(0, 2), lying(n)), (MemoryError, IndexError)),
    "extended slice assignment": (lambda l, n: l.__setitem__(slice(0, 4, 2), lying(n)), (ValueError,)),
    "structured fromValues": (lambda l, n: Vector3DList.fromValues(lying(n, [(1.0, 2.0, 3.0)] * 3)),
                              (MemoryError,)),
    "edge of a lying length": (lambda l, n: EdgeIndicesList.fromValues([lying(n, (1, 2))]), (TypeError,)),
}


@pytest.mark.parametrize("length", LIES.values(), ids=list(LIES))
@pytest.mark.parametrize("name", list(CASES))
def test_lying_lengths_raise_and_leave_the_list(name, length):
    call, errors = CASES[name]
    l = target()
    if length < 0:
        errors = (ValueError,)
    elif length >= 2 ** 63:
        errors = (OverflowError,)
    with pytest.raises(errors):
        call(l, length)
    assert list(l) == [1.0, 2.0, 3.0, 4.0]
