import pytest

import _kvtest
from kalvor.data_structures.lists import core_lists as cl
from kalvor.data_structures.lists.core_lists import FloatList

from listtools import filled


def one_two_three():
    return FloatList.fromValues([1.0, 2.0, 3.0])


@pytest.mark.parametrize("kwargs, expected", [
    ({"length": 7}, [1, 2, 3, 1, 2, 3, 1]),
    ({"amount": 2}, [1, 2, 3, 1, 2, 3]),
    ({"length": 2}, [1, 2]),
    ({"length": 3}, [1, 2, 3]),
    ({"length": 0}, []),
    ({"length": 0, "amount": 2}, [1, 2, 3, 1, 2, 3]),
    ({"length": -3, "amount": 2}, [1, 2, 3, 1, 2, 3]),
    ({"length": 5, "amount": 0}, []),
    ({"length": 1000}, [1, 2, 3] * 333 + [1]),
])
def test_repeated(kwargs, expected):
    source = one_two_three()
    result = source.repeated(**kwargs)
    assert type(result) is FloatList and result is not source
    assert list(result) == expected and _kvtest.fields(result)[2] == len(expected)
    assert list(source) == [1, 2, 3]


@pytest.mark.parametrize("values, kwargs, error, message", [
    ([1, 2, 3], {}, ValueError, "'length' or 'amount' has to be non-negative"),
    ([1, 2, 3], {"length": -1, "amount": -5}, ValueError, "'length' or 'amount' has to be non-negative"),
    ([1, 2, 3], {"length": 5, "amount": 2}, ValueError, "Can only evaluate one parameter of 'length' and 'amount'"),
    ([], {"length": 3}, ValueError, "Cannot repeat a list with zero elements to something longer"),
    ([1], {"length": 1.5}, TypeError, None),
    ([1, 2, 3], {"amount": 2**62}, MemoryError, None),
    ([1, 2, 3], {"length": 2**62}, MemoryError, None),
    ([1, 2, 3], {"length": 2**63}, OverflowError, None),
    ([1, 2, 3], {"size": 2}, TypeError, "repeated() got an unexpected keyword argument 'size'"),
])
def test_repeated_errors(values, kwargs, error, message):
    source = FloatList.fromValues(values)
    with pytest.raises(error) as raised:
        source.repeated(**kwargs)
    if message is not None:
        assert str(raised.value) == message
    assert list(source) == values


def test_repeated_takes_no_positional_arguments():
    with pytest.raises(TypeError, match=r"^repeated\(\) takes exactly 0 positional arguments \(1 given\)$"):
        one_two_three().repeated(3)


@pytest.mark.parametrize("kwargs", [{"length": 0}, {"amount": 4}])
def test_an_empty_list_repeats_to_empty_lists(kwargs):
    assert list(FloatList().repeated(**kwargs)) == []


@pytest.mark.parametrize("product, expected", [
    (lambda lst: lst * 2, [1, 2, 3, 1, 2, 3]),
    (lambda lst: 2 * lst, [1, 2, 3, 1, 2, 3]),
    (lambda lst: lst * True, [1, 2, 3]),
    (lambda lst: lst * 0, []),
    (lambda lst: lst * -4, []),
    (lambda lst: -4.5 * lst, []),
])
def test_multiplication_in_both_orders(product, expected):
    result = product(one_two_three())
    assert type(result) is FloatList and list(result) == expected


@pytest.mark.parametrize("other", [2.5, "a", None])
def test_multiplication_by_what_is_not_a_count(other):
    with pytest.raises(TypeError):
        one_two_three() * other
    with pytest.raises(TypeError):
        other * one_two_three()


class TestSubclasses:
    def test_the_result_is_the_template_class(self):
        class Sub(FloatList):
            pass

        assert type(filled(Sub, [1, 2, 3]).repeated(length=5)) is FloatList
        assert type(filled(Sub, [1, 2, 3]).repeated(length=2)) is FloatList

    def test_multiplication_uses_an_overriding_repeated(self):
        class Sub(FloatList):
            def repeated(self, **kwargs):
                return kwargs

        assert Sub(1) * 3 == {"amount": 3}
        assert -1 * Sub(1) == {"amount": 0}


# Pattern and result sizes around the point where repetition stops doubling its copied part and
# repeats a block instead (128 KiB): whole and partial blocks, patterns longer than a block.
@pytest.mark.parametrize("name, dtype", [("UCharList", "u1"), ("DoubleList", "f8"),
                                         ("Matrix4x4List", "f4")])
@pytest.mark.parametrize("pattern_bytes, total_bytes", [
    (64, 2**17), (64, 2**17 + 64), (64, 2**19 + 3 * 64),
    (192, 2**18 + 192 * 7), (3 * 2**15, 2**20 + 3 * 2**15),
    (2**17, 2**19), (2**17 + 64, 5 * (2**17 + 64) + 128), (2**18, 2**18 + 64),
])
def test_repetition_across_block_sizes(name, dtype, pattern_bytes, total_bytes):
    numpy = pytest.importorskip("numpy")
    cls = getattr(cl, name)
    size = numpy.dtype(dtype).itemsize * (16 if name == "Matrix4x4List" else 1)
    n, length = pattern_bytes // size, total_bytes // size
    source = cls(n)
    elements = numpy.frombuffer(source.getMemoryView(), dtype=dtype)
    elements[:] = numpy.arange(elements.size) % 251 + 1
    result = source.repeated(length=length)
    assert len(result) == length and _kvtest.fields(result)[2] == length
    got = numpy.frombuffer(result.getMemoryView(), dtype=dtype)
    assert numpy.array_equal(got, numpy.resize(elements, got.size))


def test_vectors_repeat_as_whole_elements():
    vectors = cl.Vector3DList.fromValues([(1, 2, 3), (4, 5, 6)])
    repeated = vectors.repeated(length=5)
    assert list(repeated.getMemoryView()) == [1, 2, 3, 4, 5, 6] * 2 + [1, 2, 3]
