import math
import struct

import pytest

from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import BooleanList, FloatList, IntegerList, UCharList

from listtools import SCALAR_NAMES, STRUCT_NAMES

NUMBER_NAMES = [name for name in SCALAR_NAMES if name != "BooleanList"]
FLOATING = {"FloatList", "DoubleList"}
NUMBER_METHODS = ["getMinValue", "getMaxValue", "getSumOfElements", "getProductOfElements",
                  "getAverageOfElements", "containsValueLowerThan", "containsValueGreaterThan"]
BOOLEAN_METHODS = ["allTrue", "allFalse", "countFalse", "countTrue"]


def numbers(name, values):
    return getattr(cl, name).fromValues(values)


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def same(a, b):
    """Equal as Python numbers of one type, NaN and the sign of zero included."""
    if type(a) is not type(b):
        return False
    if isinstance(a, float):
        return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
    return a == b


@pytest.mark.parametrize("name", NUMBER_NAMES + ["BooleanList"] + STRUCT_NAMES)
def test_each_class_has_the_aggregates_of_its_kind(name):
    cls = getattr(cl, name)
    expected = (set(NUMBER_METHODS) if name in NUMBER_NAMES else
                set(BOOLEAN_METHODS) if name == "BooleanList" else set())
    present = {m for m in NUMBER_METHODS + BOOLEAN_METHODS if hasattr(cls, m)}
    if name == "Vector3DList":
        present -= {"getSumOfElements", "getAverageOfElements"}  # its own vector forms
    assert present == expected


# Sums and products wrap in the element type, never overflow into a wider one.
@pytest.mark.parametrize("name, values, total, product", [
    ("UCharList", [200, 100], 44, 32),
    ("CharList", [100, 100], -56, 16),
    ("CharList", [-128, -1], 127, -128),
    ("ShortList", [32767, 1], -32768, 32767),
    ("UShortList", [65535, 65535], 65534, 1),
    ("IntegerList", [2147483647, 1], -2147483648, 2147483647),
    ("IntegerList", [65536, 65536], 131072, 0),
    ("UIntegerList", [2**32 - 1, 2], 1, 2**32 - 2),
    ("LongList", [2**63 - 1, 1], -2**63, 2**63 - 1),
    ("LongLongList", [2**62, 4], 2**62 + 4, 0),
    ("LongLongList", [-2**63, -1], 2**63 - 1, -2**63),
    ("ULongList", [2**64 - 1, 2], 1, 2**64 - 2),
    ("ULongLongList", [2**63, 2**63], 0, 0),
    ("FloatList", [2.0**24, 1.0], 2.0**24, 2.0**24),
    ("FloatList", [1e30, 1e30], single(2e30), math.inf),
    ("FloatList", [0.1, 0.2], single(single(0.1) + single(0.2)), single(single(0.1) * single(0.2))),
    ("DoubleList", [2.0**53, 1.0], 2.0**53, 2.0**53),
    ("DoubleList", [1e30, 1e30], 1e30 + 1e30, 1e30 * 1e30),
])
def test_sum_and_product_are_computed_in_the_element_type(name, values, total, product):
    lst = numbers(name, values)
    assert same(lst.getSumOfElements(), total)
    assert same(lst.getProductOfElements(), product)


def test_single_precision_rounds_at_every_step():
    # In index order, single precision loses the 1 before 2^24 is taken away again; wider
    # arithmetic or another order would keep it.
    assert FloatList.fromValues([2.0**24, 1.0, -2.0**24]).getSumOfElements() == 0.0
    assert FloatList.fromValues([1.0, 2.0**24, -2.0**24]).getSumOfElements() == 0.0
    assert FloatList.fromValues([2.0**24, -2.0**24, 1.0]).getSumOfElements() == 1.0


@pytest.mark.parametrize("name, values, average", [
    ("UCharList", [200, 100], 22.0), ("IntegerList", [1, 2], 1.5), ("FloatList", [0.5, 1.0], 0.75),
    ("ULongLongList", [2**64 - 1], float(2**64 - 1)),
])
def test_average_is_the_wrapped_sum_over_the_length(name, values, average):
    result = numbers(name, values).getAverageOfElements()
    assert type(result) is float and result == average


@pytest.mark.parametrize("name", NUMBER_NAMES)
def test_empty_number_lists(name):
    lst = numbers(name, [])
    with pytest.raises(ValueError, match="^Cannot find a min value in a list with zero elements$"):
        lst.getMinValue()
    with pytest.raises(ValueError, match="^Cannot find a max value in a list with zero elements$"):
        lst.getMaxValue()
    zero, one = (0.0, 1.0) if name in FLOATING else (0, 1)
    assert same(lst.getSumOfElements(), zero)
    assert same(lst.getProductOfElements(), one)
    with pytest.raises(ZeroDivisionError, match="^float division$"):
        lst.getAverageOfElements()
    assert lst.containsValueLowerThan(1) is False
    assert lst.containsValueGreaterThan(1) is False


class CountingSum(IntegerList):
    calls = 0

    def getSumOfElements(self):
        CountingSum.calls += 1
        return 10


def test_average_asks_the_python_sum_method_first():
    CountingSum.calls = 0
    lst = CountingSum(4)
    assert lst.getAverageOfElements() == 2.5
    with pytest.raises(ZeroDivisionError, match="^float division$"):
        CountingSum(0).getAverageOfElements()
    assert CountingSum.calls == 2


def test_a_sum_that_is_no_number_passes_its_error_on():
    class Wordy(IntegerList):
        def getSumOfElements(self):
            return "ten"

    with pytest.raises(TypeError):
        Wordy(1).getAverageOfElements()


@pytest.mark.parametrize("name", NUMBER_NAMES)
def test_min_and_max_by_class(name):
    lst = numbers(name, [3, 1, 2])
    low, high = (1.0, 3.0) if name in FLOATING else (1, 3)
    assert same(lst.getMinValue(), low)
    assert same(lst.getMaxValue(), high)


# Long lists with the extreme at and around lane and block boundaries.
@pytest.mark.parametrize("position", [0, 1, 15, 16, 17, 33, 99])
@pytest.mark.parametrize("name", ["FloatList", "DoubleList", "IntegerList", "ULongList", "CharList"])
def test_min_and_max_anywhere(name, position):
    values = [(i * 7) % 50 + 10 for i in range(100)]
    values[position] = 1
    assert numbers(name, values).getMinValue() == 1
    values[position] = 100
    assert numbers(name, values).getMaxValue() == 100


@pytest.mark.parametrize("name", ["FloatList", "DoubleList"])
@pytest.mark.parametrize("values, low, high", [
    ([math.nan, 1.0, 2.0], math.nan, math.nan),  # a NaN first stays
    ([5.0] + [math.nan] * 40 + [1.0, 9.0], 1.0, 9.0),  # later NaNs are passed over
    ([1.0, 0.0, -0.0], 0.0, 1.0),  # of equal extremes the first one stays
    ([1.0, -0.0, 0.0], -0.0, 1.0),
    ([-1.0, -0.0, 0.0], -1.0, -0.0),
    ([3.0] * 17 + [0.0] + [3.0] * 15 + [-0.0] + [3.0] * 5, 0.0, 3.0),
    ([-3.0] * 20 + [-0.0] + [-3.0] * 20 + [0.0], -3.0, -0.0),
])
def test_float_extremes_follow_a_running_comparison_from_the_first_element(name, values, low, high):
    lst = numbers(name, values)
    assert same(lst.getMinValue(), low)
    assert same(lst.getMaxValue(), high)


@pytest.mark.parametrize("name, values, bound, lower, greater", [
    ("IntegerList", [1, 2, 3], 1, False, True),
    ("IntegerList", [1, 2, 3], 3, True, False),
    ("IntegerList", [1, 2, 3], 2, True, True),
    ("FloatList", [0.1], 0.1, False, False),  # the bound is narrowed too
    ("DoubleList", [0.1], 0.1, False, False),
    ("FloatList", [1.0, 2.0], math.nan, False, False),
    ("FloatList", [math.nan], 1.0, False, False),
    ("IntegerList", [5, 6], 5.9, False, True),  # the bound truncates like a stored value
    ("UCharList", [0] * 150 + [7] + [0] * 49, 5, True, True),
    ("UCharList", [9] * 150 + [3] + [9] * 49, 5, True, True),
    ("ULongLongList", [2**64 - 1], 2**64 - 2, False, True),
])
def test_containment_tests_are_strict(name, values, bound, lower, greater):
    lst = numbers(name, values)
    assert lst.containsValueLowerThan(bound) is lower
    assert lst.containsValueGreaterThan(bound) is greater


@pytest.mark.parametrize("name, bound, error, message", [
    ("UCharList", 300, OverflowError, "value too large to convert to unsigned char"),
    ("UCharList", -1, OverflowError, "can't convert negative value to unsigned char"),
    ("IntegerList", "a", TypeError, "an integer is required"),
    ("FloatList", "a", TypeError, "must be real number, not str"),
    ("ShortList", None, TypeError, "an integer is required"),
])
def test_a_bound_that_cannot_be_an_element_raises(name, bound, error, message):
    lst = numbers(name, [1])
    for method in (lst.containsValueLowerThan, lst.containsValueGreaterThan):
        with pytest.raises(error) as raised:
            method(bound)
        assert str(raised.value) == message
    if name == "UCharList":
        with pytest.raises(OverflowError):
            numbers(name, []).containsValueLowerThan(bound)


@pytest.mark.parametrize("values, allTrue, allFalse, countTrue", [
    ([], True, True, 0),
    ([True, False, True], False, False, 2),
    ([2, 1], True, False, 2),  # every non-zero byte is true
    ([0, 0], False, True, 0),
    ([1] * 130 + [0] + [1] * 69, False, False, 199),
    ([0] * 130 + [5] + [0] * 69, False, False, 1),
])
def test_boolean_aggregates(values, allTrue, allFalse, countTrue):
    lst = BooleanList.fromValues(values)
    assert lst.allTrue() is allTrue
    assert lst.allFalse() is allFalse
    assert lst.countTrue() == countTrue
    assert lst.countFalse() == len(values) - countTrue


def test_count_true_asks_the_python_count_false_method():
    class Lying(BooleanList):
        def countFalse(self):
            return 1

    assert Lying(5).countTrue() == 4


@pytest.mark.parametrize("call", [
    lambda: FloatList().getMinValue(1), lambda: FloatList().containsValueLowerThan(),
    lambda: FloatList().containsValueLowerThan(value=1), lambda: BooleanList().allTrue(1),
    lambda: UCharList().getSumOfElements(1),
])
def test_argument_counts(call):
    with pytest.raises(TypeError):
        call()
