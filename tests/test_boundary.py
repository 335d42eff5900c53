"""The kit boundary: a C++ exception thrown behind a bound function or slot reaches Python as
MemoryError (std::bad_alloc) or as SystemError naming the function, and the interpreter goes on."""

import pytest

import _kvtest

# Exception named to the native body -> what Python sees, and a text the message must hold.
KINDS = {
    "bad_alloc": (MemoryError, ""),
    "length_error": (SystemError, "vector::reserve"),
    "runtime_error": (SystemError, "broken on purpose"),
    "anything": (SystemError, "unknown C++ exception"),
}


@pytest.mark.parametrize("kind", list(KINDS))
@pytest.mark.parametrize("call, name", [
    (_kvtest.throwingFunction, "throwingFunction"),
    (lambda kind: _kvtest.throwingKeywords(kind, extra=1), "throwingKeywords"),
])
def test_module_functions(call, name, kind):
    expected, text = KINDS[kind]
    with pytest.raises(expected) as error:
        call(kind)
    if expected is SystemError:
        assert name in str(error.value) and text in str(error.value)
    assert _kvtest.throwingFunction.__name__ == "throwingFunction"  # still running


SLOTS = {
    "repr": (repr, "representation"),
    "len": (len, "length"),
    "in": (lambda t: 1 in t, "contains"),
    "getter": (lambda t: t.value, "getValue"),
    "setter": (lambda t: setattr(t, "value", 1), "setValue"),
    "method": (lambda t: t.method(), "method"),
}


@pytest.mark.parametrize("kind", ["bad_alloc", "runtime_error"])
@pytest.mark.parametrize("slot", list(SLOTS))
def test_type_slots_of_every_return_type(slot, kind):
    operation, name = SLOTS[slot]
    thrower = _kvtest.Thrower()(kind)
    expected, text = KINDS[kind]
    with pytest.raises(expected) as error:
        operation(thrower)
    if expected is SystemError:
        assert f"{name}: C++ exception: {text}" in str(error.value)


def test_a_deallocator_that_throws_is_reported_as_unraisable(unraisable):
    with unraisable() as reports:
        _kvtest.Thrower()("runtime_error!")  # released at once
    assert len(reports) == 1
    assert reports[0].exc_type is SystemError
    assert "release" in str(reports[0].exc_value)
    assert repr(_kvtest.Thrower()).startswith("<class")


def test_a_deallocator_that_throws_keeps_the_exception_in_flight(unraisable):
    def build():
        # The thrower is released from the evaluation stack while ZeroDivisionError propagates.
        return [_kvtest.Thrower()("runtime_error!"), 1 / 0]

    with unraisable() as reports, pytest.raises(ZeroDivisionError):
        build()
    assert [report.exc_type for report in reports] == [SystemError]
