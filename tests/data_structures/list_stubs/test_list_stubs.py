import gc
import struct
import weakref

import pytest

import _kvtest
from mathutils import Matrix
from kalvor.data_structures.list_stubs.list_stub import ListStub
from kalvor.data_structures.list_stubs.rawlist_stub import RawListStub
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.rawlist import RawList

LIST_STUB = "kalvor.data_structures.list_stubs.list_stub.ListStub"
FLOAT_LIST = "kalvor.data_structures.lists.core_lists.FloatList"


@pytest.fixture
def three():
    return RawListStub(FloatList, FloatList.fromValues([1, 2, 3]), 0)


class TestGet:
    def test_inside_the_list_points_at_its_elements(self, three):
        assert [_kvtest.viewGet(three, i) for i in range(3)] == [("list", 0), ("list", 1), ("list", 2)]

    @pytest.mark.parametrize("index", [3, 100, -1, -2**63, 2**63 - 1])
    def test_outside_gives_the_default(self, three, index):
        assert _kvtest.viewGet(three, index) == ("default", 0.0)

    def test_suggested_lengths(self, three):
        assert _kvtest.getSuggestedLength(three) == 3
        assert _kvtest.getSuggestedLength(RawListStub(FloatList, 5, 0)) == 0
        assert _kvtest.getSuggestedLength(ListStub()) == 0

    def test_a_single_value_everywhere(self):
        view = RawListStub(FloatList, 5, "not a number")
        assert [_kvtest.viewGet(view, i) for i in (0, 7, -1)] == [("default", 5.0)] * 3


class TestIndexing:
    @pytest.mark.parametrize("index, value", [(0, 1.0), (1, 2.0), (2.9, 3.0), (-1, 0.0), (5, 0.0)])
    def test_the_wrapped_list_or_the_default(self, three, index, value):
        assert three[index] == value

    def test_single_value(self):
        assert RawListStub(FloatList, 5, "not a number")[100] == 5.0

    @pytest.mark.parametrize("key, error", [("1", TypeError), (None, TypeError), (2**63, OverflowError)])
    def test_index_errors(self, three, key, error):
        with pytest.raises(error):
            three[key]

    def test_views_are_not_iterable(self, three):
        with pytest.raises(TypeError):
            iter(three)


class TestConstruction:
    def test_keywords(self):
        view = RawListStub(dataType=FloatList, listOrElement=FloatList.fromValues([4]), defaultElement=1)
        assert view[0] == 4.0 and view[1] == 1.0

    @pytest.mark.parametrize("args, kwargs", [
        ((FloatList, 1), {}),
        ((FloatList, 1, 2, 3), {}),
        ((FloatList, 1, 2), {"dataType": FloatList}),
        ((FloatList, 1, 2), {"other": 1}),
    ])
    def test_argument_binding(self, args, kwargs):
        with pytest.raises(TypeError):
            RawListStub(*args, **kwargs)

    def test_data_type_must_be_a_list_class(self):
        with pytest.raises(TypeError, match="^first argument has to be a subclass of RawList$"):
            RawListStub(list, [1, 2], 0)
        with pytest.raises(TypeError) as error:
            RawListStub(5, [1, 2], 0)
        assert str(error.value) != "first argument has to be a subclass of RawList"

    def test_a_class_lookalike_as_data_type(self):
        # Passes the subclass test through __bases__, but is no class whose elements a view could hand out.
        class Lookalike:
            __bases__ = (FloatList,)
            fromValues = staticmethod(FloatList.fromValues)

        with pytest.raises(TypeError, match="^Cannot convert "):
            RawListStub(Lookalike(), 5, 0)

    @pytest.mark.parametrize("make", [lambda: ListStub.__new__(RawListStub),
                                      lambda: ListStub.__new__(type("Sub", (RawListStub,), {}))])
    def test_a_view_is_made_only_by_its_own_constructor(self, make):
        with pytest.raises(TypeError, match="is not safe"):
            make()

    def test_a_list_of_another_class_is_a_single_value(self):
        # The FloatList itself goes to the vector conversion as the one element.
        view = RawListStub(Vector3DList, FloatList.fromValues([1, 2, 3]), "ignored")
        assert _kvtest.getSuggestedLength(view) == 0
        assert list(view[5]) == [1.0, 2.0, 3.0]
        with pytest.raises(TypeError):
            RawListStub(DoubleList, FloatList.fromValues([1]), 0)

    def test_a_list_claiming_the_class_is_a_single_value(self):
        # A FloatList read as Vector3 elements would run past the end of its buffer.
        class Claiming(FloatList):
            __class__ = property(lambda self: Vector3DList)

        floats = Claiming(3)
        floats.fill(2)
        assert isinstance(floats, Vector3DList)
        view = RawListStub(Vector3DList, floats, "ignored")
        assert _kvtest.getSuggestedLength(view) == 0
        assert list(view[0]) == [2.0, 2.0, 2.0]

    def test_a_default_that_grows_the_list_leaves_the_view_on_its_buffer(self):
        source = FloatList.fromValues([1, 2])

        class Growing:
            def __float__(self):
                source.extend(range(10**5))
                return 0.0

        view = RawListStub(FloatList, source, Growing())
        assert _kvtest.getSuggestedLength(view) == len(source)
        assert _kvtest.viewRead(view, 1, 4) == struct.pack("f", 2.0)
        assert _kvtest.viewRead(view, len(source) - 1, 4) == struct.pack("f", 10**5 - 1)

    def test_a_subclass_as_data_type(self):
        # Its fromValues gives a list of the class it derives from.
        class Floats(FloatList):
            pass

        source = Floats(2)
        source.fill(4)
        view = RawListStub(Floats, source, 1)
        assert (view[1], view[2], _kvtest.viewGet(view, 2)) == (4.0, 1.0, ("default", 1.0))
        assert RawListStub(Floats, 3, None)[0] == 3.0

    def test_default_conversion_errors_propagate(self):
        with pytest.raises(TypeError):
            RawListStub(FloatList, FloatList.fromValues([1]), "x")

    @pytest.mark.parametrize("result", [
        lambda cls: None,
        lambda cls: [1.0],
        lambda cls: DoubleList.fromValues([1.0]),  # another class's elements
        lambda cls: cls(),  # no element to point at
    ])
    def test_from_values_must_give_a_list_of_the_class_with_an_element(self, result):
        class Odd(FloatList):
            @classmethod
            def fromValues(cls, values):
                return result(cls)

        for listOrElement in (1.0, Odd(2)):
            with pytest.raises(TypeError, match="^Cannot convert "):
                RawListStub(Odd, listOrElement, 0)

    def test_views_keep_their_lists_alive_and_are_collected(self):
        source = FloatList.fromValues([1, 2])
        view = RawListStub(FloatList, source, 0)
        del source
        gc.collect()
        assert view[1] == 2.0

    def test_a_cycle_through_a_subclass_view_is_collected(self):
        class Keeping(RawListStub):
            pass

        class Floats(FloatList):
            pass

        source = Floats(1)
        view = Keeping(FloatList, source, 0)
        view.me = view
        gone = [weakref.ref(view), weakref.ref(source)]
        del view, source
        gc.collect()
        assert [ref() for ref in gone] == [None, None]


class Vectors(Vector3DList):
    pass


class TestDefaultElement:
    """The default element is held by the view: nothing done to the list it came from can move it."""

    @pytest.mark.parametrize("listOrElement", [(1, 2, 3), Vectors(4)])
    def test_a_default_list_of_another_class_is_refused(self, monkeypatch, listOrElement):
        # A FloatList's one element has 4 bytes; a consumer of a vector view reads 12.
        floats = classmethod(lambda cls, values: FloatList.fromValues([1]))
        monkeypatch.setattr(Vectors, "fromValues", floats)
        with pytest.raises(TypeError, match=f"^Cannot convert {FLOAT_LIST} to Vectors$"):
            RawListStub(Vectors, listOrElement, (0, 0, 0))

    @pytest.mark.parametrize("change", [
        lambda kept: kept.fill(Matrix.Translation((1, 2, 3))),
        lambda kept: kept.extend([Matrix()] * 10**4),
        lambda kept: kept.clear(),
    ], ids=["fill", "grow", "clear"])
    def test_changing_the_default_list_leaves_the_default(self, change):
        kept = []

        class Matrices(Matrix4x4List):
            @classmethod
            def fromValues(cls, values):
                result = cls(1)
                result.fill(values[0])
                kept.append(result)
                return result

        view = RawListStub(Matrices, Matrices(0), Matrix.Identity(4))
        assert [o for o in gc.get_referents(view) if o is kept[0]] == kept
        change(kept[0])
        identity = struct.pack("16f", *(float(i % 5 == 0) for i in range(16)))
        assert _kvtest.viewRead(view, 0, 64) == _kvtest.viewRead(view, -1, 64) == identity


class TestChangingTheWrappedList:
    """get() reads the wrapped list as it is now; the suggested length stays the one at construction."""

    def test_growing_and_clearing_between_gets(self, three):
        source = next(o for o in gc.get_referents(three) if isinstance(o, FloatList) and len(o) == 3)
        source.extend(range(4, 10**5))  # moves the buffer
        assert _kvtest.viewRead(three, 0, 4) == struct.pack("f", 1)
        assert _kvtest.viewRead(three, 10**5 - 2, 4) == struct.pack("f", 10**5 - 1)
        assert _kvtest.viewGet(three, 3) == ("list", 3) and three[3] == 4.0
        source.clear()
        assert [_kvtest.viewGet(three, i) for i in (0, 2, 10)] == [("default", 0.0)] * 3
        assert three[0] == 0.0
        source.append(7)
        assert _kvtest.viewRead(three, 0, 4) == struct.pack("f", 7)
        assert _kvtest.viewGet(three, 1) == ("default", 0.0)
        assert _kvtest.getSuggestedLength(three) == ListStub.getMaxLength(three) == 3

    def test_mixed_classes_under_one_data_type_are_refused(self):
        # Instances of one RawList subclass can still have different element sizes.
        class Mixed(RawList):
            @classmethod
            def fromValues(cls, values):
                result = MixedVectors(1)
                result.fill(values[0])
                return result

        class MixedVectors(Mixed, Vector3DList):
            pass

        class MixedFloats(Mixed, FloatList):
            pass

        assert RawListStub(Mixed, MixedVectors(2), (1, 2, 3))[5] == Vector3DList.fromValues([(1, 2, 3)])[0]
        with pytest.raises(TypeError, match="^Cannot convert MixedFloats to Mixed$"):
            RawListStub(Mixed, MixedFloats(3), (1, 2, 3))


class TestMaxLength:
    def test_largest_suggested_length(self, three):
        short = RawListStub(FloatList, FloatList(), 0)
        long_ = RawListStub(FloatList, FloatList(7), 0)
        assert ListStub.getMaxLength() == 0
        assert ListStub.getMaxLength(ListStub(), ListStub()) == 0
        assert ListStub.getMaxLength(three, short, long_) == 7
        assert RawListStub.getMaxLength(three) == 3 and three.getMaxLength(long_) == 7

    @pytest.mark.parametrize("value, name", [(None, "NoneType"), (5, "int")])
    def test_non_views_are_refused(self, three, value, name):
        with pytest.raises(TypeError, match=f"^Cannot convert {name} to {LIST_STUB}$"):
            ListStub.getMaxLength(three, value)

    def test_keywords_are_refused(self, three):
        with pytest.raises(TypeError, match="^getMaxLength\\(\\) got an unexpected keyword argument 'key'$"):
            ListStub.getMaxLength(three, key=1)

    def test_list_stub_accepts_any_arguments(self):
        assert _kvtest.getSuggestedLength(ListStub(1, 2, x=3)) == 0


@pytest.mark.parametrize("missing", ["kalvor.data_structures.list_stubs.list_stub",
                                     "kalvor.data_structures.lists.rawlist"])
def test_import_fails_without_a_sibling(isolated, missing):
    result = isolated(f"""
        import sys
        sys.modules[{missing!r}] = None
        try:
            import kalvor.data_structures.list_stubs.rawlist_stub
        except ImportError as error:
            print("refused")
        print("kalvor.data_structures.list_stubs.rawlist_stub" in sys.modules)
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["refused", "False"]
