"""The names the module bodies of the axial and the object driven falloff import are in their
namespaces, the very objects imported; `from bpy.props import *` takes the names bpy.props
exports and nothing else."""

import importlib

import pytest

import bpy
import bpy.props
from kalvor.algorithms.rotations import eulerToDirection
from kalvor.base_types import KalvorNode
from kalvor.events import propertyChanged
from kalvor.nodes.falloff.axial_falloff import UniAxialFalloff
from kalvor.nodes.falloff.eased_falloff import EasedFalloff
from kalvor.nodes.falloff.radial_falloff import RadialFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff

PROPS = ["BoolProperty", "IntProperty", "FloatProperty", "StringProperty", "EnumProperty"]

AXIAL = "kalvor.nodes.falloff.axial_falloff"
OBJECT_DRIVEN = "kalvor.nodes.falloff.object_driven_falloff"

NAMES = [
    (AXIAL, {"bpy": bpy, "KalvorNode": KalvorNode, "UniformFalloff": UniformFalloff}),
    (OBJECT_DRIVEN, {"bpy": bpy, "propertyChanged": propertyChanged, "KalvorNode": KalvorNode,
                     "eulerToDirection": eulerToDirection, "UniformFalloff": UniformFalloff,
                     "EasedFalloff": EasedFalloff, "UniAxialFalloff": UniAxialFalloff,
                     "RadialFalloff": RadialFalloff}),
]


@pytest.mark.parametrize("moduleName, imported", NAMES, ids=[AXIAL, OBJECT_DRIVEN])
def test_the_imported_names_are_the_imported_objects(moduleName, imported):
    space = vars(importlib.import_module(moduleName))
    expected = dict(imported, **{name: getattr(bpy.props, name) for name in PROPS})
    assert {name: space.get(name) for name in expected} == expected


@pytest.mark.parametrize("moduleName", [AXIAL, OBJECT_DRIVEN])
def test_only_what_bpy_props_exports(moduleName):
    # NodeProperty is public in the stand-in's bpy.props, yet not in its __all__.
    assert hasattr(bpy.props, "NodeProperty")
    assert "NodeProperty" not in vars(importlib.import_module(moduleName))
