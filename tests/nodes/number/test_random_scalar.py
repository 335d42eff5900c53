"""RandomScalarNode: seeding, layouts, drawing, its generated line and calcRandomScalars."""

import copy
import os
import struct

import pytest

import bpy
import kalvor.algorithms.random as randomSource
from bpy.props import BoolProperty, IntProperty
from kalvor import events
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.execution import executionLines, runNode
from kalvor.nodes.number import random_scalar
from kalvor.nodes.number.random_scalar import RandomScalarNode

SINGLE_LINE = "number = algorithms.random.uniformRandomScalarWithTwoSeeds(seed, self.nodeSeed, minValue, maxValue)"
LIST_LINE = "numbers = self.calcRandomScalars(seed, count, minValue, maxValue)"


def bits(values):
    return [struct.pack("d", value) for value in values]


def wrap32(value):
    return (value + 2 ** 31) % 2 ** 32 - 2 ** 31


def startSeed(seed, nodeSeed):
    return (seed * 234253 + nodeSeed * 5326534) % 2147483647


def expectedList(seed, nodeSeed, count, low, high):
    start = startSeed(seed, nodeSeed)
    return [randomSource.uniformRandomScalar(wrap32(start + i), low, high) for i in range(count)]


@pytest.fixture
def node():
    made = RandomScalarNode()
    made.nodeSeed = 0
    return made


def signature(sockets):
    return [(s.dataType, s.name, s.identifier, s.value, s.minValue) for s in sockets]


class TestClass:
    def test_shape(self):
        assert RandomScalarNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (RandomScalarNode.bl_idname, RandomScalarNode.bl_label) == ("kv_RandomScalarNode", "Random Scalar")
        assert RandomScalarNode.bl_width_default == 150
        assert RandomScalarNode.__module__ == "kalvor.nodes.number.random_scalar"
        assert not hasattr(RandomScalarNode, "getUsedModules")
        assert [name for name in dir(random_scalar) if not name.startswith("_")] == ["RandomScalarNode"]

    def test_properties(self):
        annotations = RandomScalarNode.__annotations__
        assert list(annotations) == ["nodeSeed", "createList"]
        nodeSeed, createList = annotations["nodeSeed"], annotations["createList"]
        assert nodeSeed.function is IntProperty
        assert {key: value for key, value in nodeSeed.keywords.items() if key != "default"} == {
            "update": events.propertyChanged}
        assert nodeSeed.keywords.get("default", 0) == 0
        assert createList.function is BoolProperty
        assert createList.keywords == {"name": "Create List", "default": False,
                                       "description": "Create a list of random scalars",
                                       "update": KalvorNode.updateSockets}

    def test_node_seed_change_asks_for_a_new_run(self, node):
        before = events.requests["propertyChanged"]
        node.nodeSeed = -123456
        assert events.requests["propertyChanged"] == before + 1
        assert node.nodeSeed == -123456


class TestSeeding:
    @pytest.mark.parametrize("draw, seed", [(0.0, 0), (0.999999999, 99), (0.505, 50), (0.0999, 9), (0.01, 1)])
    def test_randomize_truncates_a_hundredfold_draw(self, monkeypatch, node, draw, seed):
        import random
        monkeypatch.setattr(random, "random", lambda: draw)
        assert node.randomizeNodeSeed() is None
        assert node.nodeSeed == seed

    def test_new_nodes_draw_seeds_from_zero_to_ninety_nine(self):
        seeds = {RandomScalarNode().nodeSeed for _ in range(400)}
        assert seeds <= set(range(100)) and len(seeds) > 50

    def test_setup_and_duplicate_draw_for_the_new_node_only(self, monkeypatch):
        import random
        draws = iter([0.42, 0.17, 0.5, 0.6])
        monkeypatch.setattr(random, "random", lambda: next(draws))
        source = RandomScalarNode()
        assert source.nodeSeed == 42
        duplicate = copy.copy(source)
        assert (source.nodeSeed, duplicate.nodeSeed) == (42, 17)
        assert duplicate.setup() is None and duplicate.nodeSeed == 50
        assert duplicate.duplicate(source) is None and (source.nodeSeed, duplicate.nodeSeed) == (42, 60)

    def test_hooks_call_an_override(self):
        class Fixed(RandomScalarNode):
            def randomizeNodeSeed(self):
                self.nodeSeed = 77

        node = Fixed()
        assert node.nodeSeed == 77
        node.nodeSeed = 1
        node.duplicate(node)
        assert node.nodeSeed == 77

    def test_a_failing_random_source_reaches_the_caller(self, monkeypatch, node):
        import random

        def broken():
            raise RuntimeError("no entropy")

        monkeypatch.setattr(random, "random", broken)
        with pytest.raises(RuntimeError):
            node.randomizeNodeSeed()
        monkeypatch.setattr(random, "random", lambda: None)
        with pytest.raises(TypeError):
            node.setup()


class TestLayouts:
    def test_single_value_layout(self, node):
        assert signature(node.inputs) == [
            ("Integer", "Seed", "seed", 0, None), ("Float", "Min", "minValue", 0.0, None),
            ("Float", "Max", "maxValue", 1.0, None)]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Float", "Number", "number")]

    def test_list_layout_inserts_count_and_keeps_identifiers(self, node):
        node.inputs["maxValue"].value = 0.25
        node.createList = True
        assert signature(node.inputs) == [
            ("Integer", "Seed", "seed", 0, None), ("Integer", "Count", "count", 5, 0),
            ("Float", "Min", "minValue", 0.0, None), ("Float", "Max", "maxValue", 0.25, None)]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Float List", "Numbers", "numbers")]
        node.createList = False
        assert [s.identifier for s in node.inputs] == ["seed", "minValue", "maxValue"]
        assert node.outputs[0].dataType == "Float"

    def test_draw(self, node):
        layout = bpy.types.UILayout()
        assert node.draw(layout) is None
        assert len(layout.calls) == 1
        kind, args, options = layout.calls[0]
        assert (kind, args, options["align"]) == ("row", (), True)
        row = options["layout"]
        assert [(call[0], call[1], call[2].get("text"), call[2]["icon"]) for call in row.calls] == [
            ("prop", (node, "nodeSeed"), "Node Seed", "NONE"),
            ("prop", (node, "createList"), "", "LINENUMBERS_ON")]

    def test_draw_errors_reach_the_host(self, node):
        with pytest.raises(AttributeError):
            node.draw(object())


class TestExecutionLines:
    def test_single_value_line(self, node):
        assert executionLines(node) == [SINGLE_LINE]

    def test_list_line(self, node):
        node.createList = True
        assert executionLines(node) == [LIST_LINE]

    def test_line_is_chosen_when_first_asked_for(self, node):
        lines = node.getExecutionCode()
        node.createList = True
        assert list(lines) == [LIST_LINE]
        assert list(lines) == []

    @pytest.mark.parametrize("inputs", [{}, {"seed": 5, "minValue": -2.0, "maxValue": 3.0},
                                        {"seed": -10 ** 20, "minValue": 1.0, "maxValue": 0.0}])
    def test_single_value_line_runs_in_the_tree(self, node, inputs):
        node.nodeSeed = 31
        number = runNode(node, inputs)["number"]
        values = {"seed": 0, "minValue": 0.0, "maxValue": 1.0}
        values.update(inputs)
        assert number == randomSource.uniformRandomScalarWithTwoSeeds(
            values["seed"], 31, values["minValue"], values["maxValue"])
        node.nodeSeed = 32  # read when the line runs: no new line needed
        assert runNode(node, inputs)["number"] != number

    def test_list_line_runs_in_the_tree(self, node):
        node.createList = True
        node.nodeSeed = 4
        numbers = runNode(node, {"seed": 9})["numbers"]
        assert type(numbers) is DoubleList
        assert bits(numbers) == bits(expectedList(9, 4, 5, 0.0, 1.0))
        node.nodeSeed = 5
        assert bits(runNode(node, {"seed": 9, "count": 2})["numbers"]) == bits(expectedList(9, 5, 2, 0.0, 1.0))


class TestCalcRandomScalars:
    @pytest.mark.parametrize("seed, nodeSeed, start", [
        (0, 0, 0), (1, 0, 234253), (0, 1, 5326534), (1, 1, 234253 + 5326534),
        (2147483647, 0, 0), (-1, 0, 2147483647 - 234253), (3, 99, startSeed(3, 99)),
        (10 ** 40 + 7, 2 ** 31 - 1, startSeed(10 ** 40 + 7, 2 ** 31 - 1)),
        (-10 ** 40, -2 ** 31, startSeed(-10 ** 40, -2 ** 31)),
    ])
    def test_element_i_uses_start_seed_plus_i(self, node, seed, nodeSeed, start):
        assert startSeed(seed, nodeSeed) == start
        node.nodeSeed = nodeSeed
        values = node.calcRandomScalars(seed, 6, 0.0, 1.0)
        assert bits(values) == bits([randomSource.uniformRandomScalar(wrap32(start + i), 0.0, 1.0)
                                     for i in range(6)])

    def test_seeds_wrap_past_the_32_bit_top(self, node):
        values = node.calcRandomScalars(-1, 234255, -1.0, 1.0)
        assert len(values) == 234255
        assert bits(values[234252:]) == bits([randomSource.uniformRandomScalar(seed, -1.0, 1.0)
                                              for seed in (2147483646, 2147483647, -2 ** 31)])

    def test_equal_inputs_equal_lists_and_longer_lists_extend_shorter(self, node):
        node.nodeSeed = 12
        short, long = node.calcRandomScalars(3, 4, 0.5, 2.5), node.calcRandomScalars(3, 9, 0.5, 2.5)
        assert short == node.calcRandomScalars(3, 4, 0.5, 2.5) and short is not long
        assert bits(long[:4]) == bits(short)
        assert all(0.5 <= value <= 2.5 for value in long)

    def test_seed_zero_equals_seed_of_the_modulus(self, node):
        assert node.calcRandomScalars(2147483647, 7, 0, 1) == node.calcRandomScalars(0, 7, 0, 1)

    @pytest.mark.parametrize("low, high", [(0.8, 0.2), (1.0, 1.0), (-0.0, 0.0), (3, -3)])
    def test_bounds_are_passed_unchanged(self, node, low, high):
        assert bits(node.calcRandomScalars(5, 5, low, high)) == bits(expectedList(5, 0, 5, float(low), float(high)))

    @pytest.mark.parametrize("count, length", [
        (0, 0), (-3, 0), (-10 ** 30, 0), (1, 1), (7, 7), (True, 1), (2.9, 2), (-0.5, 0),
    ])
    def test_count_is_limited_below(self, node, count, length):
        values = node.calcRandomScalars(1, count, 0, 1)
        assert type(values) is DoubleList and len(values) == length
        assert bits(values) == bits(expectedList(1, 0, length, 0.0, 1.0))

    class Liar:
        """A count that is neither below 0 nor above the limit, whatever its integer is."""

        def __init__(self, value):
            self.value = value

        def __gt__(self, other):
            return False

        def __lt__(self, other):
            return False

        def __int__(self):
            return self.value

    @pytest.mark.parametrize("count, error", [
        (Liar(-7), ValueError),          # the list refuses a negative length
        (Liar(2 ** 40), OverflowError),  # no 32-bit length
        (Liar(10 ** 30), OverflowError),
    ])
    def test_counts_whose_comparisons_lie_are_still_checked(self, node, count, error):
        with pytest.raises(error):
            node.calcRandomScalars(0, count, 0.0, 1.0)
        assert len(node.calcRandomScalars(0, self.Liar(3), 0.0, 1.0)) == 3

    def test_a_seed_whose_remainder_is_negative_still_gives_a_list(self, node):
        class Odd(int):
            def __mul__(self, other):
                return Odd(int(self) * other)

            def __add__(self, other):
                return Odd(int(self) + int(other))

            def __mod__(self, other):
                return -5

        assert bits(node.calcRandomScalars(Odd(1), 3, 0.0, 1.0)) == bits(
            [randomSource.uniformRandomScalar(-5 + i, 0.0, 1.0) for i in range(3)])

    def test_keywords(self, node):
        assert node.calcRandomScalars(maxValue=2, minValue=1, count=3, seed=8) == node.calcRandomScalars(8, 3, 1, 2)

    @pytest.mark.parametrize("args", [
        (0, 3, "low", 1.0),
        (0, 3, 0.0, None),
        (0, "3", 0.0, 1.0),       # a count that cannot be compared with 0
        (0, None, 0.0, 1.0),
        ("0", 3, 0.0, 1.0),       # a seed that cannot be multiplied and added
        ([0] * 1000, 3, 0.0, 1.0),  # refused before it is repeated 234253 times
        (None, 3, 0.0, 1.0),
        (0, 3, 0.0),
        (0, 3, 0.0, 1.0, 5),
    ])
    def test_errors(self, node, args):
        with pytest.raises(TypeError):
            node.calcRandomScalars(*args)

    def test_bounds_are_converted_first(self, node):
        with pytest.raises(TypeError, match="real number"):
            node.calcRandomScalars(None, None, 0.0, "high")

    def test_node_seed_is_read_after_the_conversions(self, node):
        class Sneaky:
            def __float__(self):
                node.nodeSeed = 44
                return 1.0

        assert bits(node.calcRandomScalars(2, 3, 0.0, Sneaky())) == bits(expectedList(2, 44, 3, 0.0, 1.0))

    @staticmethod
    def withNodeSeed(value):
        """A node whose nodeSeed is `value`, whatever is assigned to it."""
        class Fixed(RandomScalarNode):
            nodeSeed = property(lambda self: value, lambda self, ignored: None)

        return Fixed()

    @pytest.mark.parametrize("nodeSeed", [[1, 2], "7", None])
    def test_node_seed_that_is_no_number(self, nodeSeed):
        with pytest.raises(TypeError):
            self.withNodeSeed(nodeSeed).calcRandomScalars(0, 3, 0.0, 1.0)

    @pytest.mark.parametrize("nodeSeed", [2.5, 10 ** 30, -10 ** 30])
    def test_node_seeds_beyond_the_property(self, nodeSeed):
        values = self.withNodeSeed(nodeSeed).calcRandomScalars(1, 3, 0.0, 1.0)
        start = int((1 * 234253 + nodeSeed * 5326534) % 2147483647)
        assert bits(values) == bits([randomSource.uniformRandomScalar(start + i, 0.0, 1.0) for i in range(3)])

    def test_checks_self(self):
        with pytest.raises(TypeError):
            RandomScalarNode.calcRandomScalars(object(), 0, 3, 0.0, 1.0)

    @pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                        reason="the sanitizer reserves more address space than the limit allows")
    @pytest.mark.parametrize("count", [2 ** 31 - 1, 2 ** 31, 10 ** 30])
    def test_huge_counts_are_limited_then_refused_when_they_cannot_be_allocated(self, isolated, count):
        # 2^31 − 1 doubles need nearly 16 GiB: under a 2 GiB address space the list cannot exist.
        result = isolated("""
            import resource
            from kalvor.nodes.number.random_scalar import RandomScalarNode
            node = RandomScalarNode()
            resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))
            try:
                node.calcRandomScalars(0, {}, 0.0, 1.0)
            except MemoryError:
                print("MemoryError")
            """.format(count))
        assert result.returncode == 0, result.stderr
        assert result.stdout.strip() == "MemoryError"
