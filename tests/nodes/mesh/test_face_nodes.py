"""What the three face nodes share: their classes, sockets and panel, the argument checks of their
execute and module functions, the tree's index test, and polygon lists that scripts broke or that
lie about themselves. Per-node results are in the node's own test file."""

import gc
import re

import pytest

import bpy
from bpy.props import StringProperty
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.execution import runNode
from kalvor.nodes.mesh.detach_faces import DetachFacesNode, detachFaces
from kalvor.nodes.mesh.extract_face_transforms import ExtractFaceTransformsNode, extractFaceTransforms
from kalvor.nodes.mesh.transform_faces import TransformFacesNode, transformFaces
from mathutils import Matrix

INVALID = "Invalid polygon indices"
INCONSISTENT = "polygon index list is inconsistent"
NO_MAX = "Cannot find a max value in a list with zero elements"
LISTS = "kalvor.data_structures.lists."
VECTOR_LIST = LISTS + "core_lists.Vector3DList"
MATRIX_LIST = LISTS + "core_lists.Matrix4x4List"
POLYGON_LIST = LISTS + "polygon_index_list.PolygonIndexList"

SQUARE = [(0, 0, 0), (2, 0, 0), (2, 2, 0), (0, 2, 0)]


def vertices(points=SQUARE):
    return Vector3DList.fromValues(points)


def raw(indices, starts, lengths, cls=PolygonIndexList):
    """A polygon list with exactly these fields, sound or not."""
    polygons = cls()
    polygons.indices.extend(indices)
    polygons.polyStarts.extend(starts)
    polygons.polyLengths.extend(lengths)
    return polygons


def instance(cls, source):
    """`source` copied into a new list of the subclass `cls` (fromValues makes the base class)."""
    made = cls()
    made.extend(source)
    return made


def fields(polygons):
    return list(polygons.indices), list(polygons.polyStarts), list(polygons.polyLengths)


def points(lst):
    return [tuple(v) for v in lst]


def snapshot(value):
    """The contents of a result or of its inputs, comparable after the lists change."""
    if value is None:
        return None
    if isinstance(value, tuple):
        return tuple(snapshot(v) for v in value)
    if isinstance(value, PolygonIndexList):
        return fields(value)
    return type(value), value.getMemoryView().tolist()


def translations(*offsets):
    return Matrix4x4List.fromValues([Matrix.Translation(o) for o in offsets])


class Node:
    """One node as the tests drive it: execute with vertices and polygons (and, for transform faces,
    one translation per polygon), and its module function the same way."""

    def __init__(self, cls, function, names, matrices):
        self.cls, self.function, self.names, self.matrices = cls, function, names, matrices

    def __repr__(self):
        return self.cls.__name__

    def rest(self, polygons):
        return (translations(*[(1, 0, 0)] * len(polygons)),) if self.matrices else ()

    def execute(self, node, lst, polygons):
        return node.execute(lst, polygons, *self.rest(polygons))

    def call(self, lst, polygons):
        return self.function(lst, polygons, *self.rest(polygons))


EXTRACT = Node(ExtractFaceTransformsNode, extractFaceTransforms, ("vertices", "polygons"), False)
TRANSFORM = Node(TransformFacesNode, transformFaces, ("vertices", "polygons", "matrices"), True)
DETACH = Node(DetachFacesNode, detachFaces, ("oldVertices", "oldPolygons"), False)
NODES = [EXTRACT, TRANSFORM, DETACH]
RIGHT_TYPES = [Vector3DList, PolygonIndexList, Matrix4x4List]
# Extract and transform read through the polygons' runs; detach reads every index but copies the
# starts and lengths as they are.
READS_RUNS = [EXTRACT, TRANSFORM]


def failedOutputs(kind, result, lst, polygons):
    """The outputs a node gives for unreadable polygons: new empty lists, or its inputs untouched."""
    if kind is TRANSFORM:
        return result[0] is lst and result[1] is polygons
    first, second = result
    if kind is EXTRACT:
        return type(first) is type(second) is Matrix4x4List and len(first) == len(second) == 0
    return (type(first) is Vector3DList and type(second) is PolygonIndexList
            and len(first) == len(second) == 0 and fields(second) == ([], [], []))


class TestClasses:
    @pytest.mark.parametrize("cls, label", [
        (ExtractFaceTransformsNode, "Extract Face Transforms"),
        (TransformFacesNode, "Transform Faces"),
        (DetachFacesNode, "Detach Faces"),
    ])
    def test_shape(self, cls, label):
        assert cls.__bases__ == (bpy.types.Node, KalvorNode)
        assert (cls.bl_idname, cls.bl_label) == ("kv_" + cls.__name__, label)
        assert cls.__module__ == "kalvor.nodes.mesh." + {
            "Extract Face Transforms": "extract_face_transforms", "Transform Faces": "transform_faces",
            "Detach Faces": "detach_faces"}[label]
        annotations = cls.__annotations__
        assert list(annotations) == ["errorMessage"]
        assert (annotations["errorMessage"].function, annotations["errorMessage"].keywords) == (
            StringProperty, {"default": ""})
        assert cls().errorMessage == ""

    @pytest.mark.parametrize("cls, inputs, outputs", [
        (ExtractFaceTransformsNode,
         [("Vector List", "Vertices", "vertices", False),
          ("Polygon Index List", "Polygon Indices", "polygonIndices", False)],
         [("Matrix List", "Transforms", "transforms"),
          ("Matrix List", "Inverted Transforms", "invertedTransforms")]),
        (TransformFacesNode,
         [("Vector List", "Vertices", "vertices", True),
          ("Polygon Index List", "Polygon Indices", "polygonIndices", False),
          ("Matrix List", "Matrices", "matrices", False)],
         [("Vector List", "Vertices", "vertices"),
          ("Polygon Index List", "Polygon Indices", "polygonIndices")]),
        (DetachFacesNode,
         [("Vector List", "Vertices", "inVertices", False),
          ("Polygon Index List", "Polygon Indices", "inPolygonIndices", False)],
         [("Vector List", "Vertices", "outVertices"),
          ("Polygon Index List", "Polygon Indices", "outPolygonIndices")]),
    ])
    def test_sockets(self, cls, inputs, outputs):
        node = cls()
        assert [(s.dataType, s.name, s.identifier, s.dataIsModified) for s in node.inputs] == inputs
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == outputs

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_draw_shows_only_a_message(self, kind):
        node = kind.cls()
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == []
        node.errorMessage = INVALID
        node.draw(layout)
        assert layout.calls == [("label", (INVALID,), {"icon": "ERROR"})]

    def test_draw_passes_layout_errors(self):
        node = DetachFacesNode()
        node.errorMessage = INVALID
        with pytest.raises(AttributeError):
            node.draw(object())

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_runs_in_the_tree(self, kind):
        node = kind.cls()
        lst, polygons = vertices(), PolygonIndexList.fromValues([(0, 1, 2, 3)])
        inputs = dict(zip([s.identifier for s in node.inputs], (lst, polygons) + kind.rest(polygons)))
        outputs = runNode(node, inputs)
        assert list(outputs) == [s.identifier for s in node.outputs] and node.errorMessage == ""


class TestArguments:
    @pytest.mark.parametrize("kind, position, wrong", [
        (kind, position, wrong) for kind in NODES for position in range(len(kind.names))
        for wrong in [None, [(0, 0, 0)], Matrix4x4List(), PolygonIndexList(), Vector3DList()]
        if type(wrong) is not RIGHT_TYPES[position]], ids=str)
    def test_wrong_types_name_the_argument(self, kind, position, wrong):
        args = [vertices(), PolygonIndexList.fromValues([(0, 1, 2)]), translations((1, 0, 0))][:len(kind.names)]
        args[position] = wrong
        expected = [VECTOR_LIST, POLYGON_LIST, MATRIX_LIST][position]
        cls = type(wrong)
        got = cls.__name__ if cls.__module__ == "builtins" else cls.__module__ + "." + cls.__name__
        node = kind.cls()
        node.errorMessage = "old"
        for name, call in [(("vertices", "polygons", "matrices")[position], node.execute),
                           (kind.names[position], kind.function)]:
            message = "Argument '{}' has incorrect type (expected {}, got {})".format(name, expected, got)
            with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
                call(*args)
        assert node.errorMessage == "old"
        if position != 0:
            assert points(args[0]) == SQUARE

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_keywords(self, kind):
        def outcome(call, names, keywords):
            # Fresh inputs each time: transform faces moves the vertices it is given.
            values = (vertices(SQUARE + [(5, 5, 1), (6, 5, 1), (6, 6, 1)]),
                      PolygonIndexList.fromValues([(0, 1, 2, 3), (4, 5, 6)]))
            if kind.matrices:
                values += (translations((1, 0, 0), (0, 0, 2)),)
            # Keywords in reverse order: they bind by name, not by place.
            result = call(**dict(reversed(list(zip(names, values))))) if keywords else call(*values)
            return snapshot(result), snapshot(values)

        for call, names in [(kind.function, kind.names),
                            (kind.cls().execute, ("vertices", "polygons", "matrices"))]:
            assert outcome(call, names, True) == outcome(call, names, False)

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    @pytest.mark.parametrize("shape", ["fewer", "more", "unknown keyword", "twice"])
    def test_call_errors(self, kind, shape):
        values = [vertices(), PolygonIndexList(), Matrix4x4List()][:len(kind.names)]
        args, kwargs = {
            "fewer": (values[:-1], {}),
            "more": (values + [None], {}),
            "unknown keyword": (values, {"extra": 1}),
            "twice": (values, {kind.names[0]: values[0]}),
        }[shape]
        for call in (kind.function, kind.cls().execute):
            with pytest.raises(TypeError):
                call(*args, **kwargs)

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_subclasses_are_accepted(self, kind):
        class Points(Vector3DList):
            pass

        class Faces(PolygonIndexList):
            pass

        lst, polygons = instance(Points, vertices()), instance(Faces, PolygonIndexList.fromValues([(0, 1, 2, 3)]))
        node = kind.cls()
        kind.execute(node, lst, polygons)
        kind.call(lst, polygons)
        assert node.errorMessage == ""

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_self_is_checked(self, kind):
        with pytest.raises(TypeError):
            kind.cls.execute(object(), vertices(), PolygonIndexList())


class TestIndexTest:
    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_index_equal_to_the_vertex_count_then_one_below(self, kind):
        node = kind.cls()
        lst, polygons = vertices(), PolygonIndexList.fromValues([(0, 1, 4)])
        before = points(lst)
        result = kind.execute(node, lst, polygons)
        assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)
        assert points(lst) == before and fields(polygons) == ([0, 1, 4], [0], [3])
        polygons[0] = (0, 1, 3)
        kind.execute(node, lst, polygons)
        assert node.errorMessage == ""

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_polygon_on_no_vertices(self, kind):
        node = kind.cls()
        lst, polygons = Vector3DList(), PolygonIndexList.fromValues([(0, 1, 2)])
        assert failedOutputs(kind, kind.execute(node, lst, polygons), lst, polygons)
        assert node.errorMessage == INVALID

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_polygons_without_any_index(self, kind):
        node = kind.cls()
        node.errorMessage = "old"
        with pytest.raises(ValueError, match="^" + NO_MAX + "$"):
            kind.execute(node, vertices(), raw([], [0, 0], [0, 0]))
        assert node.errorMessage == ""

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    @pytest.mark.parametrize("index", [4, 2 ** 32 - 1])
    def test_module_functions_refuse_an_index_beyond_the_vertices(self, kind, index):
        lst, polygons = vertices(), PolygonIndexList.fromValues([(0, 1, 2), (3, index, 0)])
        with pytest.raises(IndexError):
            kind.call(lst, polygons)
        assert points(lst) == SQUARE

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_get_max_index_is_asked_once_and_only_with_polygons(self, kind):
        class Counting(PolygonIndexList):
            asked = 0

            def getMaxIndex(self):
                Counting.asked += 1
                return super().getMaxIndex()

        node = kind.cls()
        kind.execute(node, vertices(), Counting())
        assert Counting.asked == 0
        kind.execute(node, vertices(), instance(Counting, PolygonIndexList.fromValues([(0, 1, 2)])))
        assert Counting.asked == 1

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    @pytest.mark.parametrize("answer, error", [(ArithmeticError("no max"), ArithmeticError),
                                               ("three", TypeError)])
    def test_get_max_index_errors_pass_with_the_message_cleared(self, kind, answer, error):
        class Failing(PolygonIndexList):
            def getMaxIndex(self):
                if isinstance(answer, Exception):
                    raise answer
                return answer

        node = kind.cls()
        node.errorMessage = "old"
        lst = vertices()
        with pytest.raises(error):
            kind.execute(node, lst, instance(Failing, PolygonIndexList.fromValues([(0, 1, 2)])))
        assert node.errorMessage == "" and points(lst) == SQUARE


class TestBrokenLayouts:
    """Scripts edit the live fields; the nodes' test sees only the largest index."""

    # (indices, starts, lengths) over the four square vertices; the largest index is valid.
    RUN_OUTSIDE = [
        ([0, 1, 2], [1000], [3]),
        ([0, 1, 2], [1], [3]),
        ([0, 1, 2], [0], [4]),
        ([0, 1, 2], [2 ** 32 - 1], [2]),  # 64-bit sums: no wrap to a small end
        ([0, 1, 2], [2], [2 ** 32 - 1]),
        ([0, 1, 2, 3], [0, 2 ** 32 - 2], [3, 2]),
    ]
    COUNTS_DIFFER = [
        ([0, 1, 2], [0], [3, 3]),
        ([0, 1, 2], [0, 0], [3]),
    ]

    @pytest.mark.parametrize("kind", READS_RUNS, ids=repr)
    @pytest.mark.parametrize("layout", RUN_OUTSIDE + COUNTS_DIFFER)
    def test_nodes_reading_runs_report_invalid_indices(self, kind, layout):
        node = kind.cls()
        lst, polygons = vertices(), raw(*layout)
        result = kind.execute(node, lst, polygons)
        assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)
        assert points(lst) == SQUARE and fields(polygons) == tuple(map(list, layout))

    @pytest.mark.parametrize("kind", READS_RUNS, ids=repr)
    @pytest.mark.parametrize("layout", RUN_OUTSIDE)
    def test_module_functions_reading_runs_raise(self, kind, layout):
        lst, polygons = vertices(), raw(*layout)
        matrices = translations(*[(1, 0, 0)] * len(layout[1]))
        with pytest.raises(ValueError, match="^" + INCONSISTENT + "$"):
            kind.function(lst, polygons, *([matrices] if kind.matrices else []))
        assert points(lst) == SQUARE

    @pytest.mark.parametrize("layout", RUN_OUTSIDE)
    def test_detach_copies_starts_and_lengths_as_they_are(self, layout):
        node = DetachFacesNode()
        lst, polygons = vertices(), raw(*layout)
        for newVertices, newPolygons in (node.execute(lst, polygons), detachFaces(lst, polygons)):
            indices, starts, lengths = layout
            assert fields(newPolygons) == (list(range(len(indices))), starts, lengths)
            assert points(newVertices) == [SQUARE[i] for i in indices]
        assert node.errorMessage == ""

    @pytest.mark.parametrize("layout", COUNTS_DIFFER)
    def test_detach_refuses_starts_and_lengths_of_different_lengths(self, layout):
        node = DetachFacesNode()
        node.errorMessage = "old"
        for call in (node.execute, detachFaces):
            with pytest.raises(ValueError, match="^" + INCONSISTENT + "$"):
                call(vertices(), raw(*layout))
        assert node.errorMessage == ""

    def test_the_scripts_edits(self):
        lst, polygons = vertices(), PolygonIndexList.fromValues([(0, 1, 2), (0, 2, 3)])
        polygons.polyStarts[0] = 1000
        for kind in READS_RUNS:
            node = kind.cls()
            kind.execute(node, lst, polygons)
            assert node.errorMessage == INVALID
        newVertices, newPolygons = DetachFacesNode().execute(lst, polygons)
        assert list(newPolygons.polyStarts) == [1000, 3] and len(newVertices) == 6
        polygons.polyLengths.append(3)
        with pytest.raises(ValueError, match="^" + INCONSISTENT + "$"):
            DetachFacesNode().execute(lst, polygons)
        assert points(lst) == SQUARE

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_unused_indices_beyond_the_vertices(self, kind):
        """No polygon at all, yet an index list: the runs are empty, detach would copy them all."""
        node = kind.cls()
        lst, polygons = vertices(), raw([0, 9], [], [])
        result = kind.execute(node, lst, polygons)
        if kind is DETACH:
            assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)
            with pytest.raises(IndexError):
                detachFaces(lst, polygons)
        else:
            assert node.errorMessage == "" and points(lst) == SQUARE
            kind.call(lst, polygons)


class TestLyingPolygonLists:
    """Subclasses whose Python side says one thing while the fields say another."""

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_get_max_index_lies_low(self, kind):
        class Lying(PolygonIndexList):
            def getMaxIndex(self):
                return 0

        node = kind.cls()
        lst, polygons = vertices(), instance(Lying, PolygonIndexList.fromValues([(0, 1, 2), (3, 2 ** 31, 1)]))
        result = kind.execute(node, lst, polygons)
        assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)
        assert points(lst) == SQUARE

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    def test_length_says_no_polygons(self, kind):
        class Empty(PolygonIndexList):
            def __len__(self):
                return 0

        node = kind.cls()
        lst, polygons = vertices(), instance(Empty, PolygonIndexList.fromValues([(0, 1, 2), (3, 70000, 1)]))
        result = node.execute(lst, polygons, *([Matrix4x4List()] if kind.matrices else []))
        if kind is TRANSFORM:  # no matrices: nothing is read
            assert node.errorMessage == "" and result[0] is lst
        else:
            assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)
        assert points(lst) == SQUARE

    def test_matrix_count_says_more_polygons(self):
        class Many(Matrix4x4List):
            def __len__(self):
                return 2

        node = TransformFacesNode()
        lst = vertices()
        matrices = instance(Many, translations(*[(1, 0, 0)] * 3))
        result = node.execute(lst, PolygonIndexList.fromValues([(0, 1, 2), (1, 2, 3)]), matrices)
        assert node.errorMessage == "Different amount of polygons and matrices"
        assert result[0] is lst and points(lst) == SQUARE

    @pytest.mark.parametrize("kind", NODES, ids=repr)
    @pytest.mark.parametrize("edit", ["clear vertices", "break a start", "drop the lengths", "grow vertices"])
    def test_get_max_index_edits_the_lists(self, kind, edit):
        lst = vertices()

        class Editing(PolygonIndexList):
            def getMaxIndex(self):
                if edit == "clear vertices":
                    lst.clear()
                elif edit == "break a start":
                    self.polyStarts[1] = 2 ** 32 - 1
                elif edit == "drop the lengths":
                    self.polyLengths.clear()
                else:
                    lst.extend([(5, 5, 5)] * 10000)
                return 0

        node = kind.cls()
        polygons = instance(Editing, PolygonIndexList.fromValues([(0, 1, 2), (2, 3, 0)]))
        matrices = translations((1, 0, 0), (0, 1, 0))
        args = (lst, polygons) + ((matrices,) if kind.matrices else ())
        if edit == "drop the lengths" and kind is DETACH:
            with pytest.raises(ValueError, match="^" + INCONSISTENT + "$"):
                node.execute(*args)
            return
        result = node.execute(*args)
        if edit == "grow vertices":
            assert node.errorMessage == ""
        elif edit == "break a start" and kind is DETACH:
            assert node.errorMessage == "" and list(result[1].polyStarts) == [0, 2 ** 32 - 1]
        else:
            assert node.errorMessage == INVALID and failedOutputs(kind, result, lst, polygons)


class TestCollections:
    """A collection can start while detach allocates its new polygon list, and a finaliser or a gc
    callback then runs Python code: here it breaks the lists detach is about to read."""

    @pytest.fixture
    def breakDuringCollection(self):
        armed = []

        def callback(phase, info):
            if phase == "start" and armed:
                armed.pop()()

        threshold = gc.get_threshold()
        gc.callbacks.append(callback)
        gc.set_threshold(1)
        try:
            yield armed.append
        finally:
            gc.set_threshold(*threshold)
            gc.callbacks.remove(callback)

    # The call comes right after arming, with nothing allocated in between, so that the collection
    # starts inside the function, at the allocation of its results.
    @pytest.mark.parametrize("edit, error", [("start", None), ("vertices", IndexError), ("indices", ValueError),
                                             ("lengths", ValueError)])
    def test_lists_broken_while_the_results_are_made(self, edit, error, breakDuringCollection):
        lst = Vector3DList.fromValues(SQUARE * 1000)
        polygons = PolygonIndexList.fromValues([(0, 1, 2, 3)] * 1000)
        done = []

        def breakIt():
            done.append(edit)
            if edit == "start":
                polygons.polyStarts[999] = 2 ** 31
            elif edit == "vertices":
                lst.clear()
            elif edit == "indices":
                polygons.indices.clear()
            else:
                polygons.polyLengths.append(4)

        raised = None
        breakDuringCollection(breakIt)
        try:
            detachFaces(lst, polygons)
        except (ValueError, IndexError) as e:
            raised = e
        assert done == [edit] and type(raised) is (error or type(None))
