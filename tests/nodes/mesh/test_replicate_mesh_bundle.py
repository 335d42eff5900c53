"""ReplicateMeshBundleNode: its class and sockets, the copy-major layout of every output list
against a model in Python, the vertex methods reached through the node, and sources that change
while Python code runs inside execute."""

import gc
import random

import pytest

import bpy
from bpy.props import StringProperty
from kalvor.base_types import AutoSelectDataType, KalvorNode
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.meshes.mesh_bundle import MeshBundle
from kalvor.execution import runNode
from kalvor.nodes.mesh.replicate_mesh_bundle import ReplicateMeshBundleNode
from mathutils import Matrix
from polygontools import layout

VECTOR_LIST = "kalvor.data_structures.lists.core_lists.Vector3DList"
MATRIX_LIST = "kalvor.data_structures.lists.core_lists.Matrix4x4List"
MESH_BUNDLE = "kalvor.data_structures.meshes.mesh_bundle.MeshBundle"
TRIANGLE = ([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [(0, 1), (1, 2), (2, 0)], [(0, 1, 2)])


def bundle(vertices=(), edges=(), polygons=()):
    return MeshBundle(Vector3DList.fromValues(list(vertices)), EdgeIndicesList.fromValues(list(edges)),
                      PolygonIndexList.fromValues(list(polygons)))


def vectors(*values):
    return Vector3DList.fromValues(list(values))


def matrices(*values):
    return Matrix4x4List.fromValues(list(values))


def contents(mesh):
    """Everything a bundle holds, as plain values."""
    return ([tuple(v) for v in mesh.vertices], list(mesh.edges)) + layout(mesh.polygons)


def model(mesh, transformations):
    """The expected bundle contents: copy i of everything, moved and shifted for transformation i."""
    n, k = len(mesh.vertices), len(mesh.polygons.indices)
    indices, starts, lengths = layout(mesh.polygons)
    result = ([], [], [], [], [])
    for i, transformation in enumerate(transformations):
        if isinstance(transformations, Vector3DList):
            moved = [tuple(v + transformation) for v in mesh.vertices]
        else:
            copy = mesh.vertices.copy()
            copy.transform(transformation)
            moved = [tuple(v) for v in copy]
        result[0].extend(moved)
        result[1].extend((a + i * n, b + i * n) for a, b in mesh.edges)
        result[2].extend(index + i * n for index in indices)
        result[3].extend(start + i * k for start in starts)
        result[4].extend(lengths)
    return result


def randomMesh(rng, n, e, p):
    vertices = [tuple(rng.uniform(-10, 10) for _ in range(3)) for _ in range(n)]
    edges = [(rng.randrange(n), rng.randrange(n)) for _ in range(e)] if n else []
    polygons = [tuple(rng.randrange(n) for _ in range(rng.randint(3, 6))) for _ in range(p)] if n else []
    return bundle(vertices, edges, polygons)


def randomTransformations(rng, kind, m):
    if kind == "vectors":
        return vectors(*[tuple(rng.uniform(-5, 5) for _ in range(3)) for _ in range(m)])
    return matrices(*[Matrix([[rng.uniform(-3, 3) for _ in range(4)] for _ in range(3)] + [[0, 0, 0, 1]])
                      for _ in range(m)])


@pytest.fixture
def node():
    return ReplicateMeshBundleNode()


@pytest.fixture
def triangle():
    return bundle(*TRIANGLE)


class TestClass:
    def test_shape(self):
        assert ReplicateMeshBundleNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (ReplicateMeshBundleNode.bl_idname, ReplicateMeshBundleNode.bl_label) == (
            "kv_ReplicateMeshBundleNode", "Replicate Mesh Bundle")
        assert ReplicateMeshBundleNode.__module__ == "kalvor.nodes.mesh.replicate_mesh_bundle"
        assert not hasattr(ReplicateMeshBundleNode, "draw")
        assert not hasattr(ReplicateMeshBundleNode, "errorMessage")

    def test_property(self):
        [(name, annotation)] = ReplicateMeshBundleNode.__annotations__.items()
        assert name == "transformationType"
        assert (annotation.function, annotation.keywords) == (
            StringProperty, {"default": "Matrix List", "update": KalvorNode.updateSockets})


class TestSockets:
    def test_default(self, node):
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Mesh Bundle", "Mesh Bundle", "sourceMeshBundle"),
            ("Matrix List", "Transformations", "transformations")]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Mesh Bundle", "Mesh Bundle", "outMeshBundle")]

    def test_effect(self, node):
        [effect] = node._socketEffects
        assert isinstance(effect, AutoSelectDataType)
        assert (effect.propertyName, effect.sockets, effect.use, effect.default) == (
            "transformationType", [(node, "transformations")], ["Matrix List", "Vector List"], "Matrix List")

    @pytest.mark.parametrize("linked, chosen", [
        ("Vector List", "Vector List"), ("Matrix List", "Matrix List"), ("Float List", "Matrix List"),
    ])
    def test_the_linked_data_type_picks_the_transformations_socket(self, node, linked, chosen):
        node.transformationType = "Vector List" if chosen == "Matrix List" else "Matrix List"
        runNode(node, linked={"transformations": linked})
        assert node.transformationType == chosen and node.inputs[1].dataType == chosen

    def test_the_tree_runs_execute(self, node, triangle):
        outputs = runNode(node, {"sourceMeshBundle": triangle, "transformations": vectors((0, 0, 1))},
                          linked={"transformations": "Vector List"})
        assert contents(outputs["outMeshBundle"])[0] == [(0, 0, 1), (1, 0, 1), (0, 1, 1)]


class TestReplication:
    def test_triangle_by_two_vectors(self, node, triangle):
        result = node.execute(triangle, vectors((0, 0, 0), (0, 0, 2)))
        assert contents(result) == (
            [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 2), (1, 0, 2), (0, 1, 2)],
            [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3)],
            [0, 1, 2, 3, 4, 5], [0, 3], [3, 3])

    def test_triangle_by_identity_and_translation(self, node, triangle):
        result = node.execute(triangle, matrices(Matrix.Identity(4), Matrix.Translation((1, 2, 3))))
        assert contents(result)[0] == [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 2, 3), (2, 2, 3), (1, 3, 3)]

    def test_one_zero_vector_gives_the_source(self, node, triangle):
        assert contents(node.execute(triangle, vectors((0, 0, 0)))) == contents(triangle)

    @pytest.mark.parametrize("source, transformations", [
        (TRIANGLE, Vector3DList()), (TRIANGLE, Matrix4x4List()),
        (([], [], []), Vector3DList(length=5)), (([], [], []), Matrix4x4List(length=5)),
    ])
    def test_empty_results(self, node, source, transformations):
        result = node.execute(bundle(*source), transformations)
        assert contents(result) == ([], [], [], [], [])

    def test_vertices_only(self, node):
        result = node.execute(bundle([(1, 1, 1), (2, 2, 2)]), vectors((0, 0, 0), (1, 0, 0), (2, 0, 0)))
        assert contents(result) == ([(1, 1, 1), (2, 2, 2), (2, 1, 1), (3, 2, 2), (3, 1, 1), (4, 2, 2)],
                                    [], [], [], [])

    @pytest.mark.parametrize("kind", ["vectors", "matrices"])
    @pytest.mark.parametrize("n, e, p, m", [(1, 1, 1, 1), (7, 12, 5, 4), (50, 80, 30, 33), (3, 0, 4, 9)])
    def test_random_meshes_against_the_model(self, node, kind, n, e, p, m):
        rng = random.Random(n * 1000 + m)
        mesh, transformations = randomMesh(rng, n, e, p), randomTransformations(rng, kind, m)
        assert contents(node.execute(mesh, transformations)) == model(mesh, transformations)

    def test_starts_are_shifted_as_they_are(self, node):
        """Polygons that do not lie back to back in `indices` keep that layout in every copy."""
        polygons = PolygonIndexList(indicesAmount=5, polygonAmount=2)
        for field, values in (("indices", [4, 3, 2, 1, 0]), ("polyStarts", [2, 0]), ("polyLengths", [3, 2])):
            view = getattr(polygons, field).getMemoryView()
            for i, value in enumerate(values):
                view[i] = value
        mesh = MeshBundle(Vector3DList(length=5), None, polygons)
        result = node.execute(mesh, vectors((0, 0, 0), (0, 0, 0)))
        assert layout(result.polygons) == ([4, 3, 2, 1, 0, 9, 8, 7, 6, 5], [2, 0, 7, 5], [3, 2, 3, 2])

    @pytest.mark.parametrize("transformations", [vectors((1, 2, 3), (4, 5, 6)),
                                                 matrices(Matrix.Translation((1, 2, 3)))])
    def test_inputs_are_unchanged_and_outputs_are_new(self, node, triangle, transformations):
        before, given = contents(triangle), list(transformations)
        result = node.execute(triangle, transformations)
        assert contents(triangle) == before and list(transformations) == given
        for name in ("vertices", "edges", "polygons"):
            assert getattr(result, name) is not getattr(triangle, name)
        assert type(result) is MeshBundle

    def test_invalid_source_indices_are_shifted_unchecked(self, node):
        mesh = bundle([(0, 0, 0)], [(5, 2 ** 32 - 1)], [(7, 8, 9)])
        result = node.execute(mesh, vectors((0, 0, 0), (0, 0, 0)))
        assert list(result.edges) == [(5, 2 ** 32 - 1), (6, 0)]
        assert list(result.polygons.indices) == [7, 8, 9, 8, 9, 10]

    def test_arguments_by_keyword(self, node, triangle):
        result = node.execute(transformations=vectors((0, 0, 0)), source=triangle)
        assert contents(result) == contents(triangle)


class TestFailures:
    @pytest.mark.parametrize("source, transformations, message", [
        (None, Vector3DList(), "'source'.*" + MESH_BUNDLE),
        (Vector3DList(), Vector3DList(), "'source'"),
        (bundle(*TRIANGLE), None, "len"),
        (bundle(*TRIANGLE), 5, "len"),
        (bundle(*TRIANGLE), [(0, 0, 0)], "'transformations'.*" + VECTOR_LIST + " or " + MATRIX_LIST + ".*list"),
        (bundle(*TRIANGLE), EdgeIndicesList(length=2), "'transformations'"),
    ])
    def test_type_errors(self, node, source, transformations, message):
        with pytest.raises(TypeError, match=message):
            node.execute(source, transformations)

    @pytest.mark.parametrize("args", [(), (bundle(),), (bundle(), Vector3DList(), 1)])
    def test_argument_count(self, node, args):
        with pytest.raises(TypeError):
            node.execute(*args)

    @pytest.mark.parametrize("returned", [5, Matrix4x4List(), [], bundle()])
    def test_an_override_must_give_vertices(self, triangle, returned):
        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices(self, oldVertices, transformations):
                return returned

        with pytest.raises(TypeError, match="getTransformedVertices"):
            Node().execute(triangle, vectors((0, 0, 0)))

    @pytest.mark.parametrize("field, values", [("polyLengths", []), ("polyLengths", [3, 3]),
                                               ("polyStarts", [0, 0])])
    def test_inconsistent_polygons(self, node, triangle, field, values):
        lst = getattr(triangle.polygons, field)
        lst.clear()
        lst.extend(values)
        with pytest.raises(ValueError, match="polygon index list is inconsistent"):
            node.execute(triangle, vectors((0, 0, 0)))

    @pytest.mark.parametrize("kind", ["vectors", "matrices"])
    @pytest.mark.parametrize("vertexCount, indexCount", [(65537, 0), (1, 65537), (2 ** 16, 2 ** 16 + 3)])
    def test_too_many_indices_raise_before_anything_is_made(self, kind, vertexCount, indexCount):
        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices(self, oldVertices, transformations):
                raise AssertionError("no vertices may be made")

        polygons = PolygonIndexList.fromValues([(0,) * indexCount]) if indexCount else None
        mesh = MeshBundle(Vector3DList(length=vertexCount), None, polygons)
        transformations = Vector3DList(length=65536) if kind == "vectors" else Matrix4x4List(length=65536)
        with pytest.raises(OverflowError, match="2\\^32"):
            Node().execute(mesh, transformations)


class TestVertexMethods:
    @pytest.mark.parametrize("method", ["getTransformedVertices", "getTransformedVertices_VectorList",
                                        "getTransformedVertices_MatrixList"])
    @pytest.mark.parametrize("vertices", [None, Matrix4x4List(), [(0, 0, 0)]])
    def test_old_vertices_must_be_a_vector_list(self, node, method, vertices):
        with pytest.raises(TypeError, match="'oldVertices'"):
            getattr(node, method)(vertices, Vector3DList() if "Matrix" not in method else Matrix4x4List())

    @pytest.mark.parametrize("method, transformations, expected", [
        ("getTransformedVertices_VectorList", None, VECTOR_LIST),
        ("getTransformedVertices_VectorList", Matrix4x4List(), VECTOR_LIST),
        ("getTransformedVertices_MatrixList", None, MATRIX_LIST),
        ("getTransformedVertices_MatrixList", Vector3DList(), MATRIX_LIST),
    ])
    def test_list_methods_take_their_own_list(self, node, method, transformations, expected):
        with pytest.raises(TypeError, match="'transformations'.*" + expected):
            getattr(node, method)(Vector3DList(), transformations)

    @pytest.mark.parametrize("transformations", [None, [], EdgeIndicesList(length=1), 3])
    def test_other_transformations_give_none(self, node, transformations):
        assert node.getTransformedVertices(vectors((1, 1, 1)), transformations) is None

    def test_dispatch_reaches_the_list_methods_through_the_node(self, triangle):
        calls = []

        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices_VectorList(self, oldVertices, transformations):
                calls.append(("vectors", oldVertices, transformations))
                return super().getTransformedVertices_VectorList(oldVertices, transformations)

            def getTransformedVertices_MatrixList(self, oldVertices, transformations):
                calls.append(("matrices", oldVertices, transformations))
                return super().getTransformedVertices_MatrixList(oldVertices, transformations)

        translations, transforms = vectors((0, 0, 1)), matrices(Matrix.Identity(4))
        Node().execute(triangle, translations)
        Node().execute(triangle, transforms)
        assert calls == [("vectors", triangle.vertices, translations),
                         ("matrices", triangle.vertices, transforms)]

    def test_a_subclass_may_serve_other_transformations(self, triangle):
        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices(self, oldVertices, transformations):
                if isinstance(transformations, list):
                    return super().getTransformedVertices(oldVertices, vectors(*transformations))
                return super().getTransformedVertices(oldVertices, transformations)

        result = Node().execute(triangle, [(0, 0, 0), (0, 0, 2)])
        assert contents(result) == contents(ReplicateMeshBundleNode().execute(triangle, vectors((0, 0, 0), (0, 0, 2))))

    @pytest.mark.parametrize("cls", [Vector3DList, Matrix4x4List])
    def test_a_lying_len_does_not_change_the_number_of_copies(self, node, triangle, cls):
        class Lying(cls):
            def __len__(self):
                return 10

        result = node.execute(triangle, Lying(length=2) if cls is Matrix4x4List else Lying.fromValues([(0, 0, 0)] * 2))
        assert (len(result.vertices), len(result.edges), len(result.polygons)) == (6, 6, 2)

    def test_vertices_and_transformations_may_be_one_list(self, node):
        lst = vectors((1, 0, 0), (0, 2, 0))
        assert [tuple(v) for v in node.getTransformedVertices_VectorList(lst, lst)] == [
            (2, 0, 0), (1, 2, 0), (1, 2, 0), (0, 4, 0)]


class TestPythonCodeInsideExecute:
    """A vertex method or the collector can resize the source's lists before the loops read them."""

    RESIZES = {
        "vertices": lambda mesh: mesh.vertices.append((0, 0, 0)),
        "edges": lambda mesh: mesh.edges.clear(),
        "indices": lambda mesh: mesh.polygons.indices.extend(mesh.polygons.indices),
        "polyStarts": lambda mesh: mesh.polygons.polyStarts.append(0),
        "polyLengths": lambda mesh: mesh.polygons.polyLengths.clear(),
        "polygons": lambda mesh: mesh.polygons.append((0, 1, 2, 0)),
    }

    @pytest.mark.parametrize("change", sorted(RESIZES))
    def test_by_an_override(self, triangle, change):
        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices(self, oldVertices, transformations):
                result = super().getTransformedVertices(oldVertices, transformations)
                TestPythonCodeInsideExecute.RESIZES[change](triangle)
                return result

        with pytest.raises(RuntimeError, match="changed size"):
            Node().execute(triangle, vectors(*[(0, 0, 0)] * 50))

    @pytest.mark.parametrize("change", sorted(RESIZES))
    def test_by_the_collector(self, triangle, change):
        """The override collects, then makes one tracked object, so that the next one made (the
        new polygon list) starts a collection whose callback resizes the source. Should the
        collection come later, after the loops, the result is the original source's copies."""
        armed, spare = [], []
        expected = model(triangle, vectors(*[(0, 0, 0)] * 50))

        class Node(ReplicateMeshBundleNode):
            def getTransformedVertices(self, oldVertices, transformations):
                result = super().getTransformedVertices(oldVertices, transformations)
                gc.collect()
                armed.append(True)
                spare.append([])
                return result

        def callback(phase, info):
            if phase == "start" and armed == [True]:
                armed.append(False)
                TestPythonCodeInsideExecute.RESIZES[change](triangle)

        threshold = gc.get_threshold()
        gc.callbacks.append(callback)
        gc.set_threshold(1)
        try:
            result = Node().execute(triangle, vectors(*[(0, 0, 0)] * 50))
        except RuntimeError as error:
            assert "changed size" in str(error)
        else:
            assert contents(result) == expected
        finally:
            gc.callbacks.remove(callback)
            gc.set_threshold(*threshold)
        assert armed == [True, False]
