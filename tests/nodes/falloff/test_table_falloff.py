"""TableFalloff and TableFalloffNode."""

import gc
import weakref

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList
from kalvor.execution import runNode
from kalvor.nodes.falloff.table_falloff import TableFalloff, TableFalloffNode

CONTEXT = "kalvor.nodes.falloff.table_falloff.TableFalloff.evaluate"


def evaluator_of(falloff):
    return evaluation.FalloffEvaluator.create(falloff, "Location")


def strengths(falloff, indices):
    return evaluator_of(falloff).evaluateIndices(indices)


@pytest.mark.parametrize("values, fallback, indices, expected", [
    ([0.2, 0.5, 0.9], 0.0, (0, 2, 3, 1000, -1), [0.2, 0.9, 0.0, 0.0, 0.9]),
    ([], 0.25, (0, 1, 10 ** 9), [0.25, 0.25, 0.25]),
    # Returned as stored, and a fallback outside 0 to 1 as given.
    ([2.5, -1.0], 3.0, (0, 1, 2), [2.5, -1.0, 3.0]),
    ([1.0, 2.0, 3.0], 0.0, (-3, -2, 2 ** 63 - 1), [1.0, 2.0, 0.0]),
])
def test_strength_by_index(values, fallback, indices, expected):
    assert strengths(TableFalloff(DoubleList.fromValues(values), fallback), list(indices)) == expected


def test_unclamped_and_all():
    falloff = TableFalloff(DoubleList.fromValues([0.5]), 0.5)
    assert not evaluation.isClamped(falloff)
    assert evaluation.getDataType(falloff) == "All"


@pytest.mark.parametrize("index", [-4, -6, -(2 ** 63)])
def test_index_before_the_start_is_reported_as_zero(unraisable, index):
    falloff = TableFalloff(DoubleList.fromValues([1.0, 2.0, 3.0]), 7.0)
    with unraisable() as reports:
        assert strengths(falloff, [index]) == [0.0]
    assert [type(r.exc_value) for r in reports] == [IndexError]
    assert str(reports[0].object) == CONTEXT


class TestSharedList:
    def test_later_values_are_seen_but_appended_ones_are_not(self):
        values = DoubleList.fromValues([0.1, 0.2])
        falloff = TableFalloff(values, 9.0)
        values[0] = 0.7
        values.extend([0.3, 0.4])
        assert strengths(falloff, [0, 1, 2, 3]) == [0.7, 0.2, 9.0, 9.0]

    def test_cleared_list_reports_each_index_below_the_recorded_length(self, unraisable):
        values = DoubleList.fromValues([0.1, 0.2])
        falloff = TableFalloff(values, 9.0)
        values.clear()
        with unraisable() as reports:
            assert strengths(falloff, [0, 1, 2]) == [0.0, 0.0, 9.0]
        assert [type(r.exc_value) for r in reports] == [IndexError, IndexError]
        assert all(str(r.object) == CONTEXT for r in reports)


def make(cls, values):
    made = cls()
    made.extend(values)
    return made


class _Doubled(DoubleList):
    def __getitem__(self, index):
        return 2 * DoubleList.__getitem__(self, index)


class _Broken(DoubleList):
    def __getitem__(self, index):
        if index == 1:
            raise KeyError(index)
        return "text" if index == 2 else 0.5


class _Plain(DoubleList):
    pass


class TestSubclasses:
    def test_item_access_of_a_subclass_is_used(self):
        assert strengths(TableFalloff(make(_Doubled, [0.1, 0.2]), 0.0), [0, -1, 2]) == [0.2, 0.4, 0.0]

    def test_subclass_without_override_reads_the_list(self):
        assert strengths(TableFalloff(make(_Plain, [0.1, 0.2]), 0.0), [1, -2]) == [0.2, 0.1]

    def test_failing_or_non_number_item_access_is_reported(self, unraisable):
        falloff = TableFalloff(make(_Broken, [0, 0, 0]), 0.0)
        with unraisable() as reports:
            assert strengths(falloff, [0, 1, 2]) == [0.5, 0.0, 0.0]
        assert [type(r.exc_value) for r in reports] == [KeyError, TypeError]

    def test_item_access_that_empties_the_list_mid_loop(self, unraisable):
        class Shrinking(DoubleList):
            def __getitem__(self, index):
                value = DoubleList.__getitem__(self, index)
                self.clear()
                return value

        values = make(Shrinking, [0.1, 0.2, 0.3])
        with unraisable() as reports:
            assert strengths(TableFalloff(values, 5.0), [0, 1, 2, 3]) == [0.1, 0.0, 0.0, 5.0]
        assert len(reports) == 2

    def test_item_access_that_evaluates_the_same_falloff_again(self):
        class Nested(DoubleList):
            def __getitem__(self, index):
                inner = evaluator.evaluateIndices([index + 1]) if index < 3 else [0.0]
                return DoubleList.__getitem__(self, index) + inner[0]

        falloff = TableFalloff(make(Nested, [1.0, 2.0, 3.0, 4.0]), 0.0)
        evaluator = evaluator_of(falloff)
        assert evaluator.evaluateIndices([0]) == [10.0]

    def test_cycle_through_a_list_subclass_is_collected(self):
        class Holding(DoubleList):
            pass

        values = make(Holding, [0.5])
        values.falloff = TableFalloff(values, 0.0)
        probe = weakref.ref(values)
        del values
        gc.collect()
        assert probe() is None


def test_keywords_and_float_conversion():
    assert strengths(TableFalloff(fallback=1, strengths=DoubleList()), [0]) == [1.0]


@pytest.mark.parametrize("args, kwargs, error, match", [
    ((DoubleList(),), {}, TypeError, None),
    ((DoubleList(), 0.0, 1), {}, TypeError, None),
    ((DoubleList(),), {"default": 0.0}, TypeError, "default"),
    ((None, 0.0), {}, TypeError, "strengths"),
    (([0.5], 0.0), {}, TypeError, "strengths"),
    ((FloatList.fromValues([0.5]), 0.0), {}, TypeError, "strengths"),
    # The fallback is converted before the list is looked at.
    ((None, "x"), {}, TypeError, "real number"),
])
def test_constructor_errors(args, kwargs, error, match):
    with pytest.raises(error, match=match):
        TableFalloff(*args, **kwargs)


def test_subclass_skipping_init_reports_instead_of_crashing(unraisable):
    class Skipping(TableFalloff):
        def __init__(self):
            pass

    with unraisable() as reports:
        assert strengths(Skipping(), [0, -1]) == [0.0, 0.0]
    assert [type(r.exc_value) for r in reports] == [TypeError]


class TestNode:
    def test_class_shape(self):
        assert TableFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert TableFalloffNode.bl_idname == "kv_TableFalloffNode"
        assert TableFalloffNode.bl_label == "Table Falloff"
        assert not hasattr(TableFalloffNode, "draw")

    def test_sockets(self):
        node = TableFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Float List", "Strengths", "strengths"), ("Float", "Fallback", "fallback")]
        fallback = node.inputs["fallback"]
        assert fallback.hide and (fallback.minValue, fallback.maxValue) == (0, 1)
        assert not node.inputs["strengths"].hide
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_the_list_is_shared_not_copied(self):
        values = DoubleList.fromValues([0.3])
        falloff = runNode(TableFalloffNode(), {"strengths": values})["falloff"]
        values[0] = 0.6
        assert type(falloff) is TableFalloff
        assert strengths(falloff, [0, 1]) == [0.6, 0.0]

    def test_execute_passes_constructor_errors(self):
        with pytest.raises(TypeError, match="strengths"):
            TableFalloffNode().execute([0.5], 0.0)
