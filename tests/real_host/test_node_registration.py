"""Node classes built by the native builder, registered with the host into a node tree of the
add-on's: their properties are the host's own, assignments run their update callbacks (which
rebuild real sockets), and each execution form runs. Property assignments are held against the
stand-in bpy's conversions."""

import importlib
import math
import pkgutil

import pytest

import bpy
import kalvor.nodes
from kalvor import host_sockets
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.lists.core_lists import BooleanList, DoubleList, LongLongList
from kalvor.execution import runNode
from kalvor.nodes.boolean.scalar_to_boolean import ScalarToBooleanNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloffNode
from kalvor.nodes.number.range_remap import RangeRemapNode
from kalvor.nodes.number.scalar_range import ScalarRangeNode


def publishedNodes():
    """Every node class the modules under kalvor.nodes publish, each once, in module order: a new
    node is registered and made here without being named."""
    found = []
    for info in pkgutil.walk_packages(kalvor.nodes.__path__, kalvor.nodes.__name__ + "."):
        module = importlib.import_module(info.name)  # a module that fails to load fails the run
        for value in vars(module).values():
            if (isinstance(value, type) and issubclass(value, bpy.types.Node) and value.__module__ == info.name
                    and value not in found):
                found.append(value)
    return found


NODES = publishedNodes()


def byIdentifier(collection, identifier):
    """The host's collections look sockets up by name only."""
    [found] = [s for s in collection if s.identifier == identifier]
    return found


def sockets(collection):
    return [(s.bl_idname, s.dataType, s.name, s.identifier) for s in collection]


def test_the_walk_finds_the_nodes_named_here():
    assert {ScalarToBooleanNode, UniformFalloffNode, RangeRemapNode, ScalarRangeNode} <= set(NODES)


@pytest.mark.parametrize("cls", NODES, ids=lambda cls: cls.__name__)
def test_registered_classes_make_nodes_in_the_tree(tree, cls):
    node = tree.nodes.new(cls.bl_idname)
    assert isinstance(node, cls) and node.bl_idname == cls.bl_idname and node.bl_label == cls.bl_label
    assert all(s.bl_idname == host_sockets.socketIdName(s.dataType) for s in list(node.inputs) + list(node.outputs))


# A property declared without a name is shown by its attribute's.
@pytest.mark.parametrize("cls, name, kind, default, label, description", [
    (RangeRemapNode, "clampInput", "BOOLEAN", True, "Clamp Input",
     "The input will be between Input Min and Input Max"),
    (RangeRemapNode, "useInterpolation", "BOOLEAN", False, "Use Interpolation",
     "Don't use the normal linear interpolation between Min and Max (only available when clamp is turned on)"),
    (RangeRemapNode, "useValueList", "BOOLEAN", False, "useValueList", ""),
    (ScalarRangeNode, "dataType", "STRING", "Float", "dataType", ""),
    (ScalarToBooleanNode, "useList", "BOOLEAN", False, "useList", ""),
])
def test_properties_are_the_hosts(tree, cls, name, kind, default, label, description):
    rna = cls.bl_rna.properties[name]
    assert (rna.type, rna.default, rna.name, rna.description) == (kind, default, label, description)
    assert getattr(tree.nodes.new(cls.bl_idname), name) == default


def test_range_remap_sockets_follow_its_properties(tree):
    node = tree.nodes.new(RangeRemapNode.bl_idname)
    assert [s.identifier for s in node.inputs] == ["value", "inMin", "inMax", "outMin", "outMax"]
    assert [s.value for s in node.inputs][1:] == [0.0, 1.0, 0.0, 1.0]
    byIdentifier(node.inputs, "inMax").value = 4.0
    node.useInterpolation = True
    assert sockets(node.inputs)[-1] == ("kv_InterpolationSocket", "Interpolation", "Interpolation", "interpolation")
    assert byIdentifier(node.inputs, "interpolation").defaultDrawType == "PROPERTY_ONLY"
    assert byIdentifier(node.inputs, "inMax").value == 4.0  # kept through the rebuild
    node.useValueList = True
    assert sockets(node.outputs) == [("kv_FloatListSocket", "Float List", "Values", "newValues")]
    node.clampInput = False
    assert "interpolation" not in [s.identifier for s in node.inputs]


def test_range_remap_runs_its_lines(tree):
    node = tree.nodes.new(RangeRemapNode.bl_idname)
    assert [runNode(node, {"value": v})["newValue"] for v in (1.5, -0.5, 0.25)] == [1.0, 0.0, 0.25]
    result = runNode(node, {"values": DoubleList.fromValues([1.5, -0.5, 0.25])}, linked={"value": "Float List"})
    assert node.useValueList and list(result["newValues"]) == [1.0, 0.0, 0.25]
    node.useInterpolation = True
    result = runNode(node, {"values": DoubleList.fromValues([0.5, 2.0])})
    assert list(result["newValues"]) == [0.5, 1.0]  # the Interpolation socket gives Linear()
    node.useValueList = False
    assert runNode(node, {"value": 0.5, "inMin": 2, "inMax": 2}) == {"newValue": 0}


def test_scalar_range_function_form_and_search_entries(tree):
    node = tree.nodes.new(ScalarRangeNode.bl_idname)
    assert node.draw_label() == "Float Range"
    assert list(runNode(node, {"step": 0.1, "amount": 11})["list"])[10] == 1.0
    node.dataType = "Integer"
    assert sockets(node.outputs) == [("kv_IntegerListSocket", "Integer List", "List", "list")]
    assert node.draw_label() == "Integer Range"
    result = runNode(node, {"amount": 2, "start": 2 ** 63 - 1})["list"]
    assert type(result) is LongLongList and list(result) == [2 ** 63 - 1, -2 ** 63]


def test_a_create_that_fails_leaves_the_sockets_it_replaced(tree, capsys):
    node = tree.nodes.new(ScalarRangeNode.bl_idname)
    byIdentifier(node.inputs, "start").value = 2.5
    before = sockets(node.inputs) + sockets(node.outputs)
    node.dataType = "Nonsense"  # no socket type of that name
    assert sockets(node.inputs) + sockets(node.outputs) == before
    assert byIdentifier(node.inputs, "start").value == 2.5
    assert node.getExecutionFunctionName() is None
    assert "unknown socket data type 'Nonsense'" in capsys.readouterr().err


def test_scalar_to_boolean_lines(tree):
    node = tree.nodes.new(ScalarToBooleanNode.bl_idname)
    assert runNode(node, {"number": math.nan}) == {"boolean": True}
    result = runNode(node, {"numbers": DoubleList.fromValues([0.0, -0.0, 5e-324])}, linked={"number": "Float List"})
    assert type(result["booleans"]) is BooleanList and list(result["booleans"]) == [False, False, True]
    assert sockets(node.inputs) == [("kv_FloatListSocket", "Float List", "Numbers", "numbers")]


def test_uniform_falloff_executes_with_the_socket_value(tree):
    node = tree.nodes.new(UniformFalloffNode.bl_idname)
    byIdentifier(node.inputs, "strength").value = 0.75
    falloff = runNode(node)["falloff"]
    assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([3]) == [0.75]


def test_update_callbacks_of_one_node_see_that_node(tree):
    first, second = (tree.nodes.new(ScalarToBooleanNode.bl_idname) for _ in range(2))
    first.useList = True
    assert [s.identifier for s in first.inputs] == ["numbers"]
    assert [s.identifier for s in second.inputs] == ["number"]
    assert len(first._socketEffects) == len(second._socketEffects) == 1


FLOAT_MAX = 3.4028234663852886e+38

ASSIGNMENTS = [
    ("BoolProperty", {}, 1, True), ("BoolProperty", {}, 2, TypeError), ("BoolProperty", {}, 1.0, TypeError),
    ("IntProperty", {}, True, 1), ("IntProperty", {}, 2 ** 31, ValueError), ("IntProperty", {}, 1.5, TypeError),
    ("IntProperty", {"min": 0, "max": 5}, 7, 5),
    ("FloatProperty", {}, True, 1.0), ("FloatProperty", {}, 0.1, 0.10000000149011612),
    ("FloatProperty", {}, math.inf, FLOAT_MAX), ("FloatProperty", {}, -1e300, -FLOAT_MAX),
    ("FloatProperty", {}, 2 ** 200, FLOAT_MAX), ("FloatProperty", {}, 2 ** 2000, TypeError),
    ("FloatProperty", {"min": 0.0, "max": 2.0}, 5, 2.0), ("FloatProperty", {}, "1", TypeError),
    ("StringProperty", {}, 5, TypeError), ("StringProperty", {}, None, TypeError),
]


@pytest.mark.parametrize("constructor, keywords, value, expected", ASSIGNMENTS)
def test_property_assignments_as_the_stand_in_converts_them(tree, constructor, keywords, value, expected):
    import importlib.util
    import os

    from conftest import BUILD

    # The stand-in's property module, loaded on its own beside the host's bpy.
    spec = importlib.util.spec_from_file_location("standin_props", os.path.join(BUILD, "python", "bpy", "props.py"))
    standin = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(standin)
    kind = standin._KINDS[getattr(standin, constructor)]
    deferred = getattr(standin, constructor)(**keywords)

    cls = type("KvAssignmentNode", (bpy.types.Node,), {
        "bl_idname": "kv_AssignmentNode", "bl_label": "Assignment",
        "__annotations__": {"p": getattr(bpy.props, constructor)(**keywords)}})
    bpy.utils.register_class(cls)
    try:
        node = tree.nodes.new(cls.bl_idname)
        if isinstance(expected, type):
            with pytest.raises(expected):
                node.p = value
            with pytest.raises(expected):
                kind.convert(deferred.keywords, value)
        else:
            node.p = value
            assert node.p == expected == kind.convert(deferred.keywords, value)
        tree.nodes.remove(node)
    finally:
        bpy.utils.unregister_class(cls)
