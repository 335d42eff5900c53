"""The blend, axial, index pattern and object driven falloff nodes registered with the host: their
properties are the host's own, mode switches rebuild real sockets, and the object driven node reads
a real object's world matrix."""

import math

import bpy
import mathutils
import pytest

from kalvor.data_structures.falloffs import evaluation
from kalvor.nodes.falloff import axial_falloff, object_driven_falloff
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.axial_falloff import AxialFalloffNode, UniAxialFalloff
from kalvor.nodes.falloff.blend_falloffs import AddFalloffs, BlendFalloffsNode
from kalvor.nodes.falloff.index_pattern_falloff import IndexPatternFalloffNode
from kalvor.nodes.falloff.object_driven_falloff import ObjectDrivenFalloffNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff

NODES = [BlendFalloffsNode, AxialFalloffNode, IndexPatternFalloffNode, ObjectDrivenFalloffNode]


@pytest.fixture
def placed():
    made = bpy.data.objects.new("kalvor falloff probe", None)
    yield made
    bpy.data.objects.remove(made)


# The host's bpy.props has no __all__: `from bpy.props import *` takes every public name.
@pytest.mark.parametrize("module", [axial_falloff, object_driven_falloff])
def test_the_module_bodies_hold_every_public_name_of_the_hosts_props(module):
    assert not hasattr(bpy.props, "__all__")
    public = [name for name in dir(bpy.props) if not name.startswith("_")]
    assert "PointerProperty" in public
    assert {name: getattr(module, name, None) for name in public} == {
        name: getattr(bpy.props, name) for name in public}
    assert module.bpy is bpy


def strengths(falloff, points):
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    return evaluator.evaluateList(Vector3DList.fromValues(points))


def identifiers(sockets):
    return [s.identifier for s in sockets]


@pytest.mark.parametrize("cls, name, kind, default", [
    (BlendFalloffsNode, "mixType", "ENUM", "MAX"),
    (AxialFalloffNode, "falloffLeft", "BOOLEAN", False),
    (AxialFalloffNode, "falloffRight", "BOOLEAN", True),
    (IndexPatternFalloffNode, "maskType", "ENUM", "EVERY_NTH"),
    (ObjectDrivenFalloffNode, "falloffType", "ENUM", "SPHERE"),
    (ObjectDrivenFalloffNode, "axisDirection", "ENUM", "Z"),
])
def test_properties_are_the_hosts(tree, cls, name, kind, default):
    rna = cls.bl_rna.properties[name]
    assert (rna.type, rna.default) == (kind, default)
    assert getattr(tree.nodes.new(cls.bl_idname), name) == default


def test_blend_factor_comes_and_goes_with_add(tree):
    node = tree.nodes.new(BlendFalloffsNode.bl_idname)
    assert identifiers(node.inputs) == ["a", "b"]
    node.mixType = "ADD"
    assert identifiers(node.inputs) == ["a", "b", "factor"]
    falloff = runNode(node, {"a": UniformFalloff(1), "b": UniformFalloff(1)})["falloff"]
    assert type(falloff) is AddFalloffs and strengths(falloff, [(0, 0, 0)]) == [2.0]
    node.mixType = "MIN"
    assert identifiers(node.inputs) == ["a", "b"]


def test_axial_node_negates_the_hosts_vector(tree):
    node = tree.nodes.new(AxialFalloffNode.bl_idname)
    node.falloffLeft, node.falloffRight = True, False
    falloff = runNode(node, {"direction": mathutils.Vector((0, 0, 1))})["falloff"]
    assert strengths(falloff, [(0, 0, 1), (0, 0, -1)]) == [1.0, 0.5]


def test_index_pattern_defaults(tree):
    falloff = runNode(tree.nodes.new(IndexPatternFalloffNode.bl_idname))["falloff"]
    assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(range(3)) == [1.0, 0.0, 1.0]


def test_object_driven_sphere_and_directional(tree, placed):
    placed.matrix_world = (mathutils.Matrix.Translation((0, 0, 3)) @
                           mathutils.Euler((0, math.pi / 2, 0)).to_matrix().to_4x4() @
                           mathutils.Matrix.Diagonal((2, 5, 7, 1)))
    node = tree.nodes.new(ObjectDrivenFalloffNode.bl_idname)
    assert identifiers(node.inputs) == ["object", "falloffWidth", "interpolation"]
    falloff = runNode(node, {"object": placed})["falloff"]
    assert strengths(falloff, [(0, 0, 5), (0, 0, 5.5)]) == pytest.approx([1.0, 0.5], abs=1e-5)
    node.falloffType = "DIRECTIONAL"
    assert identifiers(node.inputs) == ["object", "interpolation"]
    assert node.getExecutionFunctionName() == "execute_Directional"
    # The object's Z axis, turned a quarter about Y, points along world X.
    falloff = runNode(node, {"object": placed})["falloff"]
    assert type(evaluation.getDependencies(falloff)[0]) is UniAxialFalloff
    assert strengths(falloff, [(-1, 0, 3), (1, 0, 3), (3, 0, 3)]) == pytest.approx([1.0, 0.5, 0.0], abs=1e-5)
