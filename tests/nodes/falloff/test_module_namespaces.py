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


ATTEMPT = """
    import sys
    import bpy.props
    {prepare}
    try:
        module = __import__("{module}", fromlist=["x"])
    except Exception as error:
        print("refused:", type(error).__name__, error)
    else:
        print("names:", sorted(name for name in vars(module) if name.endswith("Property")))
    print("loaded" if "{module}" in sys.modules else "absent")
"""


@pytest.mark.parametrize("prepare, outcome", [
    # without __all__, every name that does not begin with an underscore
    ("del bpy.props.__all__", "names: ['BoolProperty', 'EnumProperty', 'FloatProperty', 'IntProperty', "
                              "'NodeProperty', 'StringProperty']\nloaded"),
    ("bpy.props.__all__ = ('IntProperty',)", "names: ['IntProperty']\nloaded"),
    ("bpy.props.__all__ = ['BoolProperty', 3]",
     "refused: TypeError an item of bpy.props.__all__ must be str, not int\nabsent"),
    ("bpy.props.__all__ = ['BoolProperty', 'Nowhere']",
     "refused: AttributeError module 'bpy.props' has no attribute 'Nowhere'\nabsent"),
    ("bpy.props.__all__ = 7", "refused: TypeError 'int' object is not iterable\nabsent"),
])
@pytest.mark.parametrize("moduleName", [AXIAL, OBJECT_DRIVEN])
def test_what_the_props_module_exports_decides(isolated, moduleName, prepare, outcome):
    result = isolated(ATTEMPT.format(prepare=prepare, module=moduleName))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == outcome
