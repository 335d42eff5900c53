"""VectorOpsNode: its class, sockets, panel, label and the lines it gives the tree's program."""

import pytest
from mathutils import Vector

import bpy
from kalvor.base_types import AutoSelectVectorization, KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
from kalvor.execution import createFromSearch, executionLines, runNode
from kalvor.nodes.vector import vector_ops
from kalvor.nodes.vector.vector_ops import VectorOpsNode, operationByName

FRAME = ["try:", "    self.errorMessage = ''", None, "except Exception as e:",
         "    self.errorMessage = str(e)", "    result = self.outputs[0].getDefaultValue()"]


def six_lines(call):
    return [call if line is None else line for line in FRAME]


def sockets(group):
    return [(s.dataType, s.name, s.identifier) for s in group]


def node_with(**properties):
    node = VectorOpsNode()
    for name, value in properties.items():
        setattr(node, name, value)
    return node


class TestClass:
    def test_shape(self):
        assert VectorOpsNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (VectorOpsNode.bl_idname, VectorOpsNode.bl_label) == ("kv_VectorOpsNode", "Vector Ops")
        assert VectorOpsNode.dynamicLabelType == "HIDDEN_ONLY"
        assert VectorOpsNode.__module__ == "kalvor.nodes.vector.vector_ops"

    def test_search_tags_from_the_search_items(self):
        assert VectorOpsNode.searchTags == [
            ("Add Vectors", {"operation": "'Add'"}), ("Scale Vector", {"operation": "'Scale'"}),
            ("Subtract Vectors", {"operation": "'Subtract'"}),
            ("Multiply Vectors", {"operation": "'Multiply'"}),
            ("Normalize Vector", {"operation": "'Normalize'"})]

    def test_properties(self):
        annotations = VectorOpsNode.__annotations__
        assert list(annotations) == ["operation", "useListA", "useListB", "useListLength",
                                     "useListFactor", "useListStep", "errorMessage"]
        operation = annotations["operation"]
        assert operation.function is bpy.props.EnumProperty
        assert operation.keywords["name"] == "Operation" and operation.keywords["default"] == "Add"
        assert list(operation.keywords["items"]) == vector_ops.operationItems
        assert operation.keywords["update"] is KalvorNode.updateSockets
        for name in ["useListA", "useListB", "useListLength", "useListFactor", "useListStep"]:
            flag = annotations[name]
            assert flag.function is bpy.props.BoolProperty
            assert flag.keywords == {"default": False, "update": KalvorNode.updateSockets}
        message = annotations["errorMessage"]
        assert message.function is bpy.props.StringProperty and "update" not in message.keywords

    def test_data_types_by_kind_letter(self):
        assert vector_ops.dataTypeById == {"v": ("Vector", "Vector List", (0, 0, 0)),
                                           "f": ("Float", "Float List", 1)}

    def test_native_methods_check_self(self):
        for name in ("create", "drawLabel", "getExecutionCode"):
            with pytest.raises(TypeError):
                getattr(VectorOpsNode, name)(object())


V, VL, F, FL = "Vector", "Vector List", "Float", "Float List"


class TestSockets:
    def test_new_node(self):
        node = VectorOpsNode()
        assert node.operation == "Add" and node.errorMessage == ""
        assert sockets(node.inputs) == [(V, "A", "a"), (V, "B", "b")]
        assert [s.value for s in node.inputs] == [Vector((0, 0, 0))] * 2
        assert sockets(node.outputs) == [(V, "Result", "result")]
        assert list(node.getExecutionCode()) == ["result = a + b"]
        assert node.generatesList is False and node._operation is operationByName["Add"]

    @pytest.mark.parametrize("properties, inputs, output", [
        ({"useListA": True}, [(VL, "A", "a"), (V, "B", "b")], VL),
        ({"useListB": True}, [(V, "A", "a"), (VL, "B", "b")], VL),
        ({"operation": "Normalize"}, [(V, "A", "a"), (F, "Length", "length")], V),
        ({"operation": "Normalize", "useListLength": True}, [(V, "A", "a"), (FL, "Length", "length")], VL),
        ({"operation": "Scale", "useListA": True, "useListFactor": True},
         [(VL, "A", "a"), (FL, "Factor", "factor")], VL),
        ({"operation": "Absolute"}, [(V, "A", "a")], V),
        ({"operation": "Absolute", "useListB": True}, [(V, "A", "a")], V),
        ({"operation": "Snap", "useListStep": True}, [(V, "A", "a"), (VL, "Step", "step")], VL),
    ])
    def test_by_operation_and_list_flags(self, properties, inputs, output):
        node = node_with(**properties)
        assert sockets(node.inputs) == inputs
        assert sockets(node.outputs) == [(output, "Result", "result")]
        assert node.generatesList is (output == VL)

    def test_number_inputs_default_to_one(self):
        node = node_with(operation="Scale")
        assert node.inputs["factor"].value == 1

    def test_list_flags_belong_to_operands_across_operations(self):
        node = node_with(useListB=True)
        node.operation = "Scale"
        assert sockets(node.inputs) == [(V, "A", "a"), (F, "Factor", "factor")]
        assert sockets(node.outputs) == [(V, "Result", "result")]
        node.operation = "Add"
        assert sockets(node.inputs) == [(V, "A", "a"), (VL, "B", "b")]

    def test_vectorization_follows_what_is_linked(self):
        node = VectorOpsNode()
        effect = node._socketEffects[-1]
        assert isinstance(effect, AutoSelectVectorization)
        assert [entry[1:3] for entry in effect.inputs] == [("useListA", "a"), ("useListB", "b")]
        assert [entry[1:] for entry in effect.outputs] == [([["useListA", "useListB"]], "result")]
        result = runNode(node, {"a": Vector((1, 2, 3)), "b": Vector3DList.fromValues([(1, 1, 1)])},
                         linked={"b": "Vector List"})
        assert node.useListB and not node.useListA
        assert [tuple(v) for v in result["result"]] == [(2, 3, 4)]


class TestLines:
    @pytest.mark.parametrize("properties, call", [
        ({"useListA": True}, "    result = self._operation.execute_vA_vB(a, b)"),
        ({"operation": "Normalize", "useListLength": True},
         "    result = self._operation.execute_vA_fB(a, length)"),
        ({"operation": "Scale", "useListA": True}, "    result = self._operation.execute_vA_fB(a, factor)"),
        ({"operation": "Absolute", "useListA": True}, "    result = self._operation.execute_vA(a)"),
        ({"operation": "Snap", "useListA": True}, "    result = self._operation.execute_vA_vB(a, step)"),
    ])
    def test_list_form(self, properties, call):
        assert list(node_with(**properties).getExecutionCode()) == six_lines(call)

    @pytest.mark.parametrize("name", [row[1] for row in vector_ops.operationItems])
    def test_single_form_is_the_expression(self, name):
        lines = list(node_with(operation=name).getExecutionCode())
        assert lines == [operationByName[name].expression]
        assert lines[0].count("\n") == (2 if name in ("Divide", "Snap") else 0)

    def test_lines_read_the_node_as_they_are_iterated(self):
        node = VectorOpsNode()
        lines = node.getExecutionCode()
        node.operation = "Cross"
        assert list(lines) == ["result = a.cross(b)"]

    def test_the_call_line_is_chosen_before_the_first_line(self):
        node = node_with(useListA=True)
        lines = node.getExecutionCode()
        assert next(lines) == "try:"
        node.operation = "Absolute"
        assert list(lines) == six_lines("    result = self._operation.execute_vA_vB(a, b)")[1:]
        assert list(lines) == []


class TestRunning:
    def test_lists_of_different_length(self):
        node = node_with(useListA=True, useListB=True)
        result = runNode(node, {"a": Vector3DList(length=4), "b": Vector3DList(length=5)})["result"]
        assert node.errorMessage == "lists have different length"
        assert type(result) is Vector3DList and len(result) == 0
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == [("prop", (node, "operation"), {"text": "", "icon": "NONE", "expand": False}),
                                ("label", ("lists have different length",), {"icon": "ERROR"})]

        ok = runNode(node, {"a": Vector3DList.fromValues([(1, 2, 3)]), "b": Vector3DList.fromValues([(1, 1, 1)])})
        assert node.errorMessage == "" and [tuple(v) for v in ok["result"]] == [(2, 3, 4)]
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert [call[0] for call in layout.calls] == ["prop"]

    def test_the_single_line_leaves_the_message_alone(self):
        node = node_with(useListA=True, useListB=True)
        runNode(node, {"a": Vector3DList(length=1), "b": Vector3DList(length=2)})
        node.useListA = node.useListB = False
        assert runNode(node, {"a": Vector((1, 2, 3)), "b": Vector((1, 1, 1))})["result"] == Vector((2, 3, 4))
        assert node.errorMessage == "lists have different length"

    def test_a_bad_single_operand_becomes_the_message(self):
        node = node_with(useListA=True)
        result = runNode(node, {"a": Vector3DList.fromValues([(1, 2, 3)]), "b": "bad"})["result"]
        assert "Vector3" in node.errorMessage and len(result) == 0

    @pytest.mark.parametrize("name, inputs, expected", [
        ("Snap", {"a": Vector((2.5, 7, 1)), "step": Vector((1, 0, 1))}, (2.0, 7.0, 1.0)),
        ("Snap", {"a": Vector((3.5, -2.5, 0.2)), "step": Vector((1, 1, 0))}, (4.0, -2.0, 0.2)),
        ("Divide", {"a": Vector((1, 2, 3)), "b": Vector((0, 2, 0))}, (0.0, 1.0, 0.0)),
        ("Multiply", {"a": Vector((1, 2, 3)), "b": Vector((2, 3, -1))}, (2.0, 6.0, -3.0)),
        ("Absolute", {"a": Vector((-1, 2, -3))}, (1.0, 2.0, 3.0)),
        ("Normalize", {"a": Vector((0, 3, 4)), "length": 10}, (0.0, 6.0, 8.0)),
        ("Scale", {"a": Vector((1, 2, 3))}, (1.0, 2.0, 3.0)),
    ])
    def test_single_lines_on_host_vectors(self, name, inputs, expected):
        result = runNode(node_with(operation=name), inputs)["result"]
        assert tuple(result) == pytest.approx(expected)

    def test_normalize_with_only_the_lengths_a_list(self):
        node = node_with(operation="Normalize", useListLength=True)
        result = runNode(node, {"a": Vector((3, 4, 0)), "length": DoubleList.fromValues([1, 2, 3])})
        assert [x for v in result["result"] for x in v] == pytest.approx(
            [0.6, 0.8, 0, 1.2, 1.6, 0, 1.8, 2.4, 0])

    def test_two_single_values_in_the_list_lines_give_none(self):
        # The executor refuses a single value in a list socket: the lines run as they are.
        node = node_with(useListA=True)
        scope = {"self": node, "a": Vector((1, 2, 3)), "b": Vector((1, 1, 1))}
        exec("\n".join(executionLines(node)), scope)
        assert scope["result"] is None
        assert node.errorMessage == ""


class TestLabelAndSearch:
    @pytest.mark.parametrize("name, label", [("Add", "A + B"), ("Cross", "A x B"), ("Absolute", "abs A"),
                                             ("Snap", "snap A")])
    def test_draw_label(self, name, label):
        node = node_with(operation=name)
        assert node.drawLabel() == label
        node.hide = True
        assert node.draw_label() == label

    @pytest.mark.parametrize("text, name", list(vector_ops.searchItems.items()))
    def test_search_text_selects_the_operation(self, text, name):
        assert createFromSearch(VectorOpsNode, text).operation == name


class _Record:
    def __init__(self, type):
        self.type = self.label = self.expression = type


class TestHostileTables:
    """A module table changed from Python: errors, never a crash."""

    @pytest.mark.parametrize("type", ["", "xA", "vA__vB", "vA_", 5, None, "\udc80"])
    def test_a_record_of_an_unknown_signature(self, monkeypatch, type):
        node = node_with(useListA=True)
        monkeypatch.setitem(operationByName, "Add", _Record(type))
        with pytest.raises((KeyError, TypeError, ValueError, UnicodeError)):
            node.create()
        with pytest.raises((KeyError, TypeError, ValueError, UnicodeError)):
            list(node.getExecutionCode())

    def test_something_else_in_place_of_a_record(self, monkeypatch):
        node = VectorOpsNode()
        monkeypatch.setitem(operationByName, "Add", 7)
        assert node._operation == 7
        for call in (node.create, node.drawLabel, lambda: list(node.getExecutionCode())):
            with pytest.raises(AttributeError):
                call()

    @pytest.mark.parametrize("layout", [None, object()])
    def test_draw_on_something_that_is_no_layout(self, layout):
        with pytest.raises(AttributeError):
            VectorOpsNode().draw(layout)

    def test_an_operation_missing_from_the_table(self, monkeypatch):
        node = VectorOpsNode()
        monkeypatch.delitem(operationByName, "Add")
        with pytest.raises(KeyError):
            node._operation
        with pytest.raises(KeyError):
            node.drawLabel()
