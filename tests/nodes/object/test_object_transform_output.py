"""ObjectTransformOutputNode: its properties, sockets and effect, the lines read while they are
iterated, and execute_List writing a matrix list into host objects, also while the assignments
change the lists."""

import pytest

import bpy
from bpy.props import BoolProperty, EnumProperty
from kalvor import events
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import applySocketEffects, bakeLines, executionLines, runNode
from kalvor.nodes.object import object_transform_output
from kalvor.nodes.object.object_transform_output import ObjectTransformOutputNode
from mathutils import Matrix

TYPES = ["BASIS", "LOCAL", "PARENT INVERSE", "WORLD"]
ATTRIBUTES = dict(zip(TYPES, ["matrix_basis", "matrix_local", "matrix_parent_inverse", "matrix_world"]))
# Without a parent the host reads matrix_local from the world matrix, which a basis or local
# assignment leaves alone until the scene is evaluated: what each assignment can be read back from.
READ_BACK = dict(zip(TYPES, ["matrix_basis", "matrix_basis", "matrix_parent_inverse", "matrix_world"]))
KEYFRAMES = ["location", "rotation_euler", "scale"]
IDENTITY = Matrix.Identity(4)


def shifts(*xs):
    return Matrix4x4List.fromValues([Matrix.Translation((x, 0, 0)) for x in xs])


def sockets(group):
    return [(s.dataType, s.name, s.identifier) for s in group]


def node(outputType="WORLD", useObjectList=False, useMatrixList=False):
    made = ObjectTransformOutputNode()
    made.outputType, made.useObjectList, made.useMatrixList = outputType, useObjectList, useMatrixList
    return made


def expectedLines(outputType, objectList):
    indent = "    " if objectList else ""
    head = ["for object in objects:"] if objectList else []
    return head + [indent + "if object is not None:",
                   indent + "    object.{} = matrix".format(ATTRIBUTES[outputType])]


def expectedBakeLines(objectList):
    indent = "    " if objectList else ""
    head = ["for object in objects:"] if objectList else []
    return head + [indent + "if object is not None:"] + [
        indent + "    object.keyframe_insert('{}')".format(path) for path in KEYFRAMES]


class TestClass:
    def test_output_items(self):
        assert object_transform_output.outputItems == [
            ("BASIS", "Basis", "", "NONE", 0), ("LOCAL", "Local", "", "NONE", 1),
            ("PARENT INVERSE", "Parent Inverse", "", "NONE", 2), ("WORLD", "World", "", "NONE", 3)]

    def test_shape(self):
        cls = ObjectTransformOutputNode
        assert cls.__bases__ == (bpy.types.Node, KalvorNode)
        assert (cls.bl_idname, cls.bl_label, cls.__module__) == (
            "kv_ObjectTransformOutputNode", "Object Transform Output",
            "kalvor.nodes.object.object_transform_output")
        assert not hasattr(cls, "execute")

    def test_properties(self):
        annotations = ObjectTransformOutputNode.__annotations__
        assert list(annotations) == ["outputType", "useObjectList", "useMatrixList"]
        outputType = annotations["outputType"]
        assert outputType.function is EnumProperty and outputType.keywords == {
            "default": "WORLD", "items": tuple(object_transform_output.outputItems),
            "update": events.executionCodeChanged}
        for name in ("useObjectList", "useMatrixList"):
            assert annotations[name].function is BoolProperty
            assert annotations[name].keywords == {"default": False, "update": KalvorNode.updateSockets}

    def test_a_new_node(self):
        made = ObjectTransformOutputNode()
        assert (made.outputType, made.useObjectList, made.useMatrixList) == ("WORLD", False, False)
        assert list(made.getExecutionCode()) == ["if object is not None:", "    object.matrix_world = matrix"]
        assert made.getExecutionFunctionName() is None
        assert list(made.getBakeCode()) == expectedBakeLines(False)

    def test_an_output_type_change_asks_for_new_lines(self):
        made = ObjectTransformOutputNode()
        before = events.requests["executionCodeChanged"]
        made.outputType = "BASIS"
        assert events.requests["executionCodeChanged"] == before + 1
        with pytest.raises(TypeError):
            made.outputType = "PARENT_INVERSE"  # the identifier holds a blank


class TestSockets:
    @pytest.mark.parametrize("useObjectList, useMatrixList, inputs, outputs", [
        (False, False, [("Object", "Object", "object"), ("Matrix", "Matrix", "matrix")],
         [("Object", "Object", "object")]),
        (True, False, [("Object List", "Objects", "objects"), ("Matrix", "Matrix", "matrix")],
         [("Object List", "Objects", "objects")]),
        (False, True, [("Object", "Object", "object"), ("Matrix List", "Matrices", "matrices")],
         [("Object", "Object", "object")]),
        (True, True, [("Object List", "Objects", "objects"), ("Matrix List", "Matrices", "matrices")],
         [("Object List", "Objects", "objects")]),
    ])
    def test_groups_follow_the_flags(self, useObjectList, useMatrixList, inputs, outputs):
        made = node(useObjectList=useObjectList, useMatrixList=useMatrixList)
        assert (sockets(made.inputs), sockets(made.outputs)) == (inputs, outputs)
        assert made.inputs[0].defaultDrawType == ("TEXT_PROPERTY" if useObjectList else "PROPERTY_ONLY")

    # The matrix input becomes a list only while the objects are a list too.
    @pytest.mark.parametrize("linked, flags", [
        ({}, (False, False)),
        ({"object": "Object List"}, (True, False)),
        ({"matrix": "Matrix List"}, (False, False)),
        ({"object": "Object List", "matrix": "Matrix List"}, (True, True)),
    ])
    def test_the_effect_sets_the_flags_from_what_is_linked(self, linked, flags):
        made = ObjectTransformOutputNode()
        applySocketEffects(made, linked)
        assert (made.useObjectList, made.useMatrixList) == flags

    def test_the_effect_drops_the_matrix_list_with_the_object_list(self):
        made = node(useObjectList=True, useMatrixList=True)
        applySocketEffects(made, {"objects": "Object", "matrices": "Matrix List"})
        assert (made.useObjectList, made.useMatrixList) == (False, False)
        assert sockets(made.outputs) == [("Object", "Object", "object")]

    def test_one_effect_per_build(self):
        made = ObjectTransformOutputNode()
        made.useObjectList = True
        assert len(made._socketEffects) == 1

    def test_draw(self):
        layout = bpy.types.UILayout()
        made = ObjectTransformOutputNode()
        made.draw(layout)
        [(kind, arguments, options)] = layout.calls
        assert (kind, arguments, options["align"]) == ("row", (), True)
        assert options["layout"].calls == [
            ("prop", (made, "outputType"), {"text": "Type", "icon": "NONE", "expand": False})]


class TestLines:
    @pytest.mark.parametrize("objectList", [False, True])
    @pytest.mark.parametrize("outputType", TYPES)
    def test_execution_and_bake_lines(self, outputType, objectList):
        made = node(outputType, useObjectList=objectList)
        assert list(made.getExecutionCode()) == expectedLines(outputType, objectList)
        assert list(made.getBakeCode()) == expectedBakeLines(objectList)

    @pytest.mark.parametrize("useObjectList, useMatrixList, name", [
        (False, False, None), (True, False, None), (False, True, "execute_List"), (True, True, "execute_List")])
    def test_function_name_follows_the_matrix_input(self, useObjectList, useMatrixList, name):
        assert node(useObjectList=useObjectList, useMatrixList=useMatrixList).getExecutionFunctionName() == name

    def test_lines_read_the_node_while_they_are_iterated(self):
        made = ObjectTransformOutputNode()
        lines, bake = made.getExecutionCode(), made.getBakeCode()
        made.useObjectList = True
        made.outputType = "BASIS"
        assert list(lines) == expectedLines("BASIS", True)
        assert list(bake) == expectedBakeLines(True)

    def test_output_type_is_read_after_the_loop_line(self):
        made = node(useObjectList=True)
        lines = made.getExecutionCode()
        assert next(lines) == "for object in objects:"
        made.outputType = "LOCAL"
        assert list(lines) == expectedLines("LOCAL", True)[1:]

    def test_lines_of_a_node_without_sockets_raise(self):
        from kalvor.base_types import SocketList

        made = ObjectTransformOutputNode()
        lines, bake = made.getExecutionCode(), made.getBakeCode()
        made.inputs = SocketList()
        for iterator in (lines, bake):
            with pytest.raises(IndexError):
                next(iterator)
        with pytest.raises(IndexError):
            made.getExecutionFunctionName()

    def test_an_exhausted_iterator_stays_empty(self):
        lines = ObjectTransformOutputNode().getExecutionCode()
        assert len(list(lines)) == 2 and list(lines) == []

    @pytest.mark.parametrize("outputType, expected", [
        (type("Anything", (), {"__eq__": lambda self, other: True})(),
         ["if object is not None:"] + ["    object.{} = matrix".format(ATTRIBUTES[t]) for t in TYPES]),
        ("NONE OF THEM", ["if object is not None:"]),
    ])
    def test_the_four_tests_are_independent(self, outputType, expected):
        cls = type("Odd", (ObjectTransformOutputNode,), {"outputType": outputType, "bl_idname": "kv_Odd"})
        assert list(cls().getExecutionCode()) == expected

    def test_an_output_type_that_cannot_compare_passes_its_error(self):
        class Refusing:
            def __eq__(self, other):
                raise ZeroDivisionError("no comparison")

        cls = type("Refuses", (ObjectTransformOutputNode,), {"outputType": Refusing(), "bl_idname": "kv_Refuses"})
        lines = cls().getExecutionCode()
        with pytest.raises(ZeroDivisionError):
            list(lines)
        with pytest.raises(ZeroDivisionError):
            cls().execute_List([], Matrix4x4List())


class TestRunning:
    @pytest.mark.parametrize("outputType", TYPES)
    def test_one_object_one_matrix(self, outputType):
        target = bpy.types.Object()
        made = node(outputType)
        moved = Matrix.Translation((1, 2, 3))
        assert runNode(made, {"object": target, "matrix": moved}) == {"object": target}
        assert getattr(target, READ_BACK[outputType]) == moved

    def test_no_object(self):
        assert runNode(ObjectTransformOutputNode(), {"matrix": Matrix.Translation((1, 2, 3))}, bake=True) == {
            "object": None}

    def test_an_object_list_gets_the_one_matrix_in_every_object(self):
        targets = [bpy.types.Object("A"), None, bpy.types.Object("B")]
        moved = Matrix.Translation((4, 5, 6))
        outputs = runNode(ObjectTransformOutputNode(), {"objects": targets, "matrix": moved},
                          linked={"object": "Object List"})
        assert outputs["objects"] is targets
        assert [targets[0].matrix_world, targets[2].matrix_world] == [moved, moved]

    def test_lists_run_execute_list(self):
        targets = [bpy.types.Object("A"), bpy.types.Object("B")]
        outputs = runNode(ObjectTransformOutputNode(), {"objects": targets, "matrices": shifts(1, 2)},
                          linked={"object": "Object List", "matrix": "Matrix List"})
        assert outputs["objects"] is targets
        assert [t.matrix_world for t in targets] == [Matrix.Translation((x, 0, 0)) for x in (1, 2)]

    @pytest.mark.parametrize("objectList", [False, True])
    def test_baking_keys_what_the_lines_wrote(self, objectList):
        targets = [bpy.types.Object("A"), None]
        moved = Matrix(((2, 0, 0, 1), (0, 2, 0, 2), (0, 0, 2, 3), (0, 0, 0, 1)))
        given = {"objects": targets} if objectList else {"object": targets[0]}
        made = node(useObjectList=objectList)
        runNode(made, dict(given, matrix=moved), bake=True)
        assert [path for path, _ in targets[0].keyframes] == KEYFRAMES
        assert targets[0].keyframes[0][1] == moved.to_translation()
        assert targets[0].keyframes[2][1] == moved.to_scale()

    def test_lines_run_with_exec(self):
        target = bpy.types.Object()
        made = node("PARENT INVERSE", useObjectList=True)
        scope = {"objects": [None, target], "matrix": Matrix.Translation((7, 8, 9))}
        exec("\n".join(executionLines(made) + bakeLines(made)), scope)
        assert target.matrix_parent_inverse == Matrix.Translation((7, 8, 9))
        assert [path for path, _ in target.keyframes] == KEYFRAMES


class TestExecuteList:
    @pytest.mark.parametrize("objectCount, matrixCount", [(3, 5), (5, 3), (0, 3), (3, 0), (0, 0), (4, 4)])
    def test_pairs_up_to_the_shorter_list(self, objectCount, matrixCount):
        targets = [bpy.types.Object(str(i)) for i in range(objectCount)]
        assert node().execute_List(targets, shifts(*range(1, matrixCount + 1))) is targets
        written = min(objectCount, matrixCount)
        assert [t.matrix_world for t in targets] == (
            [Matrix.Translation((i + 1, 0, 0)) for i in range(written)] + [IDENTITY] * (objectCount - written))

    def test_a_none_entry_consumes_its_matrix(self):
        a, b = bpy.types.Object("A"), bpy.types.Object("B")
        targets = [a, None, b]
        assert node().execute_List(targets, shifts(1, 2, 3)) is targets
        assert (a.matrix_world, b.matrix_world) == (Matrix.Translation((1, 0, 0)), Matrix.Translation((3, 0, 0)))

    @pytest.mark.parametrize("outputType", TYPES)
    def test_writes_the_chosen_attribute(self, outputType):
        target = bpy.types.Object()
        node(outputType).execute_List([target], shifts(5))
        assert getattr(target, READ_BACK[outputType]) == Matrix.Translation((5, 0, 0))
        untouched = {"BASIS": "matrix_world", "LOCAL": "matrix_world", "PARENT INVERSE": "matrix_basis",
                     "WORLD": "matrix_parent_inverse"}[outputType]
        assert getattr(target, untouched) == IDENTITY

    def test_the_first_match_of_world_local_parent_inverse_basis_wins(self):
        cls = type("Odd", (ObjectTransformOutputNode,), {
            "outputType": type("Anything", (), {"__eq__": lambda self, other: True})(), "bl_idname": "kv_Odd2"})
        target = bpy.types.Object()
        cls().execute_List([target], shifts(5))
        assert target.matrix_world == Matrix.Translation((5, 0, 0))
        assert target.matrix_parent_inverse == IDENTITY

    def test_an_unknown_output_type_writes_nothing(self):
        cls = type("Odd", (ObjectTransformOutputNode,), {"outputType": "ELSEWHERE", "bl_idname": "kv_Odd3"})
        targets = [bpy.types.Object()]
        assert cls().execute_List(targets, shifts(5)) is targets
        assert all(getattr(targets[0], name) == IDENTITY for name in ATTRIBUTES.values())

    def test_values_are_read_where_they_lie(self):
        class Mine(Matrix4x4List):
            pass

        matrix = Matrix(((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16)))
        target = bpy.types.Object()
        node("PARENT INVERSE").execute_List(objects=[target], matrices=Mine.fromValues([matrix]))
        assert target.matrix_parent_inverse == matrix

    @pytest.mark.parametrize("objects, matrices, named", [
        ((bpy.types.Object(),), shifts(1), "objects"),
        (type("Objects", (list,), {})([bpy.types.Object()]), shifts(1), "objects"),
        (None, shifts(1), "objects"),
        (bpy.types.Object(), shifts(1), "objects"),
        ([bpy.types.Object()], [Matrix.Identity(4)], "matrices"),
        ([bpy.types.Object()], None, "matrices"),
        ([bpy.types.Object()], Vector3DList(), "matrices"),
        ((), None, "objects"),
    ])
    def test_refuses_other_arguments_naming_them(self, objects, matrices, named):
        with pytest.raises(TypeError, match="'{}'".format(named)):
            node().execute_List(objects, matrices)

    @pytest.mark.parametrize("args, kwargs", [(([],), {}), (([], shifts(), 1), {}), (([],), {"matrix": shifts()})])
    def test_wrong_arguments(self, args, kwargs):
        with pytest.raises(TypeError):
            node().execute_List(*args, **kwargs)

    def test_a_failed_assignment_stops_with_the_objects_before_it_written(self):
        a, b = bpy.types.Object("A"), bpy.types.Object("B")
        with pytest.raises(AttributeError):
            node().execute_List([a, "not an object", b], shifts(1, 2, 3))
        assert (a.matrix_world, b.matrix_world) == (Matrix.Translation((1, 0, 0)), IDENTITY)


class Reacting:
    """An object whose matrix_world setter runs `react` after storing the matrix."""

    def __init__(self, react=None):
        self.react = react
        self.received = None

    @property
    def matrix_world(self):
        return self.received

    @matrix_world.setter
    def matrix_world(self, value):
        self.received = value
        if self.react is not None:
            self.react()


class TestAssignmentsThatChangeTheLists:
    def test_emptying_the_objects_ends_the_loop(self):
        targets = []
        targets.extend([Reacting(targets.clear), Reacting(), Reacting()])
        first = targets[0]
        assert node().execute_List(targets, shifts(1, 2, 3)) is targets
        assert targets == [] and first.received == Matrix.Translation((1, 0, 0))

    def test_an_object_dropped_by_its_own_assignment_lives_through_it(self):
        targets = []
        targets.extend([Reacting(lambda: targets.__delitem__(0)), Reacting(), Reacting()])
        survivor, last = targets[1], targets[2]
        node().execute_List(targets, shifts(1, 2, 3))
        # the second object moved to index 0, the third to index 1 and got matrix 1
        assert survivor.received is None and last.received == Matrix.Translation((2, 0, 0))

    @pytest.mark.parametrize("change", [
        lambda m: m.clear(),
        lambda m: m.extend(shifts(*range(100, 5000))),  # the buffer moves
        lambda m: m.__delitem__(slice(1, None)),
    ])
    def test_a_matrix_list_changed_by_an_assignment_is_read_afresh(self, change):
        matrices = shifts(1, 2, 3)
        targets = [Reacting(lambda: change(matrices)), Reacting(), Reacting()]
        node().execute_List(targets, matrices)
        assert targets[0].received == Matrix.Translation((1, 0, 0))
        for i, target in enumerate(targets[1:], 1):
            assert target.received == (matrices[i] if i < len(matrices) else None)

    def test_objects_appended_meanwhile_are_written_while_matrices_last(self):
        targets = []
        extra = Reacting()
        targets.extend([Reacting(lambda: targets.append(extra))])
        node().execute_List(targets, shifts(1, 2))
        assert extra.received == Matrix.Translation((2, 0, 0))
