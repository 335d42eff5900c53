"""MeshBundle: construction, fields, copying, validation, appending and joining, also with lists
whose overridden operations change them while a bundle is appended."""

import gc
import weakref

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, FloatList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.meshes.mesh_bundle import MeshBundle

from polygontools import contents, layout


def bundle(vertexCount, edges=(), polygons=(), cls=MeshBundle):
    vertices = Vector3DList.fromValues([(i, 0, 0) for i in range(vertexCount)])
    return cls(vertices, EdgeIndicesList.fromValues(list(edges)), PolygonIndexList.fromValues(list(polygons)))


def described(b):
    return len(b.vertices), list(b.edges), contents(b.polygons)


class TestModule:
    def test_imports_on_its_own(self, isolated):
        result = isolated("""
            from kalvor.data_structures.meshes.mesh_bundle import MeshBundle
            print(MeshBundle.__module__, repr(MeshBundle()))
        """)
        assert result.returncode == 0, result.stderr
        assert result.stdout.strip() == ("kalvor.data_structures.meshes.mesh_bundle "
                                         "<KV Mesh Bundle Object: Vertices: 0, Edges: 0, Polygons: 0>")

    def test_binding_checks_the_instance_size(self):
        with pytest.raises(TypeError, match="MeshBundle size changed"):
            _kvtest.bindMeshBundleWrongSize()


class TestConstruction:
    def test_empty_bundles_get_their_own_lists(self):
        a, b = MeshBundle(), MeshBundle()
        assert (type(a.vertices), type(a.edges), type(a.polygons)) == (Vector3DList, EdgeIndicesList,
                                                                       PolygonIndexList)
        assert described(a) == (0, [], [])
        assert a.vertices is not b.vertices and a.polygons is not b.polygons

    def test_holds_the_given_lists(self):
        v, e, p = Vector3DList(), EdgeIndicesList(), PolygonIndexList()
        for b in (MeshBundle(v, e, p), MeshBundle(polygons=p, edges=e, vertices=v)):
            assert b.vertices is v and b.edges is e and b.polygons is p
            assert _kvtest.meshBundleFields(b) == (v, e, p)

    def test_subclass_lists_are_accepted(self):
        class Vertices(Vector3DList):
            pass

        v = Vertices()
        assert MeshBundle(v).vertices is v

    @pytest.mark.parametrize("kwargs, name", [
        ({"vertices": FloatList()}, "vertices"), ({"edges": Vector3DList()}, "edges"),
        ({"polygons": [(0, 1, 2)]}, "polygons"), ({"vertices": 5}, "vertices"),
    ])
    def test_wrong_list_types(self, kwargs, name):
        with pytest.raises(TypeError, match="Argument '{}' has incorrect type".format(name)):
            MeshBundle(**kwargs)

    @pytest.mark.parametrize("args, kwargs", [((None,) * 4, {}), ((), {"normals": None}),
                                              ((None,), {"vertices": None})])
    def test_argument_binding(self, args, kwargs):
        with pytest.raises(TypeError):
            MeshBundle(*args, **kwargs)

    @pytest.mark.parametrize("name", ["vertices", "edges", "polygons"])
    def test_fields_are_read_only(self, name):
        with pytest.raises(AttributeError):
            setattr(MeshBundle(), name, None)

    def test_text_form(self):
        assert repr(MeshBundle()) == "<KV Mesh Bundle Object: Vertices: 0, Edges: 0, Polygons: 0>"
        assert repr(bundle(4, [(0, 1), (1, 2)], [(0, 1, 2)])) == \
            "<KV Mesh Bundle Object: Vertices: 4, Edges: 2, Polygons: 1>"

    def test_text_form_counts_as_len_reports(self):
        class Reporting(Vector3DList):
            def __len__(self):
                return 99

        assert "Vertices: 99," in repr(MeshBundle(Reporting()))


class TestCopy:
    def test_equal_and_distinct(self):
        b = bundle(3, [(0, 2)], [(0, 1, 2)])
        c = b.copy()
        assert type(c) is MeshBundle and described(c) == described(b)
        assert c.vertices is not b.vertices and c.edges is not b.edges and c.polygons is not b.polygons

    def test_subclass_copy_is_plain(self):
        class Sub(MeshBundle):
            pass

        assert type(Sub().copy()) is MeshBundle

    def test_list_copy_overrides_are_checked(self):
        class Odd(Vector3DList):
            def copy(self):
                return [1, 2, 3]

        with pytest.raises(TypeError, match="Argument 'vertices'"):
            MeshBundle(Odd()).copy()


class TestIsValid:
    @pytest.mark.parametrize("vertexCount, edges, polygons, valid", [
        (0, [], [], True),
        (3, [], [], True),
        (3, [(0, 2)], [(0, 1, 2)], True),
        (3, [(0, 3)], [], False),
        (3, [(3, 0)], [], False),
        (3, [], [(0, 1, 3)], False),
        (0, [(0, 0)], [], False),
        (0, [], [(0, 0, 0)], False),
        (2, [(1, 1), (1, 1)], [], True),
    ])
    def test_indices_below_the_vertex_count(self, vertexCount, edges, polygons, valid):
        assert bundle(vertexCount, edges, polygons).isValid() is valid

    def test_polygons_without_indices(self):
        with pytest.raises(ValueError, match="Cannot find a max value in a list with zero elements"):
            MeshBundle(polygons=PolygonIndexList(0, 1)).isValid()


class TestAppend:
    def test_appends_and_shifts(self):
        a = bundle(4, [(0, 1), (1, 2)], [(0, 1, 2)])
        r = bundle(3, [(0, 2)])
        assert r.append(a) is None
        assert described(r) == (7, [(0, 2), (3, 4), (4, 5)], [(3, 4, 5)])
        assert described(a) == (4, [(0, 1), (1, 2)], [(0, 1, 2)])

    def test_to_itself_doubles(self):
        b = bundle(3, [(0, 2)], [(0, 1, 2)])
        b.append(b)
        assert described(b) == (6, [(0, 2), (3, 5)], [(0, 1, 2), (3, 4, 5)])
        assert list(b.vertices)[3:] == list(b.vertices)[:3]
        assert layout(b.polygons) == ([0, 1, 2, 3, 4, 5], [0, 3], [3, 3])

    def test_subclass_argument(self):
        class Sub(MeshBundle):
            pass

        r = MeshBundle()
        r.append(bundle(3, [(0, 1)], cls=Sub))
        assert described(r) == (3, [(0, 1)], [])

    @pytest.mark.parametrize("other", [None, 5, PolygonIndexList(), [Vector3DList()]])
    def test_wrong_argument_changes_nothing(self, other):
        r = bundle(3, [(0, 2)], [(0, 1, 2)])
        with pytest.raises(TypeError, match="Argument 'meshBundle' has incorrect type"):
            r.append(other)
        assert described(r) == (3, [(0, 2)], [(0, 1, 2)])

    def test_shift_wraps_in_32_bits(self):
        r = MeshBundle(Vector3DList(2 ** 20))
        a = bundle(0, [(2 ** 32 - 2 ** 19, 0)])
        r.append(a)
        assert list(r.edges) == [(2 ** 19, 2 ** 20)]

    def test_failed_step_keeps_earlier_steps(self):
        r = bundle(1)
        a = bundle(2, [(0, 1)])
        view = memoryview(r.edges.getMemoryView())
        with pytest.raises(BufferError):
            r.append(a)
        view.release()
        assert described(r) == (3, [], [])


class TestJoin:
    def test_nothing(self):
        assert described(MeshBundle.join()) == (0, [], [])

    def test_twice(self):
        a = bundle(3, [(0, 1)], [(0, 1, 2)])
        j = MeshBundle.join(a, a)
        assert type(j) is MeshBundle
        assert described(j) == (6, [(0, 1), (3, 4)], [(0, 1, 2), (3, 4, 5)])
        assert described(a) == (3, [(0, 1)], [(0, 1, 2)])

    def test_subclass_gets_a_plain_bundle(self):
        class Sub(MeshBundle):
            pass

        assert type(Sub.join(Sub())) is MeshBundle

    @pytest.mark.parametrize("args, kwargs", [((MeshBundle(), None), {}), ((), {"meshes": MeshBundle()})])
    def test_errors(self, args, kwargs):
        with pytest.raises(TypeError):
            MeshBundle.join(*args, **kwargs)


class TestOverriddenExtend:
    """Lists whose extend does something else: the shift touches only what really is in the lists."""

    @pytest.mark.parametrize("behaviour", ["nothing", "clear", "twice", "append extra"])
    def test_edges(self, behaviour):
        class Edges(EdgeIndicesList):
            def extend(self, values):
                if behaviour == "clear":
                    self.clear()
                elif behaviour == "twice":
                    EdgeIndicesList.extend(self, values)
                    EdgeIndicesList.extend(self, values)
                elif behaviour == "append extra":
                    EdgeIndicesList.extend(self, values)
                    self.append((7, 7))

        r = MeshBundle(Vector3DList(3), Edges())
        r.edges.append((0, 1))
        r.append(bundle(2, [(0, 1), (1, 0)]))
        expected = {"nothing": [(0, 1)], "clear": [], "twice": [(0, 1), (3, 4), (4, 3), (0, 1), (1, 0)],
                    "append extra": [(0, 1), (3, 4), (4, 3), (7, 7)]}[behaviour]
        assert list(r.edges) == expected

    @pytest.mark.parametrize("behaviour", ["nothing", "clear indices", "clear all", "twice"])
    def test_polygons(self, behaviour):
        class Polygons(PolygonIndexList):
            def extend(self, values):
                if behaviour == "clear indices":
                    self.indices.clear()
                elif behaviour == "clear all":
                    for field in (self.indices, self.polyStarts, self.polyLengths):
                        field.clear()
                elif behaviour == "twice":
                    PolygonIndexList.extend(self, values)
                    PolygonIndexList.extend(self, values)

        polygons = Polygons()
        polygons.append((0, 1, 2))
        r = MeshBundle(Vector3DList(3), None, polygons)
        r.append(bundle(3, [], [(0, 1, 2)]))
        indices = {"nothing": [0, 1, 2], "clear indices": [], "clear all": [],
                   "twice": [0, 1, 2, 3, 4, 5, 0, 1, 2]}[behaviour]
        assert list(r.polygons.indices) == indices

    def test_vertices_extend_that_appends_to_the_argument(self):
        a = bundle(2, [(0, 1)], [(0, 1, 1)])

        class Vertices(Vector3DList):
            def extend(self, values):
                Vector3DList.extend(self, values)
                a.edges.append((1, 1))
                a.polygons.append((1, 1, 1))

        r = MeshBundle(Vertices(1))
        r.append(a)
        # Only what the argument held when the call began is shifted.
        assert list(r.edges) == [(1, 2), (1, 1)]
        assert contents(r.polygons) == [(1, 2, 2), (1, 1, 1)]

    def test_appending_itself_with_overrides(self):
        class Vertices(Vector3DList):
            def extend(self, values):
                Vector3DList.extend(self, values)
                Vector3DList.extend(self, values)

        b = MeshBundle(Vertices(2), EdgeIndicesList.fromValues([(0, 1)]), PolygonIndexList.fromValues([(0, 1, 1)]))
        b.append(b)
        assert len(b.vertices) == 8 and list(b.edges) == [(0, 1), (2, 3)]
        assert contents(b.polygons) == [(0, 1, 1), (2, 3, 3)]

    def test_inconsistent_polygons_are_appended_without_reading_outside(self):
        a = bundle(3, [], [(0, 1, 2)])
        a.polygons.indices.clear()
        r = bundle(3)
        r.append(a)
        with pytest.raises(ValueError, match="polygon index list is inconsistent"):
            r.polygons[0]


def test_cycles_are_collected():
    class Vertices(Vector3DList):
        pass

    class Sub(MeshBundle):
        pass

    v = Vertices()
    b = Sub(v)
    v.owner = b
    b.me = b
    probes = [weakref.ref(v), weakref.ref(b)]
    del v, b
    gc.collect()
    assert [probe() for probe in probes] == [None, None]
