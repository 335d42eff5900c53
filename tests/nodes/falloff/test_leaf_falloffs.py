"""What the random leaf falloffs and their nodes share: construction once only, a subclass that
skips the constructor, and the node classes' shape."""

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.nodes.falloff.jitter_falloff import JitterFalloff, JitterFalloffNode
from kalvor.nodes.falloff.seeded_falloff import SeededFalloff, SeededFalloffNode

INDICES = [0, 1, 2, -9, 2 ** 63 - 1]

LEAVES = [
    # class, arguments, other arguments
    (JitterFalloff, (1, 0.0, 0.5, 0.5, 2, 0.3), (2, 9.0, 0.1, 0.2, 3, 0.4)),
    (SeededFalloff, (1, 0.0, 1.0), (2, 5.0, 6.0)),
]

NODES = [
    (JitterFalloffNode, "kv_JitterFalloffNode", "Jitter Falloff", "kalvor.nodes.falloff.jitter_falloff"),
    (SeededFalloffNode, "kv_SeededFalloffNode", "Seeded Falloff", "kalvor.nodes.falloff.seeded_falloff"),
]


def strengths(falloff):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(INDICES)


@pytest.mark.parametrize("cls, args, others", LEAVES)
def test_reinitialisation_is_refused_and_changes_nothing(cls, args, others):
    falloff = cls(*args)
    before, clamped = strengths(falloff), evaluation.isClamped(falloff)
    with pytest.raises(TypeError):
        falloff.__init__(*others)
    assert strengths(falloff) == before and evaluation.isClamped(falloff) is clamped


@pytest.mark.parametrize("cls, args, others", LEAVES)
def test_subclass_skipping_init_evaluates_to_zero(cls, args, others):
    class Skipping(cls):
        def __init__(self):
            pass

    falloff = Skipping()
    assert strengths(falloff) == [0.0] * len(INDICES)
    assert evaluation.isClamped(falloff) is False


@pytest.mark.parametrize("cls, idName, label, module", NODES)
def test_node_class_shape(cls, idName, label, module):
    assert cls.__bases__ == (bpy.types.Node, KalvorNode)
    assert (cls.bl_idname, cls.bl_label, cls.__module__) == (idName, label, module)
    assert cls.__annotations__ == {}
    assert not hasattr(cls, "draw")
