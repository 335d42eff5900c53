import math

import pytest

import _kvtest
from kalvor.utils.lists import findListSegment

F32_NAN = float("nan")

# (amount, cyclic, parameter) -> (indices, factor); factors are single-precision values widened.
CASES = [
    (5, False, 0.0, [0, 1], 0.0),
    (5, False, 0.5, [2, 3], 0.0),
    (5, False, 0.6, [2, 3], 0.40000009536743164),
    (5, False, 1.0, [3, 4], 1.0),
    (5, False, 1.5, [3, 4], 1.0),
    (2, False, 0.25, [0, 1], 0.25),
    (4, True, 0.0, [0, 1], 0.0),
    (4, True, 0.75, [3, 0], 0.0),
    (4, True, 0.9, [3, 0], 0.5999999046325684),
    (4, True, 1.0, [3, 0], 1.0),
    (1, True, 0.5, [0, 0], 0.5),
    (5, False, -0.1, [-1, 0], 0.6000000238418579),
    (5.9, False, 0.5, [2, 3], 0.0),
]


@pytest.mark.parametrize("amount, cyclic, parameter, indices, factor", CASES)
def test_python_and_native_forms_agree_with_the_table(amount, cyclic, parameter, indices, factor):
    assert findListSegment(amount, cyclic, parameter) == (indices, factor)
    assert _kvtest.findListSegmentNative(int(amount), cyclic, parameter) == (indices, factor)
    assert _kvtest.findListSegment_LowLevel(int(amount), cyclic, parameter) == (tuple(indices), factor)


@pytest.mark.parametrize("cyclic, indices", [(False, [3, 4]), (True, [4, 0])])
def test_nan_takes_the_end_branch(cyclic, indices):
    assert findListSegment(5, cyclic, F32_NAN) == (indices, 1.0)


def test_a_nan_product_floors_to_zero():
    # 0 · -inf: the NaN reaches the floor instead of the end branch
    indices, factor = findListSegment(0, True, -math.inf)
    assert indices == [0, 0] and math.isnan(factor)
    indices, factor = _kvtest.findListSegment_LowLevel(0, True, -math.inf)
    assert indices == (0, 0) and math.isnan(factor)


def test_keywords_and_truth_of_cyclic():
    assert findListSegment(parameter=0.9, cyclic=[1], amount=4) == ([3, 0], 0.5999999046325684)


@pytest.mark.parametrize("args, kwargs, message", [
    (("5", False, 0.5), {}, "an integer is required"),
    ((None, False, 0.5), {}, "an integer is required"),
    ((5, False), {}, "findListSegment() missing 1 required positional argument: 'parameter'"),
    ((5, False, 0.5, 1), {}, "findListSegment() takes 3 positional arguments but 4 were given"),
    ((5, False, 0.5), {"amount": 5}, "findListSegment() got multiple values for argument 'amount'"),
    ((5, False, 0.5), {"other": 5}, "findListSegment() got an unexpected keyword argument 'other'"),
])
def test_argument_errors(args, kwargs, message):
    with pytest.raises(TypeError) as error:
        findListSegment(*args, **kwargs)
    assert str(error.value) == message


def test_parameter_without_float_conversion_and_huge_count():
    with pytest.raises(TypeError):
        findListSegment(5, False, "0.5")
    with pytest.raises(OverflowError):
        findListSegment(2**64, False, 0.5)


def test_truth_errors_propagate():
    class Untruthful:
        def __bool__(self):
            raise RuntimeError("no truth")

    with pytest.raises(RuntimeError, match="no truth"):
        findListSegment(5, Untruthful(), 0.5)


@pytest.mark.parametrize("amount, cyclic, parameter", [
    (5, False, -math.inf),
    (5, True, -math.inf),
    (0, True, -math.inf),        # 0 * -inf is NaN
    (-2**63, False, -1e30),
    (-2**63, True, 0.5),
    (2**63 - 1, False, -0.5),
])
def test_parameters_outside_the_domain_do_not_overflow(amount, cyclic, parameter):
    # Results outside the domain are meaningless but must be computed without undefined behaviour.
    indices, factor = findListSegment(amount, cyclic, parameter)
    assert all(-2**63 <= i < 2**63 for i in indices)


def test_negative_infinity_saturates():
    assert findListSegment(5, False, -math.inf)[0][0] == -2**63
