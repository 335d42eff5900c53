"""kalvor.algorithms.value_noise: octave value noise over the stand-in randomScalar."""

import math
import struct

import pytest

import _kvtest
import kalvor.algorithms.random as random
from kalvor.algorithms import value_noise
from kalvor.algorithms.value_noise import valueNoise1D, valueNoiseForNodes, valueNoiseVectorForNodes

LINE = 2147483647
NAN = float("nan")
INF = float("inf")


def bits(x):
    return struct.pack("d", x)


def same(a, b):
    return math.isnan(a) if math.isnan(b) else bits(a) == bits(b)


def wrap32(n):
    return (n + 2**31) % 2**32 - 2**31


def octave(v):
    """One octave at v, step by step as the noise is defined, from the Python face of randomScalar."""
    if not math.isfinite(v):
        return NAN
    w = math.fmod(v, LINE)
    if w < 0:
        w += LINE
    n = int(w)
    t = w - n
    r = {k: random.randomScalar(wrap32(n + k)) for k in range(-2, 4)}
    s = {k: r[k] / 2 + r[k - 1] / 4 + r[k + 1] / 4 for k in range(-1, 3)}
    p = (s[2] - s[1]) - (s[-1] - s[0])
    q = (s[-1] - s[0]) - p
    return p * math.pow(t, 3) + q * (t * t) + (s[1] - s[-1]) * t + s[0]


def reference(x, persistance, octaves):
    total = 0.0
    for i in range(min(octaves, 100)):
        total += octave(float(2**i) * x) * math.pow(persistance, i)
    return total


POSITIONS = [0.0, -0.0, 0.25, 1.0, 1.5, 3.999, -0.5, -7.25, 1234.5678, 1e6 + 0.125, 2147483646.5,
             2147483647.0, -2147483647.0, 1e-300, -1e-300, 3e9, -3e9, 1e300]


@pytest.mark.parametrize("x", POSITIONS)
@pytest.mark.parametrize("persistance, octaves", [(0.5, 1), (0.5, 2), (0.3, 5), (0.0, 3),
                                                  (1.5, 4), (-0.7, 6), (0.5, 63)])
def test_matches_the_definition_to_the_bit(x, persistance, octaves):
    expected = reference(x, persistance, octaves)
    assert same(valueNoise1D(x, persistance, octaves), expected)
    assert same(_kvtest.valueNoiseNative(x, persistance, octaves), expected)


@pytest.mark.parametrize("x", [0.0, 0.3, -1.7, 12.25, 1e5 + 0.5])
def test_second_octave_is_half_the_first_at_twice_x(x):
    assert valueNoise1D(x, 0.5, 2) == valueNoise1D(x, 0.5, 1) + 0.5 * valueNoise1D(2 * x, 0.5, 1)


@pytest.mark.parametrize("octaves", [0, -1, -5, -2**31])
def test_no_octaves_give_zero(octaves):
    assert bits(valueNoise1D(0.4, 0.5, octaves)) == bits(0.0)
    assert bits(_kvtest.valueNoiseNative(0.4, 0.5, octaves)) == bits(0.0)


def test_one_octave_is_independent_of_persistance():
    for p in (0.0, 0.5, 3.0, -2.0, NAN, INF):
        assert valueNoise1D(5.3, p, 1) == valueNoise1D(5.3, 0.5, 1)


@pytest.mark.parametrize("n", [0, 1, 17, -3, 2147483645])
def test_whole_positions_are_smoothed_values(n):
    r = lambda k: random.randomScalar(wrap32(n % LINE + k))
    assert valueNoise1D(float(n), 0.5, 1) == r(0) / 2 + r(-1) / 4 + r(1) / 4


def test_the_line_repeats_and_negative_positions_wrap():
    for x in (0.5, 3.25, 100.75):
        assert valueNoise1D(x, 0.5, 1) == valueNoise1D(x + LINE, 0.5, 1)
    assert valueNoise1D(-0.5, 0.5, 1) == valueNoise1D(2147483646.5, 0.5, 1)


def test_noise_is_continuous_across_whole_positions():
    for n in (3, -4, 1000):
        below = valueNoise1D(n - 1e-9, 0.5, 1)
        at = valueNoise1D(float(n), 0.5, 1)
        assert abs(below - at) < 1e-6


@pytest.mark.parametrize("x", [NAN, INF, -INF])
def test_non_finite_positions_give_nan(x):
    assert math.isnan(valueNoise1D(x, 0.5, 3))
    assert math.isnan(_kvtest.valueNoiseNative(x, 0.5, 3))


def test_octave_counts_are_capped():
    # Past 63 octaves the frequency is still an exact power of two, and counts past 100 cost no
    # more than 100: the largest counts the node forms pass return at once.
    assert valueNoise1D(0.3, 0.9, 80) == reference(0.3, 0.9, 80)
    assert valueNoise1D(0.3, 0.9, 2**31 - 1) == valueNoise1D(0.3, 0.9, 100)
    assert _kvtest.valueNoiseNative(0.3, 0.9, 2**31 - 1) == valueNoise1D(0.3, 0.9, 100)
    assert valueNoise1D(0.3, 0.9, 100) != valueNoise1D(0.3, 0.9, 99)


def test_python_face_arguments():
    assert valueNoise1D(x=0.3, persistance=0.5, octaves=3) == valueNoise1D(0.3, 0.5, 3)
    assert valueNoise1D(1, 1, True) == valueNoise1D(1.0, 1.0, 1)
    assert valueNoise1D(0.3, 0.5, 2**31 - 1) == valueNoise1D(0.3, 0.5, 100)


@pytest.mark.parametrize("args, error", [
    ((0.3, 0.5, 2**31), OverflowError),
    ((0.3, 0.5, -2**31 - 1), OverflowError),
    ((0.3, 0.5, 2**100), OverflowError),
    ((0.3, 0.5, 1.5), TypeError),
    ((0.3, 0.5, "3"), TypeError),
    (("0.3", 0.5, 3), TypeError),
    ((0.3, None, 3), TypeError),
    ((0.3, 0.5), TypeError),
    ((0.3, 0.5, 3, 4), TypeError),
])
def test_python_face_errors(args, error):
    with pytest.raises(error):
        valueNoise1D(*args)


def test_published_declaration():
    assert _kvtest.publishedForms(value_noise) == {"valueNoise1D": ["double (double, double, int)"]}


# ---- The node forms

def test_node_form_position_and_octaves():
    seed, nodeSeed, evolution, speed = 3, 7, 12.5, 2.0
    position = evolution * speed / 20 + seed * 545621 + nodeSeed * 3424536
    assert valueNoiseForNodes(seed, nodeSeed, evolution, speed, 2.0, 4, 0.5) == \
        valueNoise1D(position, 0.5, 4) * 2.0
    assert valueNoiseForNodes(seed=seed, nodeSeed=nodeSeed, evolution=evolution, speed=speed,
                              amplitude=2.0, octaves=4, persistance=0.5) == \
        valueNoise1D(position, 0.5, 4) * 2.0


def test_node_form_negative_speed_stands_still_and_negative_octaves_are_zero():
    values = {valueNoiseForNodes(1, 2, evolution, -3, 1.0, 3, 0.5) for evolution in (0, 5, 77.7)}
    assert len(values) == 1
    assert valueNoiseForNodes(1, 2, 5.0, 1.0, 1.0, -2, 0.5) == 0.0


def test_node_form_seeds_use_exact_integer_arithmetic():
    # 10**12 · 545621 is beyond 2^53: the product is exact, only the sum is rounded to a double.
    seed = 10**12
    position = 0.5 * 1.0 / 20 + seed * 545621 + 0 * 3424536
    assert valueNoiseForNodes(seed, 0, 0.5, 1.0, 1.0, 2, 0.5) == valueNoise1D(position, 0.5, 2)


def test_node_form_octaves_reduce_modulo_the_line():
    assert valueNoiseForNodes(1, 2, 3.0, 1.0, 1.0, LINE + 3, 0.5) == \
        valueNoiseForNodes(1, 2, 3.0, 1.0, 1.0, 3, 0.5)


def test_vector_node_form():
    seed, nodeSeed, evolution, speed = 4, 9, 3.0, 1.0
    position = evolution * speed / 20 + seed * 9234612 + nodeSeed * 3424533
    result = valueNoiseVectorForNodes(seed, nodeSeed, evolution, speed, (1.0, 2.0, -3.0), 3, 0.5)
    assert result == (valueNoise1D(position, 0.5, 3) * 1.0,
                      valueNoise1D(position + 1356453, 0.5, 3) * 2.0,
                      valueNoise1D(position + 9786652, 0.5, 3) * -3.0)
    assert type(result) is tuple and all(type(c) is float for c in result)
    assert len(set(valueNoiseVectorForNodes(seed, nodeSeed, evolution, speed, [1, 1, 1], 3, 0.5))) == 3
    assert valueNoiseVectorForNodes(seed, nodeSeed, evolution, speed, range(1, 10), 3, 0.5) == \
        valueNoiseVectorForNodes(seed, nodeSeed, evolution, speed, (1, 2, 3), 3, 0.5)


@pytest.mark.parametrize("form", [valueNoiseForNodes, valueNoiseVectorForNodes])
@pytest.mark.parametrize("change, error", [
    ({"seed": "3"}, TypeError),
    ({"seed": [1]}, TypeError),
    ({"nodeSeed": "x" * 10000}, TypeError),
    ({"seed": 10**400}, OverflowError),
    ({"evolution": "1"}, TypeError),
    ({"speed": None}, TypeError),
    ({"persistance": "0.5"}, TypeError),
    ({"octaves": 1.5}, TypeError),
    ({"octaves": "3"}, TypeError),
])
def test_node_form_errors(form, change, error):
    arguments = dict(seed=1, nodeSeed=2, evolution=3.0, speed=1.0,
                     amplitude=(1, 1, 1) if form is valueNoiseVectorForNodes else 1.0,
                     octaves=3, persistance=0.5)
    arguments.update(change)
    with pytest.raises(error):
        form(**arguments)


@pytest.mark.parametrize("amplitude, error", [((1.0, 2.0), IndexError), (5.0, TypeError),
                                              (("a", 1, 1), TypeError), (None, TypeError)])
def test_vector_node_form_amplitude_errors(amplitude, error):
    with pytest.raises(error):
        valueNoiseVectorForNodes(1, 2, 3.0, 1.0, amplitude, 3, 0.5)


def test_node_forms_require_all_seven_arguments():
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'persistance'"):
        valueNoiseForNodes(1, 2, 3.0, 1.0, 1.0, 3)


# ---- Hostile arguments

class Weird:
    """A number whose arithmetic and conversions answer with odd objects."""

    def __init__(self, result):
        self.result = result

    def __float__(self):
        return self.result

    def __index__(self):
        return self.result

    def __mul__(self, other):
        return self.result

    __rmul__ = __mul__


ODD = {"text": Weird("text"), "None": Weird(None), "huge": Weird(2**80), "list": Weird([1, 2]),
       "nested": Weird(Weird(1.0))}
NODE_ARGUMENTS = ["seed", "nodeSeed", "evolution", "speed", "amplitude", "octaves", "persistance"]
FORMS = [valueNoiseForNodes, valueNoiseVectorForNodes]


def node_call(form, position, value):
    arguments = [1, 2, 3.0, 1.0, (1.0, 1.0, 1.0) if form is valueNoiseVectorForNodes else 1.0, 3, 0.5]
    arguments[position] = (value,) * 3 if form is valueNoiseVectorForNodes and position == 4 else value
    return form(*arguments)


# A seed's product that is a huge integer is still a number: the two calls that succeed are below.
@pytest.mark.parametrize("form", FORMS, ids=lambda f: f.__name__)
@pytest.mark.parametrize("name, position", [
    (name, position) for name in ODD for position in range(7) if not (name == "huge" and position < 2)],
    ids=lambda v: v if isinstance(v, str) else NODE_ARGUMENTS[v])
def test_odd_numbers_raise(form, name, position):
    with pytest.raises(TypeError):
        node_call(form, position, ODD[name])


@pytest.mark.parametrize("name", list(ODD))
def test_odd_octave_counts_raise(name):
    with pytest.raises((TypeError, OverflowError)):
        valueNoise1D(0.5, 0.5, ODD[name])


@pytest.mark.parametrize("position, noise_position", [
    (0, 3.0 * 1.0 / 20 + 2**80 + 2 * 3424536),
    (1, 3.0 * 1.0 / 20 + 1 * 545621 + 2**80),
])
def test_a_seed_product_that_is_a_huge_integer_is_used(position, noise_position):
    assert node_call(valueNoiseForNodes, position, ODD["huge"]) == valueNoise1D(noise_position, 0.5, 3)


def test_amplitude_indexing_may_run_code():
    class Amplitudes:
        def __init__(self):
            self.seen = []

        def __getitem__(self, index):
            self.seen.append(index)
            return index + 1.0
    amplitude = Amplitudes()
    x, y, z = valueNoiseVectorForNodes(1, 2, 3.0, 1.0, amplitude, 2, 0.5)
    assert amplitude.seen == [0, 1, 2]
    assert (x, y, z) == valueNoiseVectorForNodes(1, 2, 3.0, 1.0, (1, 2, 3), 2, 0.5)


def test_random_arguments_raise_or_return():
    import random as pyrandom
    rng = pyrandom.Random(9)
    values = [None, 0, -1, 1, 2**31 - 1, 2**31, -2**31, 2**63, 10**400, 0.5, -0.0, NAN, INF, -INF,
              1e308, "1", b"1", (), (1.0, 2.0, 3.0), [1], Weird(3), object(), True]
    for form, count in ((valueNoise1D, 3), (valueNoiseForNodes, 7), (valueNoiseVectorForNodes, 7)):
        for _ in range(500):
            args = [rng.choice(values) for _ in range(rng.choice((count, count, count - 1)))]
            try:
                result = form(*args)
            except (TypeError, OverflowError, IndexError, ValueError):
                continue
            assert isinstance(result, (float, tuple))
