"""Node classes built natively with the kit's helper: bases, class attributes, properties as
annotations, native methods bound to the node, and the three execution forms in the executor."""

import types

import pytest

import _kvtest
import bpy
from bpy.props import EnumProperty
from kalvor import events
from kalvor.base_types import KalvorNode
from kalvor.execution import createFromSearch, runNode
from mathutils import Vector


@pytest.fixture(scope="module")
def nodes():
    module = types.ModuleType("kvtest_nodes")
    _kvtest.publishTestNodes(module)
    return module


def test_class_shape(nodes):
    cls = nodes.ModeNode
    assert cls.__bases__ == (bpy.types.Node, KalvorNode)
    assert (cls.bl_idname, cls.bl_label, cls.__name__, cls.__module__) == (
        "kv_ModeNode", "Mode Node", "ModeNode", "kvtest_nodes")
    assert cls.dynamicLabelType == "ALWAYS" and cls.bl_width_default == 170
    assert cls.searchTags == [("Mode Two", {"mode": "'TWO'"})]


def test_properties_are_annotations_of_the_host_constructors(nodes):
    annotations = nodes.ModeNode.__annotations__
    assert set(annotations) == {"mode", "flag"}
    assert annotations["mode"].function is EnumProperty
    assert annotations["mode"].keywords["update"] == KalvorNode.updateSockets
    assert [item[0] for item in annotations["mode"].keywords["items"]] == ["ONE", "TWO"]


def test_methods_bind_self_and_refuse_other_objects(nodes):
    node = nodes.ModeNode()
    assert node.whoAmI() is node
    with pytest.raises(TypeError):
        nodes.ModeNode.whoAmI(nodes.LinesNode())
    with pytest.raises(TypeError):
        nodes.ModeNode.create()


def test_computed_properties_are_read_only(nodes):
    node = nodes.ModeNode()
    assert node.inputCount == 1
    with pytest.raises(AttributeError):
        node.inputCount = 4


def test_update_callbacks_rebuild_sockets_and_report_changes(nodes):
    node = nodes.ModeNode()
    node.mode = "TWO"
    assert [(s.dataType, s.identifier, s.value) for s in node.inputs] == [
        ("Float", "a", 0.0), ("Integer", "b", 3)]
    assert (node.inputs["b"].minValue, node.inputs["b"].maxValue) == (0, 5)
    before = events.requests["propertyChanged"]
    node.flag = False
    assert events.requests["propertyChanged"] == before + 1
    node.mode = "ONE"
    assert node.inputCount == 1


def test_function_name_form(nodes):
    node = nodes.ModeNode()
    assert runNode(node, {"a": 2.0}) == {"result": -2.0}
    node.mode = "TWO"
    assert runNode(node, {"a": 2.0}) == {"result": 6.0}
    assert node.draw_label() == "Mode TWO"


def test_socket_options_of_every_value_kind(nodes):
    node = nodes.LinesNode()
    assert [s.value for s in node.inputs] == [1.5, Vector((1, 0, 0)), Vector((0.5, 2.0, 1.0))]


def test_code_form_embeds_properties_through_repr(nodes):
    node = nodes.LinesNode()
    assert runNode(node) == {"result": "2"}  # floor(1.5) * '2'
    node.factor = "__import__('os').getcwd()"
    assert runNode(node, {"a": 2.7}) == {"result": "__import__('os').getcwd()" * 2}


def test_lazy_lines_read_the_node_while_iterated(nodes):
    node = nodes.LazyNode()
    lines = node.getExecutionCode()
    assert iter(lines) is lines and next(lines) == "result = a"
    node.double = True
    assert list(lines) == ["result = result * 2"] and list(lines) == []
    assert runNode(node, {"a": 4.0}) == {"result": 8.0}
    node.double = False
    assert runNode(node, {"a": 4.0}) == {"result": 4.0}


def test_lazy_lines_pass_errors_and_keep_the_node_alive(nodes):
    import gc

    class Broken(nodes.LazyNode):
        @property
        def double(self):
            raise LookupError("no double")

    lines = Broken().getExecutionCode()
    gc.collect()
    assert next(lines) == "result = a"
    with pytest.raises(LookupError):
        next(lines)


def test_execute_form_with_groups_and_two_outputs(nodes):
    node = nodes.PairNode()
    assert [s.identifier for s in node.inputs] == ["value"] and node.inputs[0].value == 2.0
    assert runNode(node) == {"low": 2.0, "high": 2.0}
    node.useList = True
    assert [s.dataType for s in node.inputs] == ["Float List"]
    assert [s.identifier for s in node.outputs] == ["low", "highs"]


def test_search_tags(nodes):
    assert createFromSearch(nodes.ModeNode, "Mode Two").inputCount == 2


def test_publishing_fails_cleanly_without_a_module():
    with pytest.raises((TypeError, SystemError, AttributeError)):
        _kvtest.publishTestNodes(None)
