"""DisplaceMatricesNode: its class, sockets and panels, the weighting of the three amounts, the
modes and toggles as the transformer gets them, its messages, and Python code that runs between
the steps and under the loop."""

import itertools
import math
import random
import re

import numpy as np
import pytest

import _kvtest
import bpy
from bpy.props import BoolProperty, EnumProperty, StringProperty
from floattools import f32
from kalvor.base_types import AutoSelectVectorization, KalvorNode
from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.lists.core_lists import EulerList, Matrix4x4List, Vector3DList
from kalvor.events import propertyChanged
from kalvor.execution import runNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
from kalvor.nodes.matrix.displace_matrices import DisplaceMatricesNode, localGlobalItems
from mathutils import Euler, Matrix, Vector

MATRIX_LIST = "kalvor.data_structures.lists.core_lists.Matrix4x4List"
EVALUATOR = "kalvor.data_structures.falloffs.evaluation.FalloffEvaluator"
NOT_EVALUABLE = "Falloff cannot be evaluated for matrices"
RESIZED = "inMatrices changed size during the execution"
IDENTITY = Matrix.Identity(4)
NO_ROTATION = Euler((0, 0, 0))


def diagonal(x, y, z):
    return Matrix(((x, 0, 0, 0), (0, y, 0, 0), (0, 0, z, 0), (0, 0, 0, 1)))


def matrices(*values):
    return Matrix4x4List.fromValues(values)


def array(lst):
    """The list's matrices as an (n, 4, 4) float64 array."""
    return np.array([[list(row) for row in m] for m in lst], dtype=float).reshape(-1, 4, 4)


def run(node, lst, falloff=None, translation=(0, 0, 0), rotation=NO_ROTATION, scale=(1, 1, 1)):
    """execute with host values for tuples; the falloff defaults to a weight of 1."""
    translation = Vector(translation) if isinstance(translation, tuple) else translation
    scale = Vector(scale) if isinstance(scale, tuple) else scale
    return node.execute(lst, UniformFalloff(1) if falloff is None else falloff, translation, rotation, scale)


def reference(source, translation, rotation, scale, modes):
    """What the transformer makes of one matrix with amounts already weighted: scaled, then rotated,
    then moved, each step by its mode and toggle."""
    translationMode, rotationMode, rotationAtOrigin, scaleMode, scaleAtOrigin = modes
    source = np.array(source, dtype=float)

    def step(m, a, mode, atOrigin):
        if mode == "GLOBAL" and atOrigin:
            return a @ m
        result = m.copy()
        result[:3, :3] = m[:3, :3] @ a[:3, :3] if mode == "LOCAL" else a[:3, :3] @ m[:3, :3]
        return result

    s = np.diag([*scale, 1.0])
    r = np.eye(4)
    r[:3, :3] = [list(row) for row in rotation.to_matrix()]
    m = step(step(source, s, scaleMode, scaleAtOrigin), r, rotationMode, rotationAtOrigin)
    m[:3, 3] += source[:3, :3] @ np.array(translation) if translationMode == "LOCAL" else translation
    return m


def configured(modes):
    node = DisplaceMatricesNode()
    (node.translationMode, node.rotationMode, node.originAsRotationPivot, node.scaleMode,
     node.originAsScalePivot) = modes
    return node


@pytest.fixture
def node():
    return DisplaceMatricesNode()


@pytest.fixture
def handOut():
    """Puts `create` in FalloffEvaluator's place for the test; returns the arguments it got."""
    seen = []
    previous = []

    def install(create):
        def recording(*args, **kwargs):
            seen.append((args, kwargs))
            return create(*args)

        previous.append(_kvtest.setFalloffEvaluatorCreate(staticmethod(recording)))
        return seen

    yield install
    if previous:
        _kvtest.setFalloffEvaluatorCreate(previous[0])


def callbackEvaluator(weight=lambda index, element: 0.5, then=None):
    """An evaluator running Python for every matrix: `then(index)` runs before the weight."""
    def evaluate(index, element):
        if then is not None:
            then(index)
        return weight(index, element)
    return _kvtest.CallbackEvaluator(evaluate)


class TestClass:
    def test_shape(self):
        assert DisplaceMatricesNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (DisplaceMatricesNode.bl_idname, DisplaceMatricesNode.bl_label) == (
            "kv_DisplaceMatricesNode", "Displace Matrices")
        assert DisplaceMatricesNode.__module__ == "kalvor.nodes.matrix.displace_matrices"

    def test_local_global_items(self):
        assert localGlobalItems == [("LOCAL", "Local", "", "NONE", 0), ("GLOBAL", "Global", "", "NONE", 1)]

    def test_properties(self):
        annotations = DisplaceMatricesNode.__annotations__
        items = tuple(localGlobalItems)
        mode = lambda name, default: (EnumProperty, {"name": name, "default": default, "items": items,
                                                     "update": propertyChanged})
        toggle = lambda name, description: (BoolProperty, {"name": name, "default": False,
                                                           "update": propertyChanged,
                                                           "description": description})
        useList = (BoolProperty, {"default": False, "update": KalvorNode.updateSockets})
        assert [(name, a.function, a.keywords) for name, a in annotations.items()] == [
            ("errorMessage", StringProperty, {"default": ""}),
            ("translationMode", *mode("Translation Mode", "GLOBAL")),
            ("rotationMode", *mode("Rotation Mode", "GLOBAL")),
            ("scaleMode", *mode("Scale Mode", "LOCAL")),
            ("originAsRotationPivot", *toggle("Origin Rotation", "Use world center as rotation pivot")),
            ("originAsScalePivot", *toggle("Origin Scale", "Use world center as scale pivot")),
            ("useTranslationList", *useList), ("useRotationList", *useList), ("useScaleList", *useList),
        ]


class TestSockets:
    def test_single_values(self, node):
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Matrix List", "Matrices", "inMatrices"), ("Falloff", "Falloff", "falloff"),
            ("Vector", "Translation", "translation"), ("Euler", "Rotation", "rotation"),
            ("Vector", "Scale", "scale")]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Matrix List", "Matrices", "outMatrices")]
        assert node.inputs["falloff"].value == 1 and node.inputs["scale"].value == Vector((1, 1, 1))
        assert node.inputs["translation"].value == Vector((0, 0, 0))

    @pytest.mark.parametrize("prop, index, socket", [
        ("useTranslationList", 2, ("Vector List", "Translations", "translations")),
        ("useRotationList", 3, ("Euler List", "Rotations", "rotations")),
        ("useScaleList", 4, ("Vector List", "Scales", "scales")),
    ])
    def test_each_amount_becomes_a_list_on_its_own(self, node, prop, index, socket):
        before = [(s.dataType, s.name, s.identifier) for s in node.inputs]
        setattr(node, prop, True)
        after = [(s.dataType, s.name, s.identifier) for s in node.inputs]
        assert after[index] == socket and after[:index] + after[index + 1:] == before[:index] + before[index + 1:]

    def test_socket_effect_follows_the_three_amounts(self, node):
        [effect] = node._socketEffects
        assert type(effect) is AutoSelectVectorization
        assert effect.inputs == [(node, "useTranslationList", "translation", ()),
                                 (node, "useRotationList", "rotation", ()),
                                 (node, "useScaleList", "scale", ())]
        runNode(node, {"inMatrices": Matrix4x4List()},
                linked={"rotation": "Euler List", "rotations": "Euler List"})
        assert (node.useTranslationList, node.useRotationList, node.useScaleList) == (False, True, False)

    def test_runs_in_the_tree(self, node):
        lst = matrices(IDENTITY, IDENTITY)
        outputs = runNode(node, {"inMatrices": lst})  # the socket defaults move nothing
        assert list(outputs) == ["outMatrices"] and outputs["outMatrices"] is not lst
        assert list(outputs["outMatrices"]) == [IDENTITY, IDENTITY]
        node.inputs["translation"].value = (1, 2, 3)
        node.inputs["falloff"].value = 0.5
        assert list(runNode(node, {"inMatrices": lst})["outMatrices"]) == [
            Matrix.Translation((0.5, 1, 1.5))] * 2


class TestPanels:
    def test_draw_shows_only_a_message(self, node):
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == []
        node.errorMessage = NOT_EVALUABLE
        node.draw(layout)
        assert layout.calls == [("label", (NOT_EVALUABLE,), {"icon": "ERROR"})]

    def test_draw_advanced(self, node):
        layout = bpy.types.UILayout()
        node.drawAdvanced(layout)
        [(kind, args, options)] = layout.calls
        column = options.pop("layout")
        assert (kind, args, options) == ("column", (), {"align": False})
        rows = [call[2]["layout"] for call in column.calls]
        assert [(call[0], call[2]["align"]) for call in column.calls] == [("row", True)] * 3
        expand = {"icon": "NONE", "expand": True}
        toggle = {"icon": "MANIPUL", "expand": False, "text": ""}
        assert [row.calls for row in rows] == [
            [("label", ("Translation",), {"icon": "NONE"}), ("prop", (node, "translationMode"), expand)],
            [("label", ("Rotation",), {"icon": "NONE"}), ("prop", (node, "rotationMode"), expand),
             ("prop", (node, "originAsRotationPivot"), toggle)],
            [("label", ("Scale",), {"icon": "NONE"}), ("prop", (node, "scaleMode"), expand),
             ("prop", (node, "originAsScalePivot"), toggle)],
        ]


class TestWeighting:
    def test_list_shorter_than_the_matrices(self, node):
        lst = matrices(*[IDENTITY] * 5)
        out = node.execute(lst, UniformFalloff(0.5), Vector3DList.fromValues([(2, 0, 0)] * 2),
                           Euler((0, 0, 0)), Vector((1, 1, 1)))
        assert list(out) == [Matrix.Translation((1, 0, 0))] * 2 + [IDENTITY] * 3

    @pytest.mark.parametrize("amount", ["translations", "rotations", "scales"])
    def test_lists_shorter_and_longer_per_amount(self, node, amount):
        lst = matrices(*[Matrix.Translation((i, 0, 0)) for i in range(4)])
        given = {"translations": [(1, 2, 3)] * 4, "rotations": [(0.3, -0.2, 0.1)] * 4,
                 "scales": [(2, 3, 4)] * 4}[amount]
        cls = EulerList if amount == "rotations" else Vector3DList
        single = {"translations": Vector((0, 0, 0)), "rotations": NO_ROTATION, "scales": Vector((1, 1, 1))}
        args = dict(single)
        args[amount] = cls.fromValues(given[:2])
        short = array(node.execute(lst, UniformFalloff(1), args["translations"], args["rotations"], args["scales"]))
        args[amount] = cls.fromValues(given + [(9, 9, 9)] * 3)
        long = array(node.execute(lst, UniformFalloff(1), args["translations"], args["rotations"], args["scales"]))
        args[amount] = Vector(given[0]) if amount != "rotations" else Euler(given[0])
        every = array(node.execute(lst, UniformFalloff(1), args["translations"], args["rotations"], args["scales"]))
        assert np.array_equal(short[:2], every[:2]) and np.array_equal(short[2:], array(lst)[2:])
        assert np.array_equal(long, every) and not np.array_equal(every, array(lst))

    @pytest.mark.parametrize("weight, scale, diagonal_", [
        (0.5, (3, 3, 3), (2, 2, 2)), (0, (3, 5, 7), (1, 1, 1)), (1, (3, 5, 7), (3, 5, 7)),
        (2, (3, 1, 0), (5, 1, -1)), (-1, (3, 1, 0), (-1, 1, 2))])
    def test_scale_moves_from_one_towards_the_given(self, node, weight, scale, diagonal_):
        out = run(node, matrices(IDENTITY), UniformFalloff(weight), scale=scale)
        assert out[0] == diagonal(*diagonal_)

    def test_weight_zero_leaves_every_matrix_as_it_was(self, node):
        rng = random.Random(3)
        lst = matrices(*[Matrix([[rng.uniform(-3, 3) for _ in range(4)] for _ in range(3)] + [[0, 0, 0, 1]])
                         for _ in range(6)])
        out = run(node, lst, UniformFalloff(0), (5, 6, 7), Euler((1, 2, 3), "ZYX"), (4, 4, 4))
        assert np.array_equal(array(out), array(lst))

    def test_amounts_are_weighted_in_double_precision(self, node):
        # In single precision 1.1·0.7 and 1.1·0.7 + 0.3 round differently.
        t = f32(1.1)
        out = run(node, matrices(IDENTITY), UniformFalloff(0.7), (t, t, t), scale=(t, t, t))
        assert out[0].translation == Vector((f32(t * 0.7),) * 3)
        assert [out[0][i][i] for i in range(3)] == [f32(t * 0.7 + (1 - 0.7))] * 3

    @pytest.mark.parametrize("order", ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"])
    def test_rotation_angles_weighted_in_their_order(self, node, order):
        angles = (0.4, -1.1, 0.7)
        out = run(node, matrices(IDENTITY), UniformFalloff(0.5), rotation=Euler(angles, order))
        want = Euler(tuple(f32(f32(a) * 0.5) for a in angles), order).to_matrix()
        assert np.allclose(array(out)[0][:3, :3], [list(row) for row in want], atol=1e-6)

    def test_each_matrix_gets_its_own_weight(self, node):
        # The location leaf gives each matrix the x of its position.
        lst = matrices(*[Matrix.Translation((x, 0, 0)) for x in (0, 0.5, 2)])
        out = run(node, lst, _kvtest.TestLeaf("Location"), (0, 2, 0), scale=(3, 3, 3))
        assert [m.translation for m in out] == [Vector((0, 0, 0)), Vector((0.5, 1, 0)), Vector((2, 4, 0))]
        assert [m[0][0] for m in out] == [1, 2, 5]

    @pytest.mark.parametrize("weight", [math.inf, math.nan])
    def test_weights_are_used_as_they_come(self, node, weight):
        out = run(node, matrices(IDENTITY), UniformFalloff(weight), (1, 0, 0))
        x = out[0].translation.x
        assert (math.isnan(x) if weight != math.inf else x == math.inf)


MODES = list(itertools.product(["LOCAL", "GLOBAL"], ["LOCAL", "GLOBAL"], [False, True],
                               ["LOCAL", "GLOBAL"], [False, True]))


class TestModes:
    @pytest.mark.parametrize("modes", MODES, ids=["-".join(map(str, m)) for m in MODES])
    def test_every_mode_and_toggle_against_a_reference(self, modes):
        rng = random.Random(str(modes))
        weight = 0.75
        turn = Euler([rng.uniform(-1, 1) for _ in range(3)], "YZX")
        source = [[rng.uniform(-2, 2) for _ in range(4)] for _ in range(3)] + [[0, 0, 0, 1]]
        t, s = [rng.uniform(-3, 3) for _ in range(3)], [rng.uniform(0.5, 2) for _ in range(3)]
        out = configured(modes).execute(matrices(Matrix(source)), UniformFalloff(weight), Vector(t), turn,
                                        Vector(s))
        weighted = Euler([f32(f32(a) * weight) for a in turn], "YZX")
        want = reference(array(matrices(Matrix(source)))[0], [f32(f32(c) * weight) for c in t], weighted,
                         [f32(f32(c) * weight + 1 - weight) for c in s], modes)
        assert np.allclose(array(out)[0], want, rtol=1e-5, atol=1e-5)

    @pytest.mark.parametrize("modes, source, amounts, position", [
        # scale "GLOBAL" about the world centre moves the position; without the toggle it stays
        (("GLOBAL", "GLOBAL", False, "GLOBAL", True), Matrix.Translation((1, 0, 0)),
         {"scale": (2, 2, 2)}, (2, 0, 0)),
        (("GLOBAL", "GLOBAL", False, "GLOBAL", False), Matrix.Translation((1, 0, 0)),
         {"scale": (2, 2, 2)}, (1, 0, 0)),
        # translation "LOCAL" along axes of length 2
        (("LOCAL", "GLOBAL", False, "LOCAL", False), diagonal(2, 2, 2), {"translation": (1, 0, 0)}, (2, 0, 0)),
        (("GLOBAL", "GLOBAL", False, "LOCAL", False), diagonal(2, 2, 2), {"translation": (1, 0, 0)}, (1, 0, 0)),
        # the local translation is measured on the input, not on this node's own scale
        (("LOCAL", "GLOBAL", False, "LOCAL", False), IDENTITY, {"translation": (1, 0, 0), "scale": (3, 3, 3)},
         (1, 0, 0)),
        # a quarter turn about Z at the world centre takes (1, 0, 0) to (0, 1, 0)
        (("GLOBAL", "GLOBAL", True, "LOCAL", False), Matrix.Translation((1, 0, 0)),
         {"rotation": Euler((0, 0, math.pi / 2))}, (0, 1, 0)),
        (("GLOBAL", "LOCAL", True, "LOCAL", False), Matrix.Translation((1, 0, 0)),
         {"rotation": Euler((0, 0, math.pi / 2))}, (1, 0, 0)),
    ])
    def test_positions(self, modes, source, amounts, position):
        out = run(configured(modes), matrices(source), **amounts)
        assert np.allclose(list(out[0].translation), position, atol=1e-6)

    def test_new_node_moves_in_world_axes_and_turns_and_scales_in_its_own(self, node):
        source = Matrix.Translation((1, 0, 0)) @ Euler((0, 0, math.pi / 2)).to_matrix().to_4x4()
        out = run(node, matrices(source), None, (0, 0, 1), Euler((0.5, 0, 0)), (2, 1, 1))
        want = reference(array(matrices(source))[0], (0, 0, 1), Euler((0.5, 0, 0)), (2, 1, 1),
                         ("GLOBAL", "GLOBAL", False, "LOCAL", False))
        assert np.allclose(array(out)[0], want, atol=1e-6)


class TestResults:
    @pytest.mark.parametrize("falloff, message", [(UniformFalloff(1), ""), (object(), NOT_EVALUABLE)])
    def test_result_is_always_a_new_list_and_the_input_stays(self, node, falloff, message):
        for lst in (Matrix4x4List(), matrices(Matrix.Translation((1, 2, 3)), diagonal(1, 2, 3))):
            before = list(lst)
            out = run(node, lst, falloff, (1, 1, 1), Euler((1, 0, 0)), (2, 2, 2))
            assert type(out) is Matrix4x4List and out is not lst and len(out) == len(lst)
            assert list(lst) == before and node.errorMessage == message
            if message:
                assert list(out) == before

    def test_subclass_input(self, node):
        class Mine(Matrix4x4List):
            pass

        lst = Mine()
        lst.append(IDENTITY)
        out = run(node, lst, None, (1, 0, 0))
        assert type(out) is Matrix4x4List and out[0] == Matrix.Translation((1, 0, 0))

    def test_the_copy_follows_an_override(self, node):
        class Counted(Matrix4x4List):
            copies = 0

            def copy(self):
                Counted.copies += 1
                return super().copy()

        lst = Counted()
        lst.append(IDENTITY)
        out = run(node, lst, object())
        assert Counted.copies == 1 and list(out) == [IDENTITY]

    def test_keywords(self, node):
        out = node.execute(scales=Vector((1, 1, 1)), rotations=NO_ROTATION, translations=Vector((0, 3, 0)),
                           falloff=UniformFalloff(1), inMatrices=matrices(IDENTITY))
        assert out[0] == Matrix.Translation((0, 3, 0))


class TestMessages:
    def test_not_evaluable_then_evaluable(self, node):
        lst = matrices(IDENTITY, diagonal(2, 2, 2))
        out = run(node, lst, object(), (5, 0, 0))
        assert node.errorMessage == NOT_EVALUABLE and out is not lst and list(out) == list(lst)
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == [("label", (NOT_EVALUABLE,), {"icon": "ERROR"})]
        out = run(node, lst, UniformFalloff(1), (5, 0, 0))
        assert node.errorMessage == "" and [m.translation.x for m in out] == [5, 5]
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == []

    @pytest.mark.parametrize("value, got", [
        (None, "NoneType"), ([IDENTITY], "list"), (Vector3DList(), "kalvor.data_structures.lists.core_lists.Vector3DList")])
    def test_in_matrices_of_another_type(self, node, value, got, handOut):
        seen = handOut(lambda falloff, dataType: None)
        node.errorMessage = "old"
        message = "Argument 'inMatrices' has incorrect type (expected {}, got {})".format(MATRIX_LIST, got)
        with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
            run(node, value)
        assert node.errorMessage == "old" and seen == []

    @pytest.mark.parametrize("amounts, error", [
        ({"translation": "abc"}, TypeError), ({"translation": (1, 2)}, ValueError),
        ({"rotation": None}, TypeError), ({"rotation": (1, "x", 3)}, TypeError),
        ({"scale": EulerList.fromValues([(1, 2, 3)])}, ValueError), ({"translation": Matrix4x4List()}, ValueError),
    ])
    def test_amounts_their_list_type_cannot_convert(self, node, amounts, error, handOut):
        seen = handOut(lambda falloff, dataType: None)
        node.errorMessage = "old"
        with pytest.raises(error):
            run(node, matrices(IDENTITY), None, **amounts)
        assert node.errorMessage == "old" and seen == []

    def test_create_gets_the_falloff_and_the_data_type_at_each_call(self, node, handOut):
        falloff, original = UniformFalloff(2), FalloffEvaluator.create
        seen = handOut(original)
        out = run(node, matrices(IDENTITY, IDENTITY), falloff, (1, 0, 0))
        run(node, matrices(IDENTITY), falloff)
        assert seen == [((falloff, "Transformation Matrix"), {})] * 2
        assert list(out) == [Matrix.Translation((2, 0, 0))] * 2

    @pytest.mark.parametrize("result", [5, "evaluator", UniformFalloff(1), Matrix4x4List()])
    def test_evaluator_of_another_type(self, node, result, handOut):
        handOut(lambda falloff, dataType: result)
        node.errorMessage = "old"
        kind = type(result)
        name = kind.__name__ if kind.__module__ == "builtins" else kind.__module__ + "." + kind.__name__
        message = "Cannot convert {} to {}".format(name, EVALUATOR)
        with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
            run(node, matrices(IDENTITY))
        assert node.errorMessage == "old"

    def test_errors_of_create_pass_and_keep_the_message(self, node):
        node.errorMessage = "old"
        with pytest.raises(TypeError):
            run(node, matrices(IDENTITY), _kvtest.SumFalloff(None))
        assert node.errorMessage == "old"

    @pytest.mark.parametrize("args, kwargs", [
        ((Matrix4x4List(), None, None, None), {}),
        ((Matrix4x4List(), None, None, None, None, None), {}),
        ((Matrix4x4List(), None, None, None, None), {"scales": None}),
        ((), {"inMatrices": Matrix4x4List(), "falloff": None, "translation": None, "rotations": None,
              "scales": None}),
    ])
    def test_call_errors(self, node, args, kwargs):
        with pytest.raises(TypeError):
            node.execute(*args, **kwargs)

    def test_self_is_checked(self):
        with pytest.raises(TypeError):
            DisplaceMatricesNode.execute(object(), Matrix4x4List(), UniformFalloff(1), Vector((0, 0, 0)),
                                         NO_ROTATION, Vector((1, 1, 1)))

    def test_a_transformer_without_its_block_raises_memory_error(self, isolated):
        result = isolated("""
            import _kvtest
            from kalvor.algorithms import matrix_builder
            exports = matrix_builder.__kv_exports__
            exports["allocateMatrixTransformerFromRawListStubs"] = [_kvtest.transformerAllocatorWithoutRoom()]
            from kalvor.data_structures.lists.core_lists import Matrix4x4List
            from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
            from kalvor.nodes.matrix.displace_matrices import DisplaceMatricesNode
            from mathutils import Euler, Matrix, Vector
            node = DisplaceMatricesNode()
            try:
                node.execute(Matrix4x4List.fromValues([Matrix.Identity(4)]), UniformFalloff(1),
                             Vector((1, 0, 0)), Euler((0, 0, 0)), Vector((1, 1, 1)))
            except MemoryError as error:
                print("raised", type(error).__name__, repr(node.errorMessage))
            node.execute(Matrix4x4List.fromValues([Matrix.Identity(4)]), object(),
                         Vector((1, 0, 0)), Euler((0, 0, 0)), Vector((1, 1, 1)))
            print(node.errorMessage)
        """)
        assert result.returncode == 0, result.stderr
        assert result.stdout.splitlines() == ["raised MemoryError ''", NOT_EVALUABLE]


class TestPythonBetweenTheSteps:
    """Conversions and the evaluator's creation run Python code before the loop."""

    class Sequence:
        """Three numbers whose first read runs `then`."""

        def __init__(self, then, values=(0.0, 0.0, 0.0)):
            self.then, self.values = then, values

        def __len__(self):
            return 3

        def __getitem__(self, index):
            if index == 0:
                self.then()
            if index >= 3:
                raise IndexError(index)
            return self.values[index]

    def test_a_rotation_emptying_the_matrices_and_the_translations(self, node):
        lst = matrices(*[IDENTITY] * 3)
        translations = Vector3DList.fromValues([(1, 0, 0)] * 3)

        def empty():
            lst.clear()
            translations.clear()

        with pytest.raises(RuntimeError, match="^" + re.escape(RESIZED) + "$"):
            node.execute(lst, UniformFalloff(1), translations, self.Sequence(empty), Vector((1, 1, 1)))
        assert len(lst) == 0 and node.errorMessage == ""

    @pytest.mark.parametrize("change, moved", [
        (lambda translations: translations.clear(), [0, 0, 0]),
        (lambda translations: translations.remove(translations[0]), [2, 3, 0]),
        (lambda translations: translations.extend([(7, 0, 0)] * 5000), [1, 2, 3]),
    ])
    def test_a_scale_changing_the_translations(self, node, change, moved):
        lst = matrices(*[IDENTITY] * 3)
        translations = Vector3DList.fromValues([(1, 0, 0), (2, 0, 0), (3, 0, 0)])
        scale = self.Sequence(lambda: change(translations), (1.0, 1.0, 1.0))
        out = node.execute(lst, UniformFalloff(1), translations, NO_ROTATION, scale)
        assert [m.translation.x for m in out] == moved

    def test_a_mode_read_emptying_the_matrices(self):
        lst = matrices(*[IDENTITY] * 3)

        class Emptying(DisplaceMatricesNode):
            @property
            def rotationMode(self):
                lst.clear()
                return "LOCAL"

        with pytest.raises(RuntimeError, match=re.escape(RESIZED)):
            run(Emptying(), lst, None, (1, 0, 0))

    @pytest.mark.parametrize("mode, local", [(5, False), (None, False), ("LOCAL", True)])
    def test_modes_of_any_value(self, mode, local):
        class Odd(DisplaceMatricesNode):
            translationMode = mode

        out = run(Odd(), matrices(diagonal(2, 2, 2)), None, (1, 0, 0))
        assert out[0].translation == Vector((2 if local else 1, 0, 0))

    def test_a_mode_whose_comparison_fails(self):
        class Refusing:
            def __eq__(self, other):
                raise ArithmeticError("no comparison")

        class Odd(DisplaceMatricesNode):
            scaleMode = Refusing()

        with pytest.raises(ArithmeticError):
            run(Odd(), matrices(IDENTITY))

    def test_create_growing_the_matrices(self, node, handOut):
        lst = matrices(IDENTITY)

        def create(falloff, dataType):
            lst.extend([IDENTITY] * 1000)
            return _kvtest.CallbackEvaluator(lambda index, element: 1.0)

        handOut(create)
        with pytest.raises(RuntimeError, match=re.escape(RESIZED)):
            run(node, lst, None, (1, 0, 0))
        assert len(lst) == 1001

    def test_create_changing_the_rotations(self, node, handOut):
        lst = matrices(IDENTITY, IDENTITY)
        rotations = EulerList.fromValues([(0, 0, math.pi / 2)] * 2)

        def create(falloff, dataType):
            rotations.remove(rotations[0])
            rotations.extend([(0, 0, 0)] * 3000)
            return _kvtest.CallbackEvaluator(lambda index, element: 1.0)

        handOut(create)
        out = node.execute(lst, None, Vector((0, 0, 0)), rotations, Vector((1, 1, 1)))
        assert np.allclose(array(out)[0][:2, :2], [[0, -1], [1, 0]], atol=1e-6)
        assert out[1] == IDENTITY


class TestPythonUnderTheLoop:
    """Evaluators that run Python for every matrix, changing the lists the loop reads."""

    def test_sees_every_matrix_once_in_order(self, node, handOut):
        seen = []
        handOut(lambda falloff, dataType: callbackEvaluator(
            weight=lambda index, element: seen.append((index, element)) or 1.0))
        lst = matrices(*[diagonal(i + 1, 1, 1) for i in range(4)])
        run(node, lst, None, (1, 0, 0))
        assert seen == [(i, (i + 1, 0, 0)) for i in range(4)]

    @pytest.mark.parametrize("change", [
        lambda lst: lst.clear(), lambda lst: lst.extend([IDENTITY] * 3000),
        lambda lst: lst.remove(lst[0])])
    def test_matrices_resized_midway(self, node, handOut, change):
        lst = matrices(*[IDENTITY] * 4)
        calls = []

        def then(index):
            calls.append(index)
            if index == 1:
                change(lst)

        handOut(lambda falloff, dataType: callbackEvaluator(then=then))
        with pytest.raises(RuntimeError, match=re.escape(RESIZED)):
            run(node, lst, None, (1, 0, 0))
        assert calls == [0, 1]

    def test_matrices_changed_in_place_midway(self, node, handOut):
        lst = matrices(IDENTITY, IDENTITY)

        def then(index):
            lst[1] = diagonal(2, 2, 2)

        handOut(lambda falloff, dataType: callbackEvaluator(weight=lambda i, e: 1.0, then=then))
        out = run(node, lst, None, (1, 0, 0))
        assert list(out) == [Matrix.Translation((1, 0, 0)),
                             Matrix.Translation((1, 0, 0)) @ diagonal(2, 2, 2)]

    @pytest.mark.parametrize("change, moved", [
        (lambda amounts: amounts.clear(), [1, 0, 0, 0]),
        (lambda amounts: amounts.extend([(9, 0, 0)] * 5000), [1, 2, 3, 4]),
        (lambda amounts: [amounts.remove(amounts[0]) for _ in range(2)], [1, 4, 0, 0]),
    ])
    def test_translations_changed_midway(self, node, handOut, change, moved):
        lst = matrices(*[IDENTITY] * 4)
        translations = Vector3DList.fromValues([(x, 0, 0) for x in (1, 2, 3, 4)])
        handOut(lambda falloff, dataType: callbackEvaluator(
            weight=lambda i, e: 1.0, then=lambda index: change(translations) if index == 1 else None))
        out = node.execute(lst, None, translations, NO_ROTATION, Vector((1, 1, 1)))
        assert [m.translation.x for m in out] == moved

    def test_scales_grown_while_the_loop_reads_them(self, node, handOut):
        lst = matrices(*[IDENTITY] * 3)
        scales = Vector3DList.fromValues([(2, 2, 2), (3, 3, 3), (4, 4, 4)])
        handOut(lambda falloff, dataType: callbackEvaluator(
            weight=lambda i, e: 1.0, then=lambda index: scales.extend([(0, 0, 0)] * 3000)))
        out = node.execute(lst, None, Vector((0, 0, 0)), NO_ROTATION, scales)
        assert [m[0][0] for m in out] == [2, 3, 4]

    def test_location_leaf_after_a_python_leaf_that_moves_the_buffers(self, node):
        # The stand-in's compound runs the Python leaf first, then reads the matrix for the location
        # leaf: the matrix it reads must not lie in a buffer freed by the growth.
        lst = matrices(Matrix.Translation((1, 0, 0)), Matrix.Translation((2, 0, 0)))
        translations = Vector3DList.fromValues([(1, 0, 0)] * 2)

        def grow(index):
            translations.extend([(0, 0, 0)] * 4000)
            return 0.0

        falloff = _kvtest.SumFalloff([_kvtest.TestLeaf("All", grow), _kvtest.TestLeaf("Location")])
        out = node.execute(lst, falloff, translations, NO_ROTATION, Vector((1, 1, 1)))
        assert [m.translation.x for m in out] == [2, 4]

    def test_nested_execution_from_the_evaluator(self, node, handOut):
        inner = []
        depth = [0]

        def then(index):
            if depth[0] < 3:
                depth[0] += 1
                inner.append(DisplaceMatricesNode().execute(matrices(IDENTITY), UniformFalloff(1),
                                                            Vector((0, 0, 1)), NO_ROTATION, Vector((1, 1, 1))))

        handOut(lambda falloff, dataType: callbackEvaluator(weight=lambda i, e: 1.0, then=then))
        out = run(node, matrices(IDENTITY, IDENTITY), None, (1, 0, 0))
        assert list(out) == [Matrix.Translation((1, 0, 0))] * 2
        # the inner executions also met the replaced create, and each got its own transformer
        assert [list(m) for m in inner] == [[Matrix.Translation((0, 0, 1))]] * len(inner)

    def test_callback_errors_are_reported_and_count_as_zero(self, node, handOut, unraisable):
        def fail(index, element):
            raise ArithmeticError("no weight")

        handOut(lambda falloff, dataType: _kvtest.CallbackEvaluator(fail))
        with unraisable() as reports:
            out = run(node, matrices(IDENTITY), None, (1, 0, 0), scale=(3, 3, 3))
        assert [type(r.exc_value) for r in reports] == [ArithmeticError]
        assert list(out) == [IDENTITY]
