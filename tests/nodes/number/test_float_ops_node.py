"""FloatOpsNode: class, properties, sockets, panel, label and the lines the tree's program runs."""

import math

import pytest

import bpy
from bpy.props import BoolProperty, EnumProperty, StringProperty
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.execution import createFromSearch, executionLines, runNode
from kalvor.nodes.number.float_ops import FloatOpsNode, operationByName, operationItems

LIST_LINES = ["try:", "    self.errorMessage = ''", None, "except Exception as e:",
              "    self.errorMessage = str(e)", "    result = self.outputs[0].getDefaultValue()"]


def list_lines(call):
    return [call if line is None else line for line in LIST_LINES]


def L(*values):
    return DoubleList.fromValues(list(values))


def sockets(group):
    return [(s.dataType, s.name, s.identifier) for s in group]


@pytest.fixture
def node():
    return FloatOpsNode()


class TestClass:
    def test_shape(self):
        assert FloatOpsNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (FloatOpsNode.bl_idname, FloatOpsNode.bl_label) == ("kv_FloatOpsNode", "Float Ops")
        assert FloatOpsNode.dynamicLabelType == "HIDDEN_ONLY"
        assert FloatOpsNode.__module__ == "kalvor.nodes.number.float_ops"

    def test_properties(self):
        annotations = FloatOpsNode.__annotations__
        assert list(annotations) == ["operation", "errorMessage", "useListA", "useListB", "useListBase",
                                     "useListExponent", "useListStep"]
        operation = annotations["operation"]
        assert operation.function is EnumProperty
        assert {key: operation.keywords[key] for key in ("name", "default", "description")} == {
            "name": "Operation", "default": "Multiply", "description": "Operation to perform on the inputs"}
        assert list(operation.keywords["items"]) == operationItems
        assert operation.keywords["update"] == KalvorNode.updateSockets
        assert annotations["errorMessage"].function is StringProperty
        assert annotations["errorMessage"].keywords == {"default": ""}
        for name in list(annotations)[2:]:
            assert annotations[name].function is BoolProperty
            assert annotations[name].keywords == {"default": False, "update": KalvorNode.updateSockets}

    def test_search_tags_make_the_named_operation(self):
        assert FloatOpsNode.searchTags == [
            (text, {"operation": repr(name)}) for text, name in [
                ("Add Numbers", "Add"), ("Subtract Numbers", "Subtract"), ("Multiply Numbers", "Multiply"),
                ("Divide Numbers", "Divide"), ("Invert Number", "Invert"), ("Reciprocal Number", "Reciprocal")]]
        made = createFromSearch(FloatOpsNode, "Invert Number")
        assert made.operation == "Invert" and sockets(made.inputs) == [("Float", "A", "a")]


class TestSockets:
    def test_new_node(self, node):
        assert node.operation == "Multiply"
        assert sockets(node.inputs) == [("Float", "A", "a"), ("Float", "B", "b")]
        assert sockets(node.outputs) == [("Float", "Result", "result")]
        assert list(node.getExecutionCode()) == ["result = a * b"]
        assert node.generatesList is False and node.errorMessage == ""

    @pytest.mark.parametrize("operation, inputs", [
        ("Power", [("Base", "base"), ("Exponent", "exponent")]),
        ("Logarithm", [("A", "a"), ("Base", "base")]),
        ("Snap", [("A", "a"), ("Step", "step")]),
        ("Sin", [("A", "a")]),
        ("Hypotenuse", [("A", "a"), ("B", "b")]),
    ])
    def test_inputs_follow_the_signature(self, node, operation, inputs):
        node.operation = operation
        assert [(s.name, s.identifier) for s in node.inputs] == inputs
        assert list(node.getExecutionCode()) == [operationByName[operation].expression]

    def test_sin_with_a_list(self, node):
        node.operation = "Sin"
        node.useListA = True
        assert sockets(node.inputs) == [("Float List", "A", "a")]
        assert sockets(node.outputs) == [("Float List", "Result", "result")]
        assert list(node.getExecutionCode()) == list_lines("    result = self._operation.execute_A(a)")

    @pytest.mark.parametrize("operation, arguments", [
        ("Add", "a, b"), ("Power", "base, exponent"), ("Snap", "a, step"), ("Logarithm", "a, base")])
    def test_call_lines(self, node, operation, arguments):
        node.operation = operation
        setattr(node, "useList" + node.inputs[1].name, True)
        assert list(node.getExecutionCode()) == list_lines(
            "    result = self._operation.execute_A_B({})".format(arguments))

    def test_snap_with_a_step_list(self, node):
        node.operation = "Snap"
        node.useListStep = True
        assert [s.dataType for s in node.inputs] == ["Float", "Float List"]
        assert node.outputs[0].dataType == "Float List"
        result = runNode(node, {"a": 2.4, "step": L(1, 0, 2)})["result"]
        assert list(result) == [2.0, 2.4, 2.0]

    def test_unused_list_properties_do_not_make_a_list(self, node):
        node.useListStep = node.useListBase = True
        assert node.generatesList is False
        assert sockets(node.outputs) == [("Float", "Result", "result")]
        node.operation = "Snap"
        assert node.generatesList is True and node.inputs[1].dataType == "Float List"

    def test_vectorization_follows_links(self, node):
        node.operation = "Power"
        runNode(node, {"exponent": L(1, 2)}, linked={"exponent": "Float List"})
        assert (node.useListBase, node.useListExponent) == (False, True)
        assert node.outputs[0].dataType == "Float List"


class TestLines:
    def test_typical_request(self, node):
        node.operation = "Add"
        lines = list_lines("    result = self._operation.execute_A_B(a, b)")
        linked = {"a": "Float List", "b": "Float List"}
        out = runNode(node, {"a": L(1, 2), "b": L(1, 2, 3)}, linked=linked)
        assert executionLines(node) == lines
        assert node.errorMessage == "lists have different length"
        assert type(out["result"]) is DoubleList and len(out["result"]) == 0
        out = runNode(node, {"a": L(1, 2), "b": L(10, 20)}, linked=linked)
        assert list(out["result"]) == [11.0, 22.0] and node.errorMessage == ""

    def test_single_values(self, node):
        node.operation = "Floor Division"
        assert runNode(node, {"a": 7.0, "b": 2.0})["result"] == 3.0
        node.operation = "Sin"
        assert runNode(node, {"a": math.pi / 2})["result"] == 1.0

    def test_single_line_errors_reach_the_program_and_leave_the_message(self, node):
        node.operation = "Power"
        node.errorMessage = "earlier"
        with pytest.raises(ValueError):
            runNode(node, {"base": 0.0, "exponent": -1.0})
        assert node.errorMessage == "earlier"

    def test_wrong_operand_becomes_the_message(self, node):
        node.operation = "Add"
        node.useListA = True
        out = runNode(node, {"a": L(1), "b": "x"})
        assert "must be real number" in node.errorMessage or "float" in node.errorMessage
        assert len(out["result"]) == 0

    def test_lines_read_the_node_while_iterating(self, node):
        lines = node.getExecutionCode()
        node.operation = "Sin"
        node.useListA = True
        assert list(lines) == list_lines("    result = self._operation.execute_A(a)")

    def test_used_modules(self, node):
        for operation in ("Add", "Sin", "Snap"):
            node.operation = operation
            assert node.getUsedModules() == ["math"]
        assert node.getUsedModules() is not node.getUsedModules()


class TestPanelAndLabel:
    def test_draw_without_message(self, node):
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == [("prop", (node, "operation"), {"icon": "NONE", "expand": False, "text": ""})]

    def test_draw_with_message(self, node):
        node.errorMessage = "lists have different length"
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls[1] == ("label", ("lists have different length",), {"icon": "ERROR"})

    @pytest.mark.parametrize("operation, label", [
        ("Add", "A + B"), ("Absolute", "abs A"), ("Arctangent B/A", "atan2 (B / A)")])
    def test_draw_label(self, node, operation, label):
        node.operation = operation
        assert node.drawLabel() == label
        node.hide = True
        assert node.draw_label() == label
        node.hide = False
        assert node.draw_label() == "Float Ops"


class TestHostile:
    def test_operation_outside_the_table(self, node, monkeypatch):
        monkeypatch.delitem(operationByName, "Multiply")
        with pytest.raises(KeyError):
            node._operation
        with pytest.raises(KeyError):
            list(node.getExecutionCode())

    def test_foreign_object_in_the_table(self, node, monkeypatch):
        from kalvor.nodes.number.float_ops import Operation

        for foreign in (object(), Operation()):
            monkeypatch.setitem(operationByName, "Multiply", foreign)
            with pytest.raises(TypeError):
                node.create()
            with pytest.raises(TypeError):
                list(node.getExecutionCode())

    def test_methods_check_self(self):
        for name in ("create", "drawLabel", "getExecutionCode"):
            with pytest.raises(TypeError):
                getattr(FloatOpsNode, name)(object())
        with pytest.raises(TypeError):
            FloatOpsNode.draw(object(), bpy.types.UILayout())

    def test_socket_list_without_data_types(self, node):
        node.inputs = [object()]
        with pytest.raises(AttributeError):
            node.generatesList
