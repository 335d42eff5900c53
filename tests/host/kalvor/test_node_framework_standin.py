"""The add-on half stand-in: the node mix-in's sockets and rebuilds, socket effects, the socket
registry, the events and the tree executor."""

import pytest

import bpy
from bpy.props import BoolProperty, EnumProperty, StringProperty
from kalvor import events
from kalvor.base_types import AutoSelectDataType, AutoSelectVectorization, KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import Falloff
from kalvor.data_structures.lists.core_lists import DoubleList, Matrix4x4List, Vector3DList
from kalvor.execution import createFromSearch, runNode, searchEntries
from kalvor.sockets import info
from mathutils import Vector


def node(namespace, **annotations):
    namespace = dict(namespace, __annotations__=annotations, bl_idname="kv_Probe", bl_label="Probe")
    return type("ProbeNode", (bpy.types.Node, KalvorNode), namespace)


class TestSockets:
    def test_options_and_order(self):
        def create(self):
            self.newInput("Integer", "Step", "step", value=2, minValue=1)
            socket = self.newInput("Float", "Min", "minValue", value=0.5, hide=True)
            socket.setRange(0, 1)
            self.newInput("Object", "Object", "object", defaultDrawType="PROPERTY_ONLY")
            self.newInput("Vector List", "Vectors", "vectors", dataIsModified=True)
            self.newOutput("Falloff", "Falloff", "falloff")

        made = node({"create": create})()
        assert [s.identifier for s in made.inputs] == ["step", "minValue", "object", "vectors"]
        assert made.inputs[0].value == 2 and made.inputs["minValue"].hide
        assert made.inputs["Min"] is made.inputs[1]
        assert made.inputs[2].defaultDrawType == "PROPERTY_ONLY" and made.inputs[3].dataIsModified
        made.inputs["minValue"].value = 4
        assert made.inputs["minValue"].value == 1.0
        made.inputs["step"].value = -3
        assert made.inputs["step"].value == 1

    @pytest.mark.parametrize("call, error", [
        (lambda n: n.newInput("Floaty", "A", "a"), KeyError),
        (lambda n: n.newInput("Float", "A", "a", colour=1), TypeError),
        (lambda n: n.newInput("Float", "A", 3), TypeError),
        (lambda n: n.newInput("Float", "A", "a", defaultDrawType="BIG"), ValueError),
        (lambda n: n.newInput("Object", "A", "a", value=3), TypeError),
        (lambda n: (n.newInput("Float", "A", "a"), n.newInput("Float", "B", "a")), ValueError),
        (lambda n: n.newInputGroup(True, ("Float", "A", "a"), ("Float List", "A")), TypeError),
        (lambda n: n.newInputGroup(False, ("Float", "A", "a", 5), ("Float List", "A", "a")), TypeError),
    ])
    def test_refused_socket_calls(self, call, error):
        made = node({})()
        with pytest.raises(error):
            call(made)

    @pytest.mark.parametrize("dataType, check", [
        ("Float", lambda v: v == 0.0), ("Integer", lambda v: v == 0), ("Boolean", lambda v: v is False),
        ("Vector", lambda v: v == Vector((0, 0, 0))), ("Object", lambda v: v is None),
        ("Float List", lambda v: type(v) is DoubleList and len(v) == 0),
        ("Vector List", lambda v: type(v) is Vector3DList), ("Matrix List", lambda v: type(v) is Matrix4x4List),
        ("Falloff", lambda v: isinstance(v, Falloff)), ("Object List", lambda v: v == []),
    ])
    def test_default_values_have_the_data_type(self, dataType, check):
        value = info.getSocketClass(dataType).getDefaultValue()
        assert check(value)
        assert info.getSocketClass(dataType).getDefaultValue() is not value or value is None or \
            isinstance(value, (bool, int, float))

    def test_falloff_default_is_full_strength(self):
        falloff = info.getSocketClass("Falloff").getDefaultValue()
        assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([0]) == [1.0]


class TestRegistry:
    @pytest.mark.parametrize("dataType, listType", [("Float", "Float List"), ("Vector", "Vector List"),
                                                    ("Matrix", "Matrix List"), ("Object", "Object List")])
    def test_list_types_both_ways(self, dataType, listType):
        assert info.toListDataType(dataType) == listType and info.toBaseDataType(listType) == dataType
        assert info.isList(listType) and not info.isList(dataType)

    def test_copying(self):
        vector = Vector((1, 2, 3))
        copied = info.getCopyFunction("Vector")(vector)
        assert copied == vector and copied is not vector
        assert info.isCopyable("Matrix") and not info.isCopyable("Float") and not info.isCopyable("Object")
        with pytest.raises(ValueError):
            info.getCopyFunction("Float")

    @pytest.mark.parametrize("call", [lambda: info.isList("Nope"), lambda: info.toBaseDataType("Float"),
                                      lambda: info.toListDataType("Falloff"), lambda: info.getSocketClass(3)])
    def test_unknown_or_wrong_data_types(self, call):
        with pytest.raises((KeyError, ValueError)):
            call()


def modeNode():
    def create(self):
        self.newInput("Float", "A", "a", value=1.0)
        if self.mode == "TWO":
            self.newInput("Float", "B", "b", value=2.0)
        self.newOutput("Float", "Result", "result")

    items = [("ONE", "One", ""), ("TWO", "Two", "")]
    return node({"create": create}, mode=EnumProperty(items=items, update=KalvorNode.updateSockets))


class TestRebuild:
    def test_an_update_rebuilds_through_create_keeping_values(self):
        made = modeNode()()
        made.inputs["a"].value = 5.0
        made.mode = "TWO"
        assert [s.identifier for s in made.inputs] == ["a", "b"] and made.inputs["a"].value == 5.0
        made.mode = "ONE"
        assert [s.identifier for s in made.inputs] == ["a"]

    def test_a_failing_create_keeps_the_previous_sockets(self, capsys):
        def create(self):
            self.newInput("Float", "A", "a")
            if self.broken:
                raise ValueError("broken create")

        made = node({"create": create}, broken=BoolProperty(update=KalvorNode.updateSockets))()
        made.broken = True
        assert [s.identifier for s in made.inputs] == ["a"]
        assert "broken create" in capsys.readouterr().err

    def test_a_create_that_changes_its_own_property_settles(self):
        def create(self):
            self.newInput("Float", "A", "a")
            if self.count < 3:
                self.count += 1

        from bpy.props import IntProperty
        made = node({"create": create}, count=IntProperty(update=KalvorNode.updateSockets))()
        assert made.count == 3

    def test_a_create_that_never_settles_is_reported(self, capsys):
        def create(self):
            self.flip = not self.flip

        with pytest.raises(RuntimeError, match="do not settle"):
            node({"create": create}, flip=BoolProperty(update=KalvorNode.updateSockets))()

    def test_setup_duplicate_and_labels(self):
        seen = []
        cls = node({"setup": lambda self: seen.append("setup"),
                    "duplicate": lambda self, source: seen.append(("duplicate", source)),
                    "create": lambda self: self.newInput("Float", "A", "a"),
                    "drawLabel": lambda self: "dynamic", "dynamicLabelType": "HIDDEN_ONLY"})
        made = cls()
        made.inputs[0].value = 3.0
        import copy
        twin = copy.copy(made)
        assert seen == ["setup", ("duplicate", made)] and twin.inputs[0].value == 3.0
        assert made.draw_label() == "Probe"
        made.hide = True
        assert made.draw_label() == "dynamic"


class TestEffects:
    def vectorNode(self):
        def create(self):
            effect = AutoSelectVectorization()
            objects = self.newInputGroup(self.useObjectList, ("Object", "Object", "object"),
                                         ("Object List", "Objects", "objects"))
            matrices = self.newInputGroup(self.useMatrixList, ("Matrix", "Matrix", "matrix"),
                                          ("Matrix List", "Matrices", "matrices"))
            effect.input(self, "useObjectList", objects)
            effect.input(self, "useMatrixList", matrices, dependencies=["useObjectList"])
            effect.output(self, [["useObjectList"]], self.newOutput("Float", "X", "x"))
            self.newSocketEffect(effect)

        return node({"create": create, "execute": lambda self, o, m: 0.0},
                    useObjectList=BoolProperty(update=KalvorNode.updateSockets),
                    useMatrixList=BoolProperty(update=KalvorNode.updateSockets))()

    def test_vectorization_follows_linked_lists_and_dependencies(self):
        made = self.vectorNode()
        runNode(made, linked={"matrix": "Matrix List"})
        assert not made.useMatrixList  # a matrix list needs an object list
        runNode(made, linked={"object": "Object List", "matrix": "Matrix List"})
        assert made.useObjectList and made.useMatrixList
        assert [s.identifier for s in made.inputs] == ["objects", "matrices"]

    def test_data_type_selection(self):
        def create(self):
            socket = self.newInput(self.transformationType, "T", "t")
            self.newSocketEffect(AutoSelectDataType("transformationType", [socket],
                                                    use=["Matrix List", "Vector List"], default="Matrix List"))

        made = node({"create": create, "execute": lambda self, t: t},
                    transformationType=StringProperty(default="Matrix List",
                                                      update=KalvorNode.updateSockets))()
        runNode(made, linked={"t": "Vector List"})
        assert made.inputs[0].dataType == "Vector List"
        runNode(made, linked={"t": "Float"})
        assert made.inputs[0].dataType == "Matrix List"


class TestExecutor:
    def test_execute_form_with_socket_values_for_unlinked_inputs(self):
        made = modeNode()
        made.execute = lambda self, a: a * 10
        instance = made()
        assert runNode(instance) == {"result": 10.0}
        assert runNode(instance, {"a": 2}) == {"result": 20}
        with pytest.raises(KeyError):
            runNode(instance, {"b": 1})

    def test_function_name_form_asked_after_each_rebuild(self):
        cls = modeNode()
        cls.getExecutionFunctionName = lambda self: "execute_" + self.mode
        cls.execute_ONE = lambda self, a: ("one", a)
        cls.execute_TWO = lambda self, a, b: ("two", a, b)
        made = cls()
        assert runNode(made) == {"result": ("one", 1.0)}
        made.mode = "TWO"
        assert runNode(made) == {"result": ("two", 1.0, 2.0)}

    def test_code_form_scope_and_none_function_name(self):
        cls = modeNode()
        cls.getExecutionFunctionName = lambda self: None
        cls.getUsedModules = lambda self: ["math", "os.path"]
        cls.getExecutionCode = lambda self: iter([
            "if a > 0:", "    result = math.floor(a) + (self is not None) + len(Vector((0, 0, 0)))",
            "else:\n    result = os.path.sep"])
        assert runNode(cls(), {"a": 2.5}) == {"result": 6}
        assert runNode(cls(), {"a": -1}) == {"result": "/"}

    def test_single_string_is_one_line_and_outputs_may_pass_inputs_on(self):
        def create(self):
            self.newInput("Object", "Object", "object")
            self.newOutput("Object", "Object", "object")

        cls = node({"create": create, "getExecutionCode": lambda self: "object = [object]"})
        assert runNode(cls(), {"object": 3}) == {"object": [3]}

    @pytest.mark.parametrize("namespace, error", [
        ({"getExecutionCode": lambda self: ["x = 1"]}, RuntimeError),
        ({"getExecutionCode": lambda self: [b"result = 1"]}, TypeError),
        ({"getExecutionFunctionName": lambda self: None}, RuntimeError),
        ({}, RuntimeError),
    ])
    def test_broken_forms(self, namespace, error):
        namespace = dict(namespace, create=lambda self: self.newOutput("Float", "R", "result"))
        with pytest.raises(error):
            runNode(node(namespace)())

    def test_several_outputs_take_a_tuple(self):
        def create(self):
            self.newOutput("Float", "A", "a")
            self.newOutput("Float", "B", "b")

        assert runNode(node({"create": create, "execute": lambda self: (1, 2)})()) == {"a": 1, "b": 2}
        with pytest.raises(ValueError):
            runNode(node({"create": create, "execute": lambda self: [1, 2]})())

    def test_search_tags_set_properties_from_literals_only(self):
        cls = modeNode()
        cls.searchTags = [("Second Mode", {"mode": "'TWO'"}), "Plain"]
        assert [text for text, _ in searchEntries(cls)] == ["Probe", "Second Mode", "Plain"]
        made = createFromSearch(cls, "Second Mode")
        assert made.mode == "TWO" and len(made.inputs) == 2
        cls.onlySearchTags = True
        assert [text for text, _ in searchEntries(cls)] == ["Second Mode", "Plain"]
        cls.searchTags = [("Hostile", {"mode": "__import__('os').getcwd()"})]
        with pytest.raises(ValueError):
            createFromSearch(cls, "Hostile")
        with pytest.raises(KeyError):
            createFromSearch(cls, "Missing")


def test_events_count_requests():
    before = dict(events.requests)
    events.propertyChanged(None, bpy.context)
    events.executionCodeChanged()
    assert events.requests["propertyChanged"] == before["propertyChanged"] + 1
    assert events.requests["executionCodeChanged"] == before["executionCodeChanged"] + 1
