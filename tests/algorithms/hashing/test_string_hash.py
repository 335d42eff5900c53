"""kalvor.algorithms.hashing.string_hash: Murmur3 (x86, 32-bit) of texts' UTF-8 bytes."""

import random

import pytest

import _kvtest
from kalvor.algorithms.hashing import string_hash
from kalvor.algorithms.hashing.string_hash import strToInt


def murmur3(data, seed):
    """The published algorithm, written out independently of the module."""
    mask = 0xFFFFFFFF

    def rotl(x, r):
        return ((x << r) | (x >> (32 - r))) & mask

    def scramble(k):
        k = (k * 0xCC9E2D51) & mask
        k = rotl(k, 15)
        return (k * 0x1B873593) & mask

    h = seed
    whole = len(data) // 4 * 4
    for i in range(0, whole, 4):
        h ^= scramble(int.from_bytes(data[i:i + 4], "little"))
        h = (rotl(h, 13) * 5 + 0xE6546B64) & mask
    tail = data[whole:]
    if tail:
        h ^= scramble(int.from_bytes(tail, "little"))
    h ^= len(data) & mask
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & mask
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & mask
    return h ^ (h >> 16)


# Published test vectors of the x86 32-bit variant, and the values the add-on's users rely on.
KNOWN = [
    (b"", 0, 0),
    (b"", 1, 0x514E28B7),
    (b"", 0xFFFFFFFF, 0x81F16F39),
    (b"\0\0\0\0", 0, 0x2362F9DE),
    (b"\xff\xff\xff\xff", 0, 0x76293B50),
    (b"\x21\x43\x65\x87", 0, 0xF55B516B),
    (b"\x21\x43\x65", 0, 0x7E4A8634),
    (b"\x21\x43", 0, 0xA0F7B07A),
    (b"\x21", 0, 0x72661CF4),
    (b"aaaa", 0x9747B28C, 0x5A97808A),
    (b"abc", 0x9747B28C, 0xC84A62DD),
    (b"Hello, world!", 0x9747B28C, 0x24884CBA),
    (b"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD),
    (b"test", 0, 3127628307),
    ("é".encode(), 0, 269551495),
]


@pytest.mark.parametrize("data, seed, expected", KNOWN)
def test_known_values(data, seed, expected):
    assert murmur3(data, seed) == expected
    assert _kvtest.murmur3Native(data, seed) == expected
    text = data.decode("utf-8", "surrogateescape")
    if text.encode("utf-8", "surrogatepass") == data:
        assert strToInt(text, seed) == expected
        assert _kvtest.strToIntNative(text, seed) == expected


def test_the_issue_values():
    assert strToInt("test") == 3127628307
    assert strToInt("", 1) == 1364076727
    assert strToInt("é") == 269551495
    assert strToInt("") == 0


@pytest.mark.parametrize("length", range(13))
def test_every_tail_length_with_high_bytes(length):
    # Tail bytes above 0x7f must be taken unsigned.
    rng = random.Random(length)
    for _ in range(20):
        data = bytes(rng.randrange(128, 256) if rng.random() < 0.5 else rng.randrange(256)
                     for _ in range(length))
        seed = rng.randrange(2**32)
        assert _kvtest.murmur3Native(data, seed) == murmur3(data, seed)


@pytest.mark.parametrize("text", ["a", "abcd", "abcde", "ü", "€", "𝄞", "naïve text of some length",
                                  "\0", "a\0b"])
def test_text_is_hashed_as_its_utf8_bytes(text):
    for seed in (0, 1, 12345, 2**32 - 1):
        assert strToInt(text, seed) == murmur3(text.encode(), seed)
    assert strToInt(text, 1) != strToInt(text)


def test_keywords_and_seed_bounds():
    assert strToInt(text="abc", seed=7) == murmur3(b"abc", 7)
    assert strToInt("abc", seed=2**32 - 1) == murmur3(b"abc", 2**32 - 1)
    assert strToInt("abc", True) == murmur3(b"abc", 1)


@pytest.mark.parametrize("seed, error", [
    (-1, OverflowError),
    (2**32, OverflowError),
    (-2**70, OverflowError),
    (2**70, OverflowError),
    (1.0, TypeError),
    ("1", TypeError),
    (None, TypeError),
])
def test_bad_seeds(seed, error):
    with pytest.raises(error):
        strToInt("x", seed)


class Text(str):
    pass


@pytest.mark.parametrize("text", [b"abc", 5, 1.5, ["a"], Text("abc"), bytearray(b"a")])
def test_text_must_be_exactly_str(text):
    with pytest.raises(TypeError, match="'text'"):
        strToInt(text)


@pytest.mark.parametrize("call", [
    lambda: strToInt(),
    lambda: strToInt("a", 1, 2),
    lambda: strToInt("a", other=1),
    lambda: strToInt("a", text="b"),
])
def test_argument_binding(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("text, error", [(None, AttributeError), ("\ud800", UnicodeEncodeError),
                                         ("ab\udfffcd", UnicodeEncodeError)])
def test_encoding_failure_is_reported_and_hashes_to_zero(unraisable, text, error):
    for hashOf in (lambda: strToInt(text, 5), lambda: _kvtest.strToIntNative(text, 5)):
        with unraisable() as reports:
            assert hashOf() == 0
        assert len(reports) == 1
        assert isinstance(reports[0].exc_value, error)
        assert reports[0].object == "kalvor.algorithms.hashing.string_hash.strToInt"


class Encodes:
    def __init__(self, result):
        self.result = result

    def encode(self):
        return self.result


def test_native_callers_may_pass_any_object_with_encode(unraisable):
    assert _kvtest.strToIntNative(Encodes(b"abc"), 3) == murmur3(b"abc", 3)
    # A str subclass is encoded through its own method, which may differ from str's.
    class Shouting(str):
        def encode(self):
            return self.upper().encode()
    assert _kvtest.strToIntNative(Shouting("abc"), 0) == murmur3(b"ABC", 0)
    with unraisable() as reports:
        assert _kvtest.strToIntNative(Encodes("not bytes"), 3) == 0
    assert isinstance(reports[0].exc_value, TypeError)


def test_published_declarations():
    assert _kvtest.publishedForms(string_hash) == {
        "murmur3_32": ["uint32_t (char *, uint32_t, uint32_t)"],
        "strToInt": ["uint32_t (PyObject *, uint32_t)"],
    }


# ---- Hostile arguments

class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_seed_through_the_index_protocol():
    assert strToInt("abc", Index(9)) == murmur3(b"abc", 9)
    with pytest.raises(OverflowError):
        strToInt("abc", Index(-5))


def test_random_arguments_raise_or_return(unraisable):
    rng = random.Random(4)
    values = [None, "", "x", "\ud800", "é" * 1000, b"x", 0, -1, 2**32 - 1, 2**32, 2**100, 1.5,
              Index(3), Text("t"), object(), ("a",)]
    with unraisable():
        for _ in range(1000):
            args = [rng.choice(values) for _ in range(rng.randrange(0, 4))]
            try:
                result = strToInt(*args)
            except (TypeError, OverflowError):
                continue
            assert 0 <= result < 2**32
