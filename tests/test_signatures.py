"""What inspect.signature and help() show of native functions, methods and constructors."""

import importlib
import importlib.util
import inspect
import os
import pkgutil
import pydoc
import types

import pytest

import kalvor
from kalvor.data_structures.lists import core_lists
from kalvor.data_structures.lists.rawlist import RawList


def resolve(path):
    """`module:Attribute.attribute` to the object."""
    module, _, attributes = path.partition(":")
    target = importlib.import_module(module)
    for name in attributes.split("."):
        target = getattr(target, name)
    return target


SIGNATURES = [
    # module functions, with the defaults the functions apply
    ("kalvor.math.list_math:transformVector3DList", "(vectors, matrix, ignoreTranslation=False)"),
    ("kalvor.math.orientation_forms:matrix4x4ListToEulerList", "(matrices, isNormalized=False)"),
    ("kalvor.algorithms.hashing.string_hash:strToInt", "(text, seed=0)"),
    ("kalvor.algorithms.lists.repeat:getRepeatFunction", "(dataType, makeElementCopies=True)"),
    ("kalvor.algorithms.lists.sample:sample", "(dataType, myList, amount, seed)"),
    ("kalvor.algorithms.rotations.direction_rotation:directionToMatrix",
     "(direction, guide, trackAxis='Z', guideAxis='X')"),
    ("kalvor.algorithms.mesh_generation.revolve:edges", "(nSplineSamples, nSurfaceSamples)"),
    ("kalvor.algorithms.value_noise:valueNoiseForNodes",
     "(seed, nodeSeed, evolution, speed, amplitude, octaves, persistance)"),
    ("kalvor.utils.lists:findListSegment", "(amount, cyclic, parameter)"),
    ("kalvor.nodes.mesh.detach_faces:detachFaces", "(oldVertices, oldPolygons)"),
    ("kalvor.nodes.vector.list_op_helpers:getAxisListOfVectorList", "(myList, axis)"),
    # methods, unbound: the instance comes first, positional-only
    ("kalvor.data_structures.lists.core_lists:Vector3DList.transform",
     "(self, /, matrix, ignoreTranslation=False)"),
    ("kalvor.data_structures.lists.core_lists:Matrix4x4List.toQuaternions", "(self, /, isNormalized=False)"),
    ("kalvor.data_structures.lists.core_lists:FloatList.insert", "(self, /, index, value)"),
    ("kalvor.data_structures.lists.core_lists:FloatList.repeated", "(self, /, *, length=-1, amount=-1)"),
    ("kalvor.data_structures.lists.polygon_index_list:PolygonIndexList.copyWithNewOrder",
     "(self, /, newOrder, checkIndices=True)"),
    ("kalvor.data_structures.lists.polygon_index_list:PolygonIndexList.repeated",
     "(self, /, *, length=-1, amount=-1)"),
    ("kalvor.data_structures.splines.spline_core:Spline.getUniformTangentSamples",
     "(self, /, amount, start=0, end=1)"),
    ("kalvor.data_structures.splines.spline_core:Spline.getPartialLength",
     "(self, /, start, end, resolution=100)"),
    ("kalvor.data_structures.splines.spline_core:Spline.getTrimmedCopy", "(self, /, start=0, end=1)"),
    ("kalvor.data_structures.splines.linear_spline:LinearSpline.getLength", "(self, /, resolution=0)"),
    ("kalvor.data_structures.splines.cubic_spline:CubicSpline.calculateSmoothHandles",
     "(self, /, strength=0.0)"),
    # node methods
    ("kalvor.nodes.falloff.radial_falloff:RadialFalloffNode.execute", "(self, /, origin, size, falloffWidth)"),
    ("kalvor.nodes.mesh.detach_faces:DetachFacesNode.execute", "(self, /, vertices, polygons)"),
    ("kalvor.nodes.mesh.transform_faces:TransformFacesNode.execute", "(self, /, vertices, polygons, matrices)"),
    ("kalvor.nodes.number.range_remap:RangeRemapNode.execute_Multiple_Interpolated",
     "(self, /, values, inMin, inMax, outMin, outMax, interpolation)"),
    ("kalvor.nodes.number.float_ops:Operation._execute_A_B_Left", "(self, /, a, b)"),
    # constructors
    ("kalvor.data_structures.lists.core_lists:DoubleList", "(length=0, capacity=-1)"),
    ("kalvor.data_structures.lists.core_lists:EdgeIndicesListIterator", "(source)"),
    ("kalvor.data_structures.lists.polygon_index_list:PolygonIndexList", "(indicesAmount=0, polygonAmount=0)"),
    ("kalvor.data_structures.meshes.mesh_bundle:MeshBundle", "(vertices=None, edges=None, polygons=None)"),
    ("kalvor.data_structures.splines.cubic_spline:CubicSpline",
     "(points=None, leftHandles=None, rightHandles=None, cyclic=False)"),
    ("kalvor.data_structures.splines.linear_spline:LinearSpline", "(points=None, cyclic=False)"),
    ("kalvor.data_structures.list_stubs.rawlist_stub:RawListStub", "(dataType, listOrElement, defaultElement)"),
    ("kalvor.nodes.falloff.radial_falloff:RadialFalloff", "(vector, size, falloffWidth)"),
    ("kalvor.nodes.falloff.blend_falloffs:MinFalloffs", "(a, b, factor=0.0)"),
    ("kalvor.nodes.falloff.axial_falloff:BiAxialFalloff", "(position, direction, size)"),
    ("kalvor.nodes.falloff.jitter_falloff:JitterFalloff",
     "(seed, evolution, offset, amplitude, octaves, persistance)"),
]


@pytest.mark.parametrize("path, expected", SIGNATURES, ids=[path for path, _ in SIGNATURES])
def test_signature(path, expected):
    target = resolve(path)
    assert str(inspect.signature(target)) == expected
    # The text is the whole doc: help() shows the signature and no prose.
    assert target.__doc__ is None
    assert expected in pydoc.render_doc(target, renderer=pydoc.plaintext)


def test_bound_forms_drop_the_receiver():
    assert str(inspect.signature(core_lists.FloatList().repeated)) == "(*, length=-1, amount=-1)"
    assert str(inspect.signature(core_lists.Vector3DList().transform)) == "(matrix, ignoreTranslation=False)"


def test_every_typed_list_class_shows_its_constructor():
    classes = [value for value in vars(core_lists).values()
               if isinstance(value, type) and issubclass(value, RawList)]
    assert len(classes) > 10
    for cls in classes:
        assert str(inspect.signature(cls)) == "(length=0, capacity=-1)", cls


def test_a_scripting_subclass_inherits_the_signature():
    class Scaled(core_lists.FloatList):
        pass

    assert str(inspect.signature(Scaled)) == "(length=0, capacity=-1)"


def native_modules():
    root = os.path.dirname(kalvor.__file__)
    for info in pkgutil.walk_packages([root], "kalvor."):
        spec = importlib.util.find_spec(info.name)
        if spec.origin and spec.origin.endswith(".so"):
            yield importlib.import_module(info.name)


def native_callables():
    for module in native_modules():
        for name, value in vars(module).items():
            if isinstance(value, types.BuiltinFunctionType) and not value.__module__.startswith("builtins"):
                yield f"{module.__name__}.{name}", value
            elif isinstance(value, type) and value.__module__ == module.__name__:
                yield f"{module.__name__}.{name}", value
                for attribute, member in vars(value).items():
                    if isinstance(member, (types.MethodDescriptorType, types.ClassMethodDescriptorType)):
                        yield f"{module.__name__}.{name}.{attribute}", member


def test_no_native_callable_carries_prose_or_a_misplaced_signature():
    # A text whose name differs from the function's is not read as a signature and would show up
    # whole in __doc__; a native class keeps no documentation text either.
    seen = 0
    for path, target in native_callables():
        seen += 1
        assert target.__doc__ is None, path
        signature = getattr(target, "__text_signature__", None)
        if signature is not None and not isinstance(target, type):
            receiver = signature[1:].split(",")[0].rstrip(")")
            expected = {types.BuiltinFunctionType: "$module", types.MethodDescriptorType: "$self",
                        types.ClassMethodDescriptorType: "$type"}[type(target)]
            assert receiver == expected, path
    assert seen > 500


def test_rawlist_keeps_no_documentation_text():
    assert RawList.__doc__ is None
    assert RawList.__text_signature__ is None
