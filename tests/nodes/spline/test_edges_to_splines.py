"""EdgesToSplinesNode: its class and sockets, one open two-point spline per edge with copied
points, the empty answers, and edge lists that lie about or change their indices under the loop."""

import gc

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.execution import runNode
from kalvor.nodes.spline.edges_to_splines import EdgesToSplinesNode

VECTOR_LIST = "kalvor.data_structures.lists.core_lists.Vector3DList"
EDGE_LIST = "kalvor.data_structures.lists.core_lists.EdgeIndicesList"
LINE = [(0, 0, 0), (1, 0, 0), (2, 0, 0)]


def vectors(values):
    return Vector3DList.fromValues(list(values))


def edges(values):
    return EdgeIndicesList.fromValues(list(values))


def points(splines):
    return [[tuple(p) for p in spline.points] for spline in splines]


@pytest.fixture
def node():
    return EdgesToSplinesNode()


class TestClass:
    def test_shape(self):
        assert EdgesToSplinesNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (EdgesToSplinesNode.bl_idname, EdgesToSplinesNode.bl_label) == (
            "kv_EdgesToSplinesNode", "Edges to Splines")
        assert EdgesToSplinesNode.__module__ == "kalvor.nodes.spline.edges_to_splines"
        assert EdgesToSplinesNode.__annotations__ == {}
        assert not hasattr(EdgesToSplinesNode, "draw")

    def test_sockets(self, node):
        assert [(s.dataType, s.name, s.identifier, s.dataIsModified) for s in node.inputs] == [
            ("Vector List", "Vertices", "vertices", True),
            ("Edge Indices List", "Edge Indices", "edgeIndices", False)]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Spline List", "Splines", "splines")]

    def test_the_tree_runs_execute(self, node):
        outputs = runNode(node, {"vertices": vectors(LINE), "edgeIndices": edges([(0, 2)])})
        assert points(outputs["splines"]) == [[(0, 0, 0), (2, 0, 0)]]
        assert runNode(node) == {"splines": []}


class TestSplines:
    @pytest.mark.parametrize("edgeValues, expected", [
        ([(2, 0)], [[(2, 0, 0), (0, 0, 0)]]),
        ([(1, 1)], [[(1, 0, 0), (1, 0, 0)]]),
        ([(0, 1), (1, 2), (2, 0)], [[(0, 0, 0), (1, 0, 0)], [(1, 0, 0), (2, 0, 0)], [(2, 0, 0), (0, 0, 0)]]),
        ([(0, 1), (1, 2), (0, 3)], []),
        ([(3, 0)], []),
        ([(0, 2 ** 32 - 1)], []),
    ])
    def test_one_spline_per_edge_or_none_at_all(self, node, edgeValues, expected):
        splines = node.execute(vectors(LINE), edges(edgeValues))
        assert type(splines) is list and points(splines) == expected
        assert all(type(s) is LinearSpline and s.cyclic is False and len(s.points) == 2 for s in splines)

    @pytest.mark.parametrize("vertexValues, edgeValues", [(LINE, []), ([], [(0, 1)]), ([], [])])
    def test_nothing_to_join(self, node, vertexValues, edgeValues):
        assert node.execute(vectors(vertexValues), edges(edgeValues)) == []

    def test_points_are_exact_copies(self, node):
        values = [(1e-45, -0.0, 3.4028234663852886e38), (float("inf"), -1.5, 0.1)]
        [spline] = node.execute(vectors(values), edges([(1, 0)]))
        got = [tuple(p) for p in spline.points]
        assert got == [tuple(v) for v in vectors(values[::-1])]
        assert str(got[1][1]) == "-0.0"

    def test_splines_hold_lists_of_their_own(self, node):
        vertices = vectors(LINE)
        first, second = node.execute(vertices, edges([(0, 1), (0, 1)]))
        assert first.points is not second.points and first is not second
        vertices[0] = (9, 9, 9)
        first.points[1] = (5, 5, 5)
        assert points([first, second]) == [[(0, 0, 0), (5, 5, 5)], [(0, 0, 0), (1, 0, 0)]]

    def test_subclasses_are_accepted(self, node):
        class Vertices(Vector3DList):
            pass

        class Edges(EdgeIndicesList):
            pass

        assert points(node.execute(Vertices.fromValues(LINE), Edges.fromValues([(1, 2)]))) == [
            [(1, 0, 0), (2, 0, 0)]]

    def test_arguments_by_keyword(self, node):
        assert len(node.execute(edgeIndices=edges([(0, 1)]), vertices=vectors(LINE))) == 1


class TestFailures:
    @pytest.mark.parametrize("vertices, edgeIndices, name, expected", [
        (None, EdgeIndicesList(), "vertices", VECTOR_LIST),
        ([(0, 0, 0)], EdgeIndicesList(), "vertices", VECTOR_LIST),
        (EdgeIndicesList(), EdgeIndicesList(), "vertices", VECTOR_LIST),
        (Vector3DList(), None, "edgeIndices", EDGE_LIST),
        (Vector3DList(), [(0, 1)], "edgeIndices", EDGE_LIST),
        (None, None, "vertices", VECTOR_LIST),
    ])
    def test_wrong_types(self, node, vertices, edgeIndices, name, expected):
        with pytest.raises(TypeError, match="'{}'.*{}".format(name, expected)):
            node.execute(vertices, edgeIndices)

    @pytest.mark.parametrize("args", [(), (Vector3DList(),), (Vector3DList(), EdgeIndicesList(), 1)])
    def test_argument_count(self, node, args):
        with pytest.raises(TypeError):
            node.execute(*args)


class LyingEdges(EdgeIndicesList):
    """Reports a largest index of its choice, or runs something when asked."""

    answer = 0
    then = None

    @classmethod
    def of(cls, values):
        made = cls()
        made.extend(values)
        return made

    def getMaxIndex(self):
        if self.then is not None:
            self.then(self)
        return self.answer


class TestPythonCodeUnderTheLoop:
    @pytest.mark.parametrize("answer", [0, -1, -2 ** 70])
    def test_a_lying_max_index_reads_no_vertex_outside(self, node, answer):
        lying = LyingEdges.of([(0, 1), (1, 5), (2, 2)])
        lying.answer = answer
        assert node.execute(vectors(LINE), lying) == []

    def test_the_max_index_error_passes_on(self, node):
        lying = LyingEdges.of([(0, 1)])
        lying.answer = "two"
        with pytest.raises(TypeError):
            node.execute(vectors(LINE), lying)

    @pytest.mark.parametrize("change, expected", [
        (lambda lst, vertices: lst.clear(), []),
        (lambda lst, vertices: vertices.clear(), []),
        (lambda lst, vertices: lst.append((0, 2)), [[(0, 0, 0), (1, 0, 0)], [(0, 0, 0), (2, 0, 0)]]),
        (lambda lst, vertices: vertices.append((7, 7, 7)), [[(0, 0, 0), (1, 0, 0)]]),
    ])
    def test_lists_changed_by_get_max_index(self, node, change, expected):
        vertices = vectors(LINE)
        lying = LyingEdges.of([(0, 1)])
        lying.answer = 0
        lying.then = lambda lst: change(lst, vertices)
        assert points(node.execute(vertices, lying)) == expected

    @pytest.mark.parametrize("change", ["clear the vertices", "clear the edges", "make the last edge invalid"])
    def test_lists_changed_by_the_collector(self, node, change):
        """Each spline is a tracked object, so with a threshold of 1 the collector runs inside the
        loop; its callback changes the lists once. Each edge is read as it is at that moment."""
        vertices = vectors(LINE * 10)
        edgeList = edges([(i, i + 1) for i in range(29)])
        everything = points(node.execute(vertices, edgeList))
        calls = []

        def callback(phase, info):
            if phase == "start" and not calls:
                calls.append(phase)
                if change == "clear the vertices":
                    vertices.clear()
                elif change == "clear the edges":
                    edgeList.clear()
                else:
                    edgeList[28] = (0, 30)

        threshold = gc.get_threshold()
        gc.collect()
        gc.callbacks.append(callback)
        gc.set_threshold(1)
        try:
            splines = node.execute(vertices, edgeList)
        finally:
            gc.callbacks.remove(callback)
            gc.set_threshold(*threshold)
        assert calls == ["start"]
        if change == "clear the edges":
            assert len(splines) < 29 and points(splines) == everything[:len(splines)]
        else:
            assert splines == []
