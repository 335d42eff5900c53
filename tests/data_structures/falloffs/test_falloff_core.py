"""Falloff, BaseFalloff and CompoundFalloff: construction, the base slots and what Python sees."""

import gc

import pytest

import _kvtest
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff, CompoundFalloff, Falloff

EVALUATE = "kalvor.data_structures.falloffs.falloff_core.BaseFalloff.evaluate"


@pytest.mark.parametrize("cls", [Falloff, BaseFalloff, CompoundFalloff])
@pytest.mark.parametrize("args, kwargs", [((), {}), ((1, 2), {}), ((), {"anything": 3})])
def test_base_classes_construct_ignoring_arguments_and_are_unclamped(cls, args, kwargs):
    falloff = cls(*args, **kwargs)
    assert evaluation.isClamped(falloff) is False


def test_class_tree():
    assert issubclass(BaseFalloff, Falloff) and issubclass(CompoundFalloff, Falloff)
    assert not issubclass(BaseFalloff, CompoundFalloff)


@pytest.mark.parametrize("cls", [Falloff, BaseFalloff, CompoundFalloff])
@pytest.mark.parametrize("name", ["clamped", "dataType", "evaluate", "getDependencies",
                                  "getClampingRequirements"])
def test_nothing_of_the_falloff_is_visible_from_python(cls, name):
    assert not hasattr(cls(), name)


def test_base_falloff_starts_without_data_type():
    assert evaluation.getDataType(BaseFalloff()) is None


def test_plain_base_falloff_evaluates_to_zero_reporting_each_element(unraisable):
    evaluator = evaluation.FalloffEvaluator.create(BaseFalloff(), "Location")
    with unraisable() as reports:
        assert evaluator.evaluateIndices(range(3)) == [0.0, 0.0, 0.0]
    assert [(r.exc_type, r.object) for r in reports] == [(NotImplementedError, EVALUATE)] * 3
    assert all(str(r.exc_value) == "" for r in reports)


def test_compound_keeping_the_base_evaluate_gives_zero_reporting_each_element(unraisable):
    from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
    compound = _kvtest.ChildrenOnlyCompound([UniformFalloff(0.5)])
    evaluator = evaluation.FalloffEvaluator.create(compound, "Location")
    with unraisable() as reports:
        assert evaluator.evaluateIndices([0, 1]) == [0.0, 0.0]
    assert [r.object for r in reports] == [
        "kalvor.data_structures.falloffs.falloff_core.CompoundFalloff.evaluate"] * 2
    assert evaluation.getClampingRequirements(compound) == [False]


def test_plain_compound_cannot_be_evaluated():
    with pytest.raises(NotImplementedError):
        evaluation.FalloffEvaluator.create(CompoundFalloff(), "Location")


class TestCompoundSlots:
    def test_dependencies_and_default_requirements_of_an_evaluate_only_class(self):
        compound = _kvtest.EvaluateOnlyCompound()
        with pytest.raises(NotImplementedError):
            evaluation.getDependencies(compound)
        with pytest.raises(NotImplementedError):
            evaluation.getClampingRequirements(compound)

    @pytest.mark.parametrize("count", [0, 1, 2, 5])
    def test_default_requirements_are_one_false_per_dependency(self, count):
        children = [BaseFalloff() for _ in range(count)]
        compound = _kvtest.SumFalloff(children)
        first = evaluation.getClampingRequirements(compound)
        assert first == [False] * count
        assert first is not evaluation.getClampingRequirements(compound)

    def test_default_requirements_refuse_a_none_dependency_list(self):
        with pytest.raises(TypeError):
            evaluation.getClampingRequirements(_kvtest.SumFalloff(None))

    def test_dependencies_are_the_very_children(self):
        child = BaseFalloff()
        compound = _kvtest.SumFalloff([child])
        assert evaluation.getDependencies(compound)[0] is child


class TestReinitialisation:
    """A falloff is complete when its constructor returns: __init__ cannot change it afterwards."""

    @pytest.mark.parametrize("cls", [Falloff, BaseFalloff, CompoundFalloff])
    def test_base_classes_refuse_a_second_init(self, cls):
        falloff = cls()
        with pytest.raises(TypeError, match="already initialised"):
            falloff.__init__()

    def test_a_base_initialiser_cannot_reset_a_concrete_falloff(self):
        leaf = _kvtest.TestLeaf("All", clamped=True)
        for initialiser in (Falloff.__init__, BaseFalloff.__init__):
            with pytest.raises(TypeError):
                initialiser(leaf)
        assert evaluation.isClamped(leaf) is True
        assert evaluation.getDataType(leaf) == "All"

    def test_a_compound_cannot_be_made_its_own_child_afterwards(self):
        compound = _kvtest.SumFalloff([BaseFalloff()])
        with pytest.raises(TypeError):
            compound.__init__([compound])
        assert evaluation.getDependencies(compound)[0] is not compound

    def test_a_failed_constructor_leaves_it_open(self):
        leaf = _kvtest.TestLeaf.__new__(_kvtest.TestLeaf)
        with pytest.raises(TypeError):
            leaf.__init__("All", clamped=object.__new__(_Untruthful))
        leaf.__init__("All")
        assert evaluation.getDataType(leaf) == "All"


class _Untruthful:
    def __bool__(self):
        raise TypeError("no truth")


class TestSubclassesSkippingInit:
    def test_leaf_subclass_gets_the_table_and_empty_fields(self, unraisable):
        class Skipping(BaseFalloff):
            def __init__(self):
                pass

        falloff = Skipping()
        assert evaluation.isClamped(falloff) is False
        assert evaluation.getDataType(falloff) is None
        with unraisable() as reports:
            values = evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([4])
        assert values == [0.0] and reports[0].object == EVALUATE

    def test_compound_subclass_without_children_raises_type_error(self):
        class Skipping(_kvtest.SumFalloff):
            def __init__(self):
                pass

        compound = Skipping()
        with pytest.raises(TypeError, match="children"):
            evaluation.getDependencies(compound)
        with pytest.raises(TypeError):
            evaluation.FalloffEvaluator.create(compound, "Location")


def test_compound_cycles_are_collected():
    compound = _kvtest.SumFalloff.__new__(_kvtest.SumFalloff)
    compound.__init__([compound])  # its first initialisation: allowed, and a cycle
    del compound
    assert gc.collect() >= 1
