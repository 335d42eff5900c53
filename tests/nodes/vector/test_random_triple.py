"""RandomTripleNode: its two socket layouts and lines, and calcRandomTriples against the seeds and
bounds each component must come from."""

import copy
import math
import random

import pytest

import bpy
from bpy.props import BoolProperty, IntProperty
from floattools import f32, same
from kalvor import events
from kalvor.algorithms import random as values
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.vector.random_triple import RandomTripleNode
from mathutils import Vector

LIST_LINE = "randomTriples = self.calcRandomTriples(seed, count, scale)"
SINGLE_LINE = ("randomTriple = Vector(algorithms.random.randomScalarTuple("
               "seed + 34223 * self.nodeSeed, 3, scale))")


def int32(x):
    return (x + 2 ** 31) % 2 ** 32 - 2 ** 31


def flat(vectors):
    return [c for v in vectors for c in v]


def expected(seed, count, scale, nodeSeed):
    start = (seed * 763645 + nodeSeed * 2345423) % 2147483647
    return [f32(values.uniformRandomScalar(int32(start + k), -scale, scale))
            for k in range(3 * max(count, 0))]


@pytest.fixture
def node():
    made = RandomTripleNode()
    made.nodeSeed = 0
    return made


def sockets(group):
    return [(s.dataType, s.name, s.identifier) for s in group]


class TestClass:
    def test_shape(self):
        assert RandomTripleNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (RandomTripleNode.bl_idname, RandomTripleNode.bl_label, RandomTripleNode.__module__) == (
            "kv_RandomTripleNode", "Random Triple", "kalvor.nodes.vector.random_triple")

    @pytest.mark.parametrize("name, function, keywords", [
        ("nodeSeed", IntProperty, {"name": "Node Seed", "min": 0, "max": 1000, "default": 0,
                                   "update": events.propertyChanged}),
        ("createList", BoolProperty, {"name": "Create List", "default": False,
                                      "description": "Create a list of random triples",
                                      "update": KalvorNode.updateSockets}),
    ])
    def test_properties(self, name, function, keywords):
        annotation = RandomTripleNode.__annotations__[name]
        assert annotation.function is function and annotation.keywords == keywords
        assert set(RandomTripleNode.__annotations__) == {"nodeSeed", "createList"}


class TestSockets:
    def test_single_form(self, node):
        assert sockets(node.inputs) == [("Integer", "Seed", "seed"), ("Float", "Scale", "scale")]
        assert [s.value for s in node.inputs] == [0, 2.0]
        assert sockets(node.outputs) == [("Vector", "Vector", "randomTriple")]
        assert list(node.getExecutionCode()) == [SINGLE_LINE]

    def test_list_form_and_back(self, node):
        node.inputs["seed"].value = 7
        node.createList = True
        assert sockets(node.inputs) == [
            ("Integer", "Seed", "seed"), ("Integer", "Count", "count"), ("Float", "Scale", "scale")]
        assert [(s.value, s.minValue) for s in node.inputs] == [(7, None), (5, 0), (2.0, None)]
        assert sockets(node.outputs) == [("Vector List", "Vectors", "randomTriples")]
        assert list(node.getExecutionCode()) == [LIST_LINE]
        node.createList = False
        assert sockets(node.outputs) == [("Vector", "Vector", "randomTriple")]
        assert node.inputs["seed"].value == 7

    def test_line_is_chosen_when_read(self, node):
        lines = node.getExecutionCode()
        node.createList = True
        assert list(lines) == [LIST_LINE]

    def test_draw_is_one_aligned_row(self, node):
        layout = bpy.types.UILayout()
        assert node.draw(layout) is None
        [(kind, _, options)] = layout.calls
        row = options["layout"]
        assert (kind, options["align"]) == ("row", True)
        assert row.calls == [
            ("prop", (node, "nodeSeed"), {"text": "Node Seed", "icon": "NONE", "expand": False}),
            ("prop", (node, "createList"), {"text": "", "icon": "LINENUMBERS_ON", "expand": False}),
        ]


class TestCalcRandomTriples:
    @pytest.mark.parametrize("seed, nodeSeed, count, scale", [
        (0, 0, 5, 2.0),                  # the list form's defaults: seeds 0 to 14
        (1, 0, 3, 1.0),
        (0, 1, 2, 1.0),
        (0, 1000, 2, 1.0),
        (-1, 0, 2, 1.0),                 # floor modulo: never a negative start seed
        (-10 ** 40, 37, 2, 3.5),         # interpreter integers: nothing overflows
        (10 ** 40 + 3, 999, 1, 0.25),
        (538591244, 0, 2, 1.0),          # the seeds pass 2147483647 and go on at -2147483648
        (5, 3, 4, -2.0),                 # a negative scale is passed as it is
        (5, 3, 2, 0.0),                  # bounds -0.0 and 0.0
        (2, 2, 2, math.inf),
        (2, 2, 2, math.nan),
        (2, 2, 1, 1e300),                # beyond the float range after narrowing
    ])
    def test_components_come_from_consecutive_seeds(self, node, seed, nodeSeed, count, scale):
        node.nodeSeed = nodeSeed
        result = node.calcRandomTriples(seed, count, scale)
        assert type(result) is Vector3DList and len(result) == count
        got, want = flat(result), expected(seed, count, scale, nodeSeed)
        assert len(got) == len(want) and all(same(a, b) for a, b in zip(got, want))

    @pytest.mark.parametrize("seed, nodeSeed, start", [
        (1, 0, 763645), (0, 1, 2345423), (0, 1000, 197939353), (-1, 0, 2146720002),
    ])
    def test_start_seeds(self, node, seed, nodeSeed, start):
        node.nodeSeed = nodeSeed
        assert flat(node.calcRandomTriples(seed, 1, 1.0))[0] == f32(values.uniformRandomScalar(start, -1.0, 1.0))

    def test_seed_wraps_to_negative(self, node):
        seeds = [2147483646, 2147483647] + list(range(-2147483648, -2147483644))
        assert flat(node.calcRandomTriples(538591244, 2, 1.0)) == [
            f32(values.uniformRandomScalar(s, -1.0, 1.0)) for s in seeds]

    def test_equal_calls_give_equal_new_lists(self, node):
        first, second = node.calcRandomTriples(3, 4, 1.5), node.calcRandomTriples(3, 4, 1.5)
        assert first == second and first is not second
        node.nodeSeed = 1
        assert flat(node.calcRandomTriples(3, 4, 1.5)) != flat(first)

    @pytest.mark.parametrize("count, length", [
        (0, 0), (-4, 0), (-10 ** 30, 0), (-math.inf, 0), (-0.5, 0), (2.7, 2), (True, 1), (3.0, 3),
    ])
    def test_count_is_clamped_then_truncated(self, node, count, length):
        result = node.calcRandomTriples(4, count, 1.0)
        assert len(result) == length and flat(result) == expected(4, length, 1.0, 0)

    def test_float_seed_goes_through_int(self, node):
        # (1.5 * 763645) % 2147483647 == 1145467.5, truncated
        assert flat(node.calcRandomTriples(1.5, 1, 1.0))[0] == f32(values.uniformRandomScalar(1145467, -1.0, 1.0))

    def test_keywords(self, node):
        assert node.calcRandomTriples(scale=1.0, count=2, seed=9) == node.calcRandomTriples(9, 2, 1.0)

    @pytest.mark.parametrize("args, kwargs, error", [
        ((0, 1, "2"), {}, TypeError),
        ((0, 1, None), {}, TypeError),
        ((0, "5", 1.0), {}, TypeError),
        ((0, None, 1.0), {}, TypeError),
        ((0, math.nan, 1.0), {}, ValueError),
        ((None, 1, 1.0), {}, TypeError),
        ((math.nan, 1, 1.0), {}, ValueError),
        ((math.inf, 1, 1.0), {}, ValueError),
        (("x" * 10000, 1, 1.0), {}, TypeError),  # refused before it is repeated 763645 times
        (([0], 1, 1.0), {}, TypeError),
        ((0, 1), {}, TypeError),
        ((0, 1, 1.0, 4), {}, TypeError),
        ((0, 1), {"scale": 1.0, "factor": 2}, TypeError),
        ((0, 1, 1.0), {"seed": 2}, TypeError),
    ])
    def test_errors(self, node, args, kwargs, error):
        with pytest.raises(error):
            node.calcRandomTriples(*args, **kwargs)

    def test_scale_is_converted_first_then_count_then_seed(self, node):
        seen = []

        class Count:
            def __lt__(self, other):
                seen.append("count")
                return False

            __gt__ = __lt__

            def __int__(self):
                return 1

        with pytest.raises(TypeError, match="must be real number"):
            node.calcRandomTriples(None, Count(), "scale")
        assert seen == []
        with pytest.raises(TypeError):
            node.calcRandomTriples(None, Count(), 1.0)
        assert seen and set(seen) == {"count"}

    def test_lying_count_stays_in_range(self, node):
        class Liar:
            def __init__(self, whole):
                self.whole = whole

            def __lt__(self, other):
                return False

            __gt__ = __lt__

            def __int__(self):
                return self.whole

        assert len(node.calcRandomTriples(0, Liar(-5), 1.0)) == 0
        assert len(node.calcRandomTriples(0, Liar(-10 ** 30), 1.0)) == 0

    def test_node_seed_of_a_subclass_passes_its_errors(self):
        class Broken(RandomTripleNode):
            @property
            def nodeSeed(self):
                raise LookupError("no node seed")

            def randomizeNodeSeed(self):
                pass

        with pytest.raises(LookupError):
            Broken().calcRandomTriples(0, 1, 1.0)

    def test_self_is_checked(self):
        with pytest.raises(TypeError):
            RandomTripleNode.calcRandomTriples(object(), 0, 1, 1.0)


class TestNodeSeed:
    @pytest.mark.parametrize("drawn, seed", [(0.0, 0), (0.4999, 49), (0.5, 50), (1 - 2 ** -53, 99)])
    def test_drawn_from_the_shared_generator(self, node, monkeypatch, drawn, seed):
        monkeypatch.setattr(random, "random", lambda: drawn)
        node.randomizeNodeSeed()
        assert node.nodeSeed == seed
        assert RandomTripleNode().nodeSeed == seed  # setup draws it for a new node

    def test_always_within_0_to_99(self, node):
        random.seed(5)
        drawn = set()
        for _ in range(2000):
            node.randomizeNodeSeed()
            drawn.add(node.nodeSeed)
        assert drawn == set(range(100))

    def test_duplicate_redraws_the_copy_only(self, node, monkeypatch):
        node.nodeSeed = 500
        monkeypatch.setattr(random, "random", lambda: 0.25)
        duplicate = copy.copy(node)
        assert (duplicate.nodeSeed, node.nodeSeed) == (25, 500)
        assert node.duplicate(duplicate) is None
        assert (duplicate.nodeSeed, node.nodeSeed) == (25, 25)


class TestInTheTree:
    def test_list_form(self, node):
        node.createList = True
        node.nodeSeed = 12
        result = runNode(node, {"seed": 3, "count": 4})["randomTriples"]
        assert flat(result) == expected(3, 4, 2.0, 12)

    def test_single_form(self, node):
        node.nodeSeed = 12
        result = runNode(node, {"seed": 3, "scale": 0.5})["randomTriple"]
        assert result == Vector(values.randomScalarTuple(3 + 34223 * 12, 3, 0.5))
