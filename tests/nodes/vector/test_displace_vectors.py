"""DisplaceVectorsNode: sockets and effect, the evaluator it asks for, the in-place displacement in
double precision, its messages, and evaluators that run Python code under the loop."""

import math
import random
import re

import pytest

import _kvtest
import bpy
from bpy.props import BoolProperty, StringProperty
from floattools import f32, same
from kalvor.base_types import AutoSelectVectorization, KalvorNode
from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
from kalvor.nodes.vector.displace_vectors import DisplaceVectorsNode
from mathutils import Vector

VECTOR_LIST = "kalvor.data_structures.lists.core_lists.Vector3DList"
EVALUATOR = "kalvor.data_structures.falloffs.evaluation.FalloffEvaluator"
DIFFERENT_LENGTHS = "Vector lists have different lengths"
NOT_EVALUABLE = "Falloff cannot be evaluated for vectors"


def vectors(*values):
    return Vector3DList.fromValues(values)


def triples(lst):
    return [tuple(v) for v in lst]


def moved(vector, offset, influence):
    return tuple(f32(o * influence + v) for v, o in zip(vector, offset))


def run(node, form, lst, falloff, offset):
    """Runs one form; the list form takes the offset as a list of that one offset per vector."""
    if form == "list":
        offsets = offset if isinstance(offset, Vector3DList) else Vector3DList.fromValues([offset] * len(lst))
        return node.execute_OffsetList(lst, falloff, offsets)
    return node.execute_SameOffset(lst, falloff, offset)


FORMS = ["single", "list"]


class Recording(DisplaceVectorsNode):
    """Hands out a chosen evaluator (or anything else) and counts the requests."""

    result = None

    def getFalloffEvaluator(self, falloff):
        self.requests = getattr(self, "requests", 0) + 1
        return self.result


def recording(result):
    node = Recording()
    node.result = result
    return node


class Calls:
    """A callback evaluator's record: (index, element as the evaluator saw it)."""

    def __init__(self, influence=lambda index, element: 0.5, then=None):
        self.seen = []
        self.influence = influence
        self.then = then

    def __call__(self, index, element):
        self.seen.append((index, element))
        if self.then is not None:
            self.then(index)
        return self.influence(index, element)


@pytest.fixture
def node():
    return DisplaceVectorsNode()


class TestClass:
    def test_shape(self):
        assert DisplaceVectorsNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (DisplaceVectorsNode.bl_idname, DisplaceVectorsNode.bl_label) == (
            "kv_DisplaceVectorsNode", "Displace Vectors")
        assert DisplaceVectorsNode.__module__ == "kalvor.nodes.vector.displace_vectors"

    def test_properties(self):
        annotations = DisplaceVectorsNode.__annotations__
        assert list(annotations) == ["useOffsetList", "errorMessage", "clampFalloff"]
        assert [(a.function, a.keywords) for a in annotations.values()] == [
            (BoolProperty, {"default": False, "update": KalvorNode.updateSockets}),
            (StringProperty, {"default": ""}),
            (BoolProperty, {"name": "Clamp Falloff", "default": False}),
        ]


class TestSockets:
    def test_single_form(self, node):
        assert [(s.dataType, s.name, s.identifier, s.dataIsModified) for s in node.inputs] == [
            ("Vector List", "Vector List", "vectors", True),
            ("Falloff", "Falloff", "falloff", False),
            ("Vector", "Offset", "offset", False),
        ]
        assert node.inputs["offset"].value == Vector((0, 0, 1))
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Vector List", "Vector List", "vectors")]
        assert node.getExecutionFunctionName() == "execute_SameOffset"

    def test_list_form(self, node):
        node.useOffsetList = True
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs][2] == (
            "Vector List", "Offset List", "offsets")
        assert node.getExecutionFunctionName() == "execute_OffsetList"

    def test_socket_effect_watches_the_offset(self, node):
        [effect] = node._socketEffects
        assert type(effect) is AutoSelectVectorization
        assert effect.inputs == [(node, "useOffsetList", "offset", ())]
        lst = vectors((1, 2, 3))
        result = runNode(node, {"vectors": lst, "falloff": UniformFalloff(1.0)},
                         linked={"offset": "Vector List", "offsets": "Vector List"})
        assert node.useOffsetList and node.getExecutionFunctionName() == "execute_OffsetList"
        assert result["vectors"] is lst and node.errorMessage == DIFFERENT_LENGTHS  # empty default list

    def test_runs_in_the_tree(self, node):
        lst = vectors((1, 2, 3), (4, 5, 6))
        result = runNode(node, {"vectors": lst, "falloff": UniformFalloff(2.0)})
        assert result["vectors"] is lst and triples(lst) == [(1, 2, 5), (4, 5, 8)]

    def test_draw_shows_only_a_message(self, node):
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == []
        node.errorMessage = DIFFERENT_LENGTHS
        node.draw(layout)
        assert layout.calls == [("label", (DIFFERENT_LENGTHS,), {"icon": "ERROR"})]


class TestGetFalloffEvaluator:
    @pytest.mark.parametrize("clamp, strength", [(False, 2.5), (True, 1.0)])
    def test_creates_for_locations_with_the_clamp_flag(self, node, clamp, strength):
        node.clampFalloff = clamp
        evaluator = node.getFalloffEvaluator(falloff=UniformFalloff(2.5))
        assert type(evaluator) is FalloffEvaluator
        assert evaluator.evaluateList(vectors((9, 9, 9))) == [strength]

    def test_none_when_not_evaluable(self, node):
        assert node.getFalloffEvaluator(object()) is None

    def test_errors_of_create_pass(self, node):
        with pytest.raises(TypeError):
            node.getFalloffEvaluator(_kvtest.SumFalloff(None))


class TestDisplacement:
    @pytest.mark.parametrize("form", FORMS)
    @pytest.mark.parametrize("influence, result", [(0.5, (1, 2, 3.5)), (-1, (1, 2, 2)), (0, (1, 2, 3))])
    def test_default_offset(self, node, form, influence, result):
        node.errorMessage = "old"
        lst = vectors((1, 2, 3))
        assert run(node, form, lst, UniformFalloff(influence), (0, 0, 1)) is lst
        assert triples(lst) == [result] and node.errorMessage == ""

    @pytest.mark.parametrize("form", FORMS)
    def test_in_double_precision(self, node, form):
        lst = vectors((0.1, 2, 3))
        run(node, form, lst, UniformFalloff(0.7), (3, 0, 1))
        assert lst[0].x == 2.200000047683716  # in floats: 2.2000002861022949

    @pytest.mark.parametrize("form", FORMS)
    @pytest.mark.parametrize("influence", [0.3, -2.75, 7.0, 1e30, math.inf, -math.inf, math.nan])
    def test_every_component_against_a_reference(self, node, form, influence):
        rng = random.Random(11)
        start = [tuple(f32(rng.uniform(-100, 100)) for _ in range(3)) for _ in range(64)]
        offset = tuple(f32(rng.uniform(-10, 10)) for _ in range(3))
        lst = Vector3DList.fromValues(start)
        run(node, form, lst, UniformFalloff(influence), offset)
        want = [moved(v, offset, influence) for v in start]
        assert all(same(a, b) for got, exp in zip(triples(lst), want) for a, b in zip(got, exp))

    def test_offsets_per_element(self, node):
        lst = vectors((1, 1, 1), (2, 2, 2))
        node.execute_OffsetList(lst, UniformFalloff(2), vectors((1, 0, 0), (0, 0, -1)))
        assert triples(lst) == [(3, 1, 1), (2, 2, 0)]

    def test_influence_is_taken_before_the_element_moves(self, node):
        # The location leaf gives each element its x; the offsets are the vectors themselves.
        lst = vectors((2, 1, 0), (-1, 4, 8))
        assert node.execute_OffsetList(lst, _kvtest.TestLeaf("Location"), lst) is lst
        assert triples(lst) == [(6, 3, 0), (0, 0, 0)]

    @pytest.mark.parametrize("form", FORMS)
    def test_evaluator_sees_each_element_once_in_order_before_it_moves(self, form):
        calls = Calls()
        node = recording(_kvtest.CallbackEvaluator(calls))
        start = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]
        lst = Vector3DList.fromValues(start)
        run(node, form, lst, None, (2, 2, 2))
        assert calls.seen == [(i, v) for i, v in enumerate(start)]
        assert triples(lst) == [moved(v, (2, 2, 2), 0.5) for v in start]

    @pytest.mark.parametrize("form", FORMS)
    def test_empty_list_never_evaluates(self, form):
        calls = Calls()
        node = recording(_kvtest.CallbackEvaluator(calls))
        lst = Vector3DList()
        assert run(node, form, lst, None, (0, 0, 1)) is lst
        assert len(lst) == 0 and calls.seen == [] and node.errorMessage == ""

    def test_subclass_lists(self, node):
        class Mine(Vector3DList):
            pass

        lst = Mine.fromValues([(0, 0, 0)])
        assert node.execute_OffsetList(lst, UniformFalloff(1), Mine.fromValues([(1, 2, 3)])) is lst
        assert triples(lst) == [(1, 2, 3)]


class TestMessages:
    @pytest.mark.parametrize("falloff", [UniformFalloff(1.0), object()])
    def test_different_lengths_first(self, node, falloff):
        lst, offsets = vectors((1, 2, 3), (4, 5, 6), (7, 8, 9)), vectors((1, 1, 1), (2, 2, 2))
        assert node.execute_OffsetList(lst, falloff, offsets) is lst
        assert node.errorMessage == DIFFERENT_LENGTHS
        assert triples(lst) == [(1, 2, 3), (4, 5, 6), (7, 8, 9)] and triples(offsets) == [(1, 1, 1), (2, 2, 2)]

    @pytest.mark.parametrize("form, offset", [("single", (0, 0, 1)), ("list", (0, 0, 1)),
                                              ("single", "not a vector")])
    def test_not_evaluable(self, node, form, offset):
        lst = vectors((1, 2, 3))
        assert run(node, form, lst, object(), offset) is lst
        assert node.errorMessage == NOT_EVALUABLE and triples(lst) == [(1, 2, 3)]

    def test_success_clears_the_message(self, node):
        lst = vectors((1, 2, 3))
        node.execute_SameOffset(lst, object(), (0, 0, 1))
        node.execute_SameOffset(lst, UniformFalloff(1), (0, 0, 1))
        assert node.errorMessage == "" and triples(lst) == [(1, 2, 4)]
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == []

    @pytest.mark.parametrize("form", FORMS)
    @pytest.mark.parametrize("result", [5, "evaluator", UniformFalloff(1)])
    def test_evaluator_of_another_type(self, form, result):
        node = recording(result)
        node.errorMessage = "old"
        lst = vectors((1, 2, 3))
        kind = type(result)
        name = kind.__name__ if kind.__module__ == "builtins" else kind.__module__ + "." + kind.__name__
        with pytest.raises(TypeError, match="^" + re.escape("Cannot convert {} to {}".format(name, EVALUATOR)) + "$"):
            run(node, form, lst, None, (0, 0, 1))
        assert node.errorMessage == "old" and triples(lst) == [(1, 2, 3)]

    @pytest.mark.parametrize("form", FORMS)
    def test_evaluator_errors_pass_and_keep_the_message(self, node, form):
        node.errorMessage = "old"
        lst = vectors((1, 2, 3))
        with pytest.raises(TypeError):
            run(node, form, lst, _kvtest.SumFalloff(None), (0, 0, 1))
        assert node.errorMessage == "old" and triples(lst) == [(1, 2, 3)]

    @pytest.mark.parametrize("lst", [vectors((1, 2, 3)), Vector3DList()])
    @pytest.mark.parametrize("offset, error", [("abc", TypeError), ((1, 2), ValueError), (None, TypeError),
                                               ((1, "x", 3), TypeError)])
    def test_offset_rejected_by_the_converter(self, node, lst, offset, error):
        node.errorMessage = "old"
        before = triples(lst)
        with pytest.raises(error):
            node.execute_SameOffset(lst, UniformFalloff(1), offset)
        assert node.errorMessage == "" and triples(lst) == before

    @pytest.mark.parametrize("method, args, name, got", [
        ("execute_SameOffset", (None, None, (0, 0, 1)), "vectors", "NoneType"),
        ("execute_OffsetList", (None, None, Vector3DList()), "vectors", "NoneType"),
        ("execute_OffsetList", ([(1, 2, 3)], None, Vector3DList()), "vectors", "list"),
        ("execute_OffsetList", (Vector3DList(), None, None), "offsets", "NoneType"),
        ("execute_OffsetList", (Vector3DList(), None, (0, 0, 1)), "offsets", "tuple"),
    ])
    def test_argument_types(self, method, args, name, got):
        node = recording(None)
        node.errorMessage = "old"
        message = "Argument '{}' has incorrect type (expected {}, got {})".format(name, VECTOR_LIST, got)
        with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
            getattr(node, method)(*args)
        assert node.errorMessage == "old" and not hasattr(node, "requests")

    @pytest.mark.parametrize("method", ["execute_SameOffset", "execute_OffsetList"])
    @pytest.mark.parametrize("args, kwargs", [
        ((Vector3DList(), None), {}),
        ((Vector3DList(), None, Vector3DList(), 1), {}),
        ((Vector3DList(), None), {"offset": Vector3DList(), "offsets": Vector3DList()}),
        ((Vector3DList(),), {"vectors": Vector3DList(), "falloff": None}),
    ])
    def test_call_errors(self, node, method, args, kwargs):
        with pytest.raises(TypeError):
            getattr(node, method)(*args, **kwargs)

    def test_keywords(self, node):
        lst = vectors((1, 2, 3))
        node.execute_SameOffset(offset=(1, 0, 0), falloff=UniformFalloff(1), vectors=lst)
        node.execute_OffsetList(offsets=vectors((0, 1, 0)), falloff=UniformFalloff(1), vectors=lst)
        assert triples(lst) == [(2, 3, 3)]

    def test_self_is_checked(self):
        with pytest.raises(TypeError):
            DisplaceVectorsNode.execute_SameOffset(object(), Vector3DList(), None, (0, 0, 1))


class TestPythonUnderTheLoop:
    """Evaluators that call back into Python, changing the lists while they are displaced."""

    @pytest.mark.parametrize("form", FORMS)
    def test_list_cleared_midway(self, form):
        lst = vectors((1, 1, 1), (2, 2, 2), (3, 3, 3))
        calls = Calls(then=lambda index: lst.clear() if index == 1 else None)
        node = recording(_kvtest.CallbackEvaluator(calls))
        run(node, form, lst, None, Vector3DList.fromValues([(1, 0, 0)] * 3) if form == "list" else (1, 0, 0))
        assert len(lst) == 0 and [i for i, _ in calls.seen] == [0, 1]

    def test_offsets_shrunk_midway(self):
        lst, offsets = vectors((1, 1, 1), (2, 2, 2), (3, 3, 3)), vectors((1, 0, 0), (1, 0, 0), (1, 0, 0))
        calls = Calls(influence=lambda index, element: 1.0,
                      then=lambda index: offsets.remove(offsets[0]) if index == 1 else None)
        recording(_kvtest.CallbackEvaluator(calls)).execute_OffsetList(lst, None, offsets)
        # element 1 met an offsets list of two; element 2 had none left
        assert triples(lst) == [(2, 1, 1), (3, 2, 2), (3, 3, 3)]
        assert [i for i, _ in calls.seen] == [0, 1]

    @pytest.mark.parametrize("form", FORMS)
    def test_growth_moves_the_buffer_and_new_elements_stay(self, form):
        start = [(1, 1, 1), (2, 2, 2), (3, 3, 3)]
        lst = Vector3DList.fromValues(start)
        offsets = Vector3DList.fromValues([(0, 0, 1)] * 3)
        grow = lambda index: lst.extend([(9, 9, 9)] * 5000)
        node = recording(_kvtest.CallbackEvaluator(Calls(then=grow)))
        run(node, form, lst, None, offsets if form == "list" else (0, 0, 1))
        assert triples(lst[:3]) == [moved(v, (0, 0, 1), 0.5) for v in start]
        assert len(lst) == 3 + 3 * 5000 and set(triples(lst[3:])) == {(9, 9, 9)}

    def test_one_list_grown_while_it_is_its_own_offsets(self):
        lst = vectors((1, 2, 3), (4, 5, 6))
        grow = lambda index: lst.extend([(0, 0, 0)] * 3000)
        recording(_kvtest.CallbackEvaluator(Calls(then=grow))).execute_OffsetList(lst, None, lst)
        assert triples(lst[:2]) == [(1.5, 3, 4.5), (6, 7.5, 9)]

    def test_location_leaf_after_a_callback_that_moves_the_buffer(self, node):
        # The stand-in's compound evaluates the Python leaf first, then reads the element for the
        # location leaf: the element must not be the list's own, freed by the growth.
        lst = vectors((1, 0, 0), (2, 0, 0))

        def grow(index):
            lst.extend([(0, 0, 0)] * 4000)
            return 0.0

        falloff = _kvtest.SumFalloff([_kvtest.TestLeaf("All", grow), _kvtest.TestLeaf("Location")])
        node.execute_SameOffset(lst, falloff, (1, 0, 0))
        assert triples(lst[:2]) == [(2, 0, 0), (4, 0, 0)]

    def test_callback_errors_are_reported_and_count_as_zero(self, unraisable):
        def fail(index, element):
            raise ArithmeticError("no influence")

        lst = vectors((1, 2, 3))
        with unraisable() as reports:
            recording(_kvtest.CallbackEvaluator(fail)).execute_SameOffset(lst, None, (1, 1, 1))
        assert [type(r.exc_value) for r in reports] == [ArithmeticError]
        assert triples(lst) == [(1, 2, 3)]

    def test_override_resizing_before_the_loop(self):
        class Shrinking(DisplaceVectorsNode):
            def getFalloffEvaluator(self, falloff):
                offsets.clear()
                return super().getFalloffEvaluator(falloff)

        lst, offsets = vectors((1, 2, 3)), vectors((1, 1, 1))
        Shrinking().execute_OffsetList(lst, UniformFalloff(1), offsets)
        assert triples(lst) == [(1, 2, 3)]

    def test_offset_conversion_resizing_before_the_loop(self, node):
        lst = vectors((1, 2, 3), (4, 5, 6))

        class Offset:
            def __len__(self):
                return 3

            def __getitem__(self, index):
                if index == 0:
                    lst.clear()
                if index >= 3:
                    raise IndexError(index)
                return 1.0

        node.execute_SameOffset(lst, UniformFalloff(1), Offset())
        assert len(lst) == 0
