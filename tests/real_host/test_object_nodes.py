"""The object and matrix nodes in the host: the object transform output node writes real objects'
matrices in both execution forms and its bake lines insert real keyframes; the shift matrix node's
matrices reach real objects. The stand-in bpy's objects are held against the host's."""

import importlib.util
import os
import sys

import pytest

import bpy
from conftest import registeredTree
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.matrix.shift_matrix import ShiftMatrixNode
from kalvor.nodes.object.object_transform_output import ObjectTransformOutputNode
from mathutils import Matrix, Vector

NODES = [ObjectTransformOutputNode, ShiftMatrixNode]
TYPES = ["BASIS", "LOCAL", "PARENT INVERSE", "WORLD"]
MATRICES = ["matrix_basis", "matrix_local", "matrix_parent_inverse", "matrix_world"]
# A transform without shear, so that the location, rotation and scale the host keeps rebuild it.
MOVED = Matrix.Translation((1, 2, 3)) @ Matrix.Rotation(0.5, 4, "Z") @ Matrix.Scale(2, 4)
# What an assignment can be read back from before the scene is evaluated again (no parent).
READ_BACK = dict(zip(TYPES, ["matrix_basis", "matrix_basis", "matrix_parent_inverse", "matrix_world"]))


@pytest.fixture(scope="module")
def tree():
    with registeredTree("kalvor object nodes", NODES) as made:
        yield made


@pytest.fixture
def objects():
    """Makes empties linked into the scene; removes them afterwards."""
    made = []

    def make(count):
        for i in range(count):
            obj = bpy.data.objects.new("kalvor test object {}".format(i), None)
            bpy.context.scene.collection.objects.link(obj)
            made.append(obj)
        return made[-count:]

    yield make
    for obj in made:
        bpy.data.objects.remove(obj)


def close(a, b, tolerance=1e-5):
    return all(abs(x - y) <= tolerance for row, other in zip(a, b) for x, y in zip(row, other))


def keyed(obj):
    """(data path, index) to the keyframes' (frame, value) of the object's action."""
    return {(curve.data_path, curve.array_index): [tuple(point.co) for point in curve.keyframe_points]
            for curve in obj.animation_data.action.fcurves}


def test_the_output_type_is_the_hosts_enum(tree):
    rna = ObjectTransformOutputNode.bl_rna.properties["outputType"]
    assert (rna.type, rna.default) == ("ENUM", "WORLD")
    assert [item.identifier for item in rna.enum_items] == TYPES
    node = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    assert (node.outputType, node.useObjectList, node.useMatrixList) == ("WORLD", False, False)
    with pytest.raises(TypeError):
        node.outputType = "PARENT_INVERSE"


@pytest.mark.parametrize("outputType", TYPES)
def test_the_lines_write_a_real_object(tree, objects, outputType):
    [target] = objects(1)
    node = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    node.outputType = outputType
    assert runNode(node, {"object": target, "matrix": MOVED}) == {"object": target}
    assert close(getattr(target, READ_BACK[outputType]), MOVED)
    if outputType == "WORLD":
        assert close(target.matrix_basis, MOVED) and tuple(target.location) == pytest.approx((1, 2, 3))


@pytest.mark.parametrize("outputType", TYPES)
def test_execute_list_writes_real_objects(tree, objects, outputType):
    a, b, c = objects(3)
    node = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    node.outputType = outputType
    targets = [a, None, b, c]
    matrices = Matrix4x4List.fromValues([Matrix.Translation((x, 0, 0)) for x in (1, 2, 3)])
    outputs = runNode(node, {"objects": targets, "matrices": matrices},
                      linked={"object": "Object List", "matrix": "Matrix List"})
    assert node.getExecutionFunctionName() == "execute_List" and outputs["objects"] is targets
    read = READ_BACK[outputType]
    assert [getattr(t, read) for t in (a, b, c)] == [
        Matrix.Translation((1, 0, 0)), Matrix.Translation((3, 0, 0)), Matrix.Identity(4)]


def test_a_real_object_refusing_a_value_stops_the_list(tree, objects):
    [a, b] = objects(2)
    node = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    matrices = Matrix4x4List.fromValues([Matrix.Translation((x, 0, 0)) for x in (1, 2, 3)])
    with pytest.raises(AttributeError):
        node.execute_List([a, bpy.context.scene, b], matrices)
    assert a.matrix_world == Matrix.Translation((1, 0, 0)) and b.matrix_world == Matrix.Identity(4)


@pytest.mark.parametrize("objectList", [False, True])
def test_baking_inserts_real_keyframes(tree, objects, objectList):
    [target] = objects(1)
    node = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    node.useObjectList = objectList
    given = {"objects": [None, target]} if objectList else {"object": target}
    frame = bpy.context.scene.frame_current
    try:
        for at, x in ((frame, 1), (frame + 4, 5)):
            bpy.context.scene.frame_set(at)
            runNode(node, dict(given, matrix=Matrix.Translation((x, 2, 3)) @ Matrix.Scale(2, 4)), bake=True)
    finally:
        bpy.context.scene.frame_set(frame)
    keys = keyed(target)
    assert sorted(keys) == sorted((path, i) for path in ("location", "rotation_euler", "scale") for i in range(3))
    assert keys[("location", 0)] == [(frame, 1.0), (frame + 4, 5.0)]
    assert [keys[("scale", i)][-1][1] for i in range(3)] == pytest.approx([2, 2, 2])
    assert [keys[("rotation_euler", i)][0][1] for i in range(3)] == pytest.approx([0, 0, 0])


def test_shift_matrices_reach_real_objects(tree, objects):
    targets = objects(2)
    shift = tree.nodes.new(ShiftMatrixNode.bl_idname)
    assert runNode(shift, {"translation": Vector((1, 2, 3))}) == {"matrix": Matrix.Translation((1, 2, 3))}
    vectors = Vector3DList.fromValues([Vector((1, 2, 3)), Vector((-4, 0.5, 6))])
    matrices = runNode(shift, {"translations": vectors}, linked={"translation": "Vector List"})["matrices"]
    assert shift.useList and list(matrices) == [Matrix.Translation(v) for v in vectors]
    output = tree.nodes.new(ObjectTransformOutputNode.bl_idname)
    output.useObjectList = output.useMatrixList = True
    runNode(output, {"objects": targets, "matrices": matrices})
    assert [tuple(t.location) for t in targets] == [(1, 2, 3), (-4, 0.5, 6)]


@pytest.fixture
def standin(build):
    """The stand-in bpy package, loaded on its own beside the host's."""
    folder = os.path.join(build, "python", "bpy")
    spec = importlib.util.spec_from_file_location(
        "standin_bpy", os.path.join(folder, "__init__.py"), submodule_search_locations=[folder])
    module = importlib.util.module_from_spec(spec)
    sys.modules["standin_bpy"] = module
    try:
        spec.loader.exec_module(module)
        yield module
    finally:
        for name in [name for name in sys.modules if name.partition(".")[0] == "standin_bpy"]:
            del sys.modules[name]


def changedMatrices(obj):
    return {name for name in MATRICES if getattr(obj, name) != Matrix.Identity(4)}


@pytest.mark.parametrize("attribute", MATRICES)
def test_stand_in_objects_change_what_the_hosts_change(objects, standin, attribute):
    [real] = objects(1)
    mine = standin.types.Object()
    for obj in (real, mine):
        setattr(obj, attribute, Matrix.Translation((1, 2, 3)))
    assert changedMatrices(mine) == changedMatrices(real)
    assert [getattr(mine, name) for name in MATRICES] == [getattr(real, name) for name in MATRICES]
    for obj in (real, mine):
        obj.keyframe_insert("location")
    assert mine.keyframes[-1][1] == real.location


@pytest.mark.parametrize("value", [
    None, 5, Matrix.Identity(3), ((1, 0, 0, 0),) * 4, [[1, 0, 0, 5], [0, 1, 0, 6], [0, 0, 1, 7], [0, 0, 0, 1]],
    ((1, 0, 0),) * 4, ((1, 0, 0, 0),) * 3, ((1, 0, 0, "0"),) * 4, tuple(range(16)),
])
def test_stand_in_objects_take_and_refuse_what_the_host_does(objects, standin, value):
    [real] = objects(1)
    mine = standin.types.Object()
    outcomes = []
    for obj in (real, mine):
        try:
            obj.matrix_world = value
            outcomes.append(obj.matrix_world)
        except (TypeError, ValueError) as error:
            outcomes.append(type(error))
    assert outcomes[1] == outcomes[0]
