"""The falloff node classes and falloffs against the host's own bpy and mathutils."""

import bpy
import mathutils
import pytest

from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.nodes.falloff.eased_falloff import EasedFalloffNode
from kalvor.nodes.falloff.lag_falloff import LagFalloffNode
from kalvor.nodes.falloff.radial_falloff import RadialFalloff, RadialFalloffNode
from kalvor.nodes.falloff.reshape_falloff import ReshapeFalloffNode
from kalvor.nodes.falloff.table_falloff import TableFalloffNode


@pytest.mark.parametrize("cls", [RadialFalloffNode, TableFalloffNode, LagFalloffNode,
                                 ReshapeFalloffNode, EasedFalloffNode])
def test_node_classes_derive_from_the_hosts_node(cls):
    assert cls.__bases__[0] is bpy.types.Node
    assert cls.bl_idname == "kv_" + cls.__name__


def test_radial_falloff_takes_the_hosts_vector():
    falloff = RadialFalloff(mathutils.Vector((1, 0, 0)), 2, 4)
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    assert evaluator.evaluateList(Vector3DList.fromValues([(5, 0, 0), (1, 0, 0), (9, 0, 0)])) == [0.5, 1.0, 0.0]


def test_radial_falloff_refuses_a_host_vector_of_another_size():
    with pytest.raises((TypeError, ValueError)):
        RadialFalloff(mathutils.Vector((1, 0)), 2, 4)
