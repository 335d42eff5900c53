"""The falloff evaluator stand-in: which falloffs it evaluates for which elements, how compounds get
their children's strengths, and that no falloff tree or callback can crash it."""

import gc
import math
import sys

import pytest

import _kvtest
from mathutils import Matrix
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff, CompoundFalloff, Falloff
from kalvor.data_structures.lists.core_lists import DoubleList, Matrix4x4List, Vector3DList
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff

create = evaluation.FalloffEvaluator.create


def constant(value):
    return _kvtest.TestLeaf("All", lambda index: value)


def atX():
    return _kvtest.TestLeaf("Location")


class TestCreate:
    @pytest.mark.parametrize("dataType", ["Location", "Transformation Matrix"])
    def test_known_data_types(self, dataType):
        assert type(create(UniformFalloff(1), dataType)) is evaluation.FalloffEvaluator

    @pytest.mark.parametrize("dataType", ["All", "location", "Vector", ""])
    def test_other_data_types_give_none(self, dataType):
        assert create(UniformFalloff(1), dataType) is None

    @pytest.mark.parametrize("falloff", [None, 1.0, "f", Falloff(), _kvtest.TestLeaf("Weird"),
                                         _kvtest.TestLeaf(3), _kvtest.SumFalloff([Falloff()])])
    def test_what_cannot_be_evaluated_gives_none(self, falloff):
        assert create(falloff, "Location") is None

    def test_arguments(self):
        with pytest.raises(TypeError):
            create(UniformFalloff(1), None)
        with pytest.raises(TypeError):
            create(UniformFalloff(1))
        assert create(falloff=UniformFalloff(1), dataType="Location", clamp=1) is not None

    def test_evaluators_come_only_from_create(self):
        with pytest.raises(TypeError):
            evaluation.FalloffEvaluator()
        with pytest.raises(TypeError):
            type("Sub", (evaluation.FalloffEvaluator,), {})


class TestElements:
    def test_location_leaves_read_the_vector(self):
        vectors = Vector3DList.fromValues([(1, 0, 0), (-2.5, 7, 1)])
        assert create(atX(), "Location").evaluateList(vectors) == [1.0, -2.5]

    def test_location_leaves_read_the_translation_of_matrices(self):
        matrices = Matrix4x4List.fromValues([Matrix.Translation((3, 1, 2)), Matrix.Identity(4)])
        assert create(atX(), "Transformation Matrix").evaluateList(matrices) == [3.0, 0.0]

    def test_indices_are_passed_on(self):
        leaf = _kvtest.TestLeaf("All", lambda index: index * 0.5)
        assert create(leaf, "Location").evaluateIndices([0, 3, -4, 2 ** 63 - 1]) == [
            0.0, 1.5, -2.0, (2 ** 63 - 1) * 0.5]

    @pytest.mark.parametrize("dataType, wrong", [
        ("Location", Matrix4x4List()), ("Transformation Matrix", Vector3DList()),
        ("Location", [(1, 2, 3)]), ("Location", None)])
    def test_list_of_the_wrong_kind(self, dataType, wrong):
        with pytest.raises(TypeError):
            create(UniformFalloff(1), dataType).evaluateList(wrong)

    @pytest.mark.parametrize("indices, error", [([1.5], TypeError), ([2 ** 63], OverflowError),
                                                (5, TypeError), (["0"], TypeError)])
    def test_bad_indices(self, indices, error):
        with pytest.raises(error):
            create(UniformFalloff(1), "Location").evaluateIndices(indices)


class TestMatrices:
    """What the matrix nodes ask of it: a weight per matrix of a Matrix4x4List."""

    MATRICES = [Matrix.Identity(4), Matrix(((2, 0, 0, 3), (0, 2, 0, -1), (0, 0, 2, 2), (0, 0, 0, 1))),
                Matrix(((0, 0, 0, 0),) * 4)]

    @pytest.mark.parametrize("count", [0, 1, 3])
    def test_a_uniform_falloff_weighs_every_matrix_alike(self, count):
        matrices = Matrix4x4List.fromValues(self.MATRICES[:count])
        assert create(UniformFalloff(0.5), "Transformation Matrix").evaluateList(matrices) == [0.5] * count

    @pytest.mark.parametrize("falloff, expected", [
        (_kvtest.TestLeaf("All"), [1.0, 2.0, 0.0]),  # reads the first value of the matrix itself
        (_kvtest.TestLeaf("Location"), [0.0, 3.0, 0.0]),  # reads a14 of a translation
        (_kvtest.SumFalloff([_kvtest.TestLeaf("All"), _kvtest.TestLeaf("Location")]), [1.0, 5.0, 0.0]),
    ])
    def test_all_leaves_get_the_matrix_and_location_leaves_its_translation(self, falloff, expected):
        matrices = Matrix4x4List.fromValues(self.MATRICES)
        assert create(falloff, "Transformation Matrix").evaluateList(matrices) == expected

    @pytest.mark.parametrize("falloff", [None, 0.5, Matrix.Identity(4), Falloff(), _kvtest.TestLeaf("Weird"),
                                         _kvtest.SumFalloff([None])])
    def test_what_is_no_evaluable_falloff_gives_none(self, falloff):
        assert create(falloff, "Transformation Matrix") is None

    @pytest.mark.parametrize("dataType", ["Transformation matrix", "Matrix", "Matrix List"])
    def test_near_names_give_none(self, dataType):
        assert create(UniformFalloff(0.5), dataType) is None


class TestCompounds:
    def test_children_in_dependency_order(self):
        compound = _kvtest.SumFalloff([constant(1.0), constant(20.0), constant(300.0)])
        assert create(compound, "Location").evaluateIndices([0]) == [321.0]

    @pytest.mark.parametrize("requirements, expected", [
        (None, 2.0 - 1.0 + math.inf), ([False, False, False], 2.0 - 1.0 + math.inf),
        ([True, False, False], 1.0 - 1.0 + math.inf), ([True, True, False], 1.0 + math.inf),
        ([True, True, True], 1.0 + 0.0 + 1.0)])
    def test_children_clamped_as_required(self, requirements, expected):
        compound = _kvtest.SumFalloff([constant(2.0), constant(-1.0), constant(math.inf)], requirements)
        assert create(compound, "Location").evaluateIndices([0]) == [expected]

    def test_clamping_a_nan_child_gives_zero(self):
        compound = _kvtest.SumFalloff([constant(math.nan)], [True])
        assert create(compound, "Location").evaluateIndices([0]) == [0.0]

    def test_a_shared_child_is_evaluated_once_per_element(self):
        calls = []
        shared = _kvtest.TestLeaf("All", lambda index: calls.append(index) or 1.0)
        compound = _kvtest.SumFalloff([shared, _kvtest.SumFalloff([shared, shared])])
        assert create(compound, "Location").evaluateIndices([0, 1]) == [3.0, 3.0]
        assert calls == [0, 1]

    def test_a_deep_shared_tree_compiles_once_per_falloff(self):
        falloff = constant(1.0)
        for _ in range(64):
            falloff = _kvtest.SumFalloff([falloff, falloff])
        assert create(falloff, "Location").evaluateIndices([0]) == [2.0 ** 64]

    def test_compound_of_location_leaves_over_matrices(self):
        compound = _kvtest.SumFalloff([atX(), UniformFalloff(0.5)])
        matrices = Matrix4x4List.fromValues([Matrix.Translation((2, 0, 0))])
        assert create(compound, "Transformation Matrix").evaluateList(matrices) == [2.5]

    @pytest.mark.parametrize("requirements", [[True], [True, False, True], (False, False)])
    def test_requirements_must_match_the_dependencies(self, requirements):
        compound = _kvtest.SumFalloff([constant(1), constant(2)], list(requirements))
        if len(requirements) == 2:
            assert create(compound, "Location").evaluateIndices([0]) == [3.0]
        else:
            with pytest.raises(ValueError, match="clamping requirements"):
                create(compound, "Location")

    def test_errors_of_the_compound_slots_propagate(self):
        with pytest.raises(TypeError):
            create(_kvtest.SumFalloff(None), "Location")
        with pytest.raises(NotImplementedError):
            create(_kvtest.EvaluateOnlyCompound(), "Location")

        class Untruthful:
            def __bool__(self):
                raise ZeroDivisionError

        with pytest.raises(ZeroDivisionError):
            create(_kvtest.SumFalloff([constant(1)], [Untruthful()]), "Location")


    def test_a_requirement_that_empties_the_dependency_list_while_read(self):
        children = [constant(1.0), constant(2.0), constant(3.0)]

        class Emptying:
            def __bool__(self):
                children.clear()
                return True

        compound = _kvtest.SumFalloff(children, [Emptying(), False, False])
        evaluator = create(compound, "Location")
        assert evaluator is not None and children == []


class TestClampFlag:
    @pytest.mark.parametrize("value, expected", [(2.5, 1.0), (-3.0, 0.0), (0.25, 0.25),
                                                 (math.nan, 0.0), (-0.0, -0.0), (math.inf, 1.0)])
    def test_results_clamped_on_request(self, value, expected):
        assert create(UniformFalloff(value), "Location", True).evaluateIndices([0]) == [expected]

    def test_results_as_they_come_without_it(self):
        assert create(UniformFalloff(2.5), "Location", False).evaluateIndices([0]) == [2.5]


class TestRecursion:
    def test_a_compound_that_is_its_own_child(self):
        compound = _kvtest.SumFalloff.__new__(_kvtest.SumFalloff)
        compound.__init__([constant(1.0), compound])
        with pytest.raises(RecursionError, match="depends on itself"):
            create(compound, "Location")

    def test_a_longer_cycle(self):
        a = _kvtest.SumFalloff.__new__(_kvtest.SumFalloff)
        b = _kvtest.SumFalloff([a])
        a.__init__([b])
        with pytest.raises(RecursionError):
            create(a, "Location")

    def test_a_chain_deeper_than_the_recursion_limit(self):
        falloff = constant(1.0)
        for _ in range(sys.getrecursionlimit() * 3):
            falloff = _kvtest.SumFalloff([falloff])
        with pytest.raises(RecursionError):
            create(falloff, "Location")

    def test_a_chain_within_the_limit(self):
        falloff = constant(1.0)
        for _ in range(200):
            falloff = _kvtest.SumFalloff([falloff])
        assert create(falloff, "Location").evaluateIndices([0]) == [1.0]


class TestCallbacks:
    """Leaves may run Python code per element: it must not make the evaluator read freed memory."""

    def test_nested_evaluation_with_the_same_evaluator(self):
        holder = {}

        def inner(index):
            if index == 0:
                return sum(holder["evaluator"].evaluateIndices([1, 2]))
            return float(index)

        compound = _kvtest.SumFalloff([_kvtest.TestLeaf("All", inner), constant(10.0)])
        holder["evaluator"] = create(compound, "Location")
        assert holder["evaluator"].evaluateIndices([0, 1]) == [(11.0 + 12.0) + 10.0, 11.0]

    @pytest.mark.parametrize("change", ["append", "clear", "del"])
    def test_the_list_changing_during_evaluation(self, change, unraisable):
        vectors = Vector3DList.fromValues([(i, 0, 0) for i in range(50)])

        def changing(index):
            if index == 3:
                if change == "append":
                    for _ in range(1000):
                        vectors.append((0, 0, 0))
                elif change == "clear":
                    vectors.clear()
                else:
                    del vectors[10:]
            return 1.0

        compound = _kvtest.SumFalloff([atX(), _kvtest.TestLeaf("All", changing)])
        with unraisable():
            values = create(compound, "Location").evaluateList(vectors)
        assert values[:3] == [1.0, 2.0, 3.0]
        assert len(values) <= 50

    def test_a_failing_callback_gives_zero_and_goes_on(self, unraisable):
        def failing(index):
            if index == 1:
                raise KeyError(index)
            return 1.0

        with unraisable() as reports:
            values = create(_kvtest.TestLeaf("All", failing), "Location").evaluateIndices(range(3))
        assert values == [1.0, 0.0, 1.0] and reports[0].exc_type is KeyError

    def test_an_evaluator_held_by_its_own_falloff_is_collected(self):
        holder = []
        leaf = _kvtest.TestLeaf("All", lambda index: len(holder))
        holder.append(create(leaf, "Location"))
        del leaf, holder
        assert gc.collect() >= 1


class TestReaders:
    def test_readers_refuse_other_objects(self):
        for reader in (evaluation.isClamped, evaluation.getDataType, evaluation.getDependencies,
                       evaluation.getClampingRequirements):
            with pytest.raises(TypeError):
                reader(object())
        with pytest.raises(TypeError):
            evaluation.getDataType(CompoundFalloff())
        with pytest.raises(TypeError):
            evaluation.getDependencies(BaseFalloff())
