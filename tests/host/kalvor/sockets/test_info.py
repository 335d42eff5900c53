"""The socket registry's list services: default values by representation, list and element data
types, copying, the call counts, and data types changed for the length of a test."""

import pytest

from kalvor.data_structures.falloffs.falloff_core import Falloff
from kalvor.data_structures.lists.core_lists import (EdgeIndicesList, EulerList, Matrix4x4List,
                                                     Vector3DList)
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.lists.rawlist import RawList
from kalvor.data_structures.meshes.mesh_bundle import MeshBundle
from kalvor.sockets import info
from mathutils import Euler, Matrix, Vector

EMPTY_LISTS = [
    ("Vector List", Vector3DList), ("Matrix List", Matrix4x4List), ("Euler List", EulerList),
    ("Edge Indices List", EdgeIndicesList), ("Polygon Index List", PolygonIndexList),
    ("Object List", list), ("Spline List", list),
]


@pytest.mark.parametrize("dataType, listType", EMPTY_LISTS)
def test_list_defaults_are_new_empty_lists_of_their_representation(dataType, listType):
    socketClass = info.getSocketClass(dataType)
    value = socketClass.getDefaultValue()
    assert type(value) is listType and len(value) == 0
    assert socketClass.getDefaultValue() is not value
    # what the list algorithms tell apart: polygon lists are no typed lists
    assert isinstance(value, RawList) is (listType not in (list, PolygonIndexList))


@pytest.mark.parametrize("dataType, check", [
    ("Matrix", lambda v: v == Matrix.Identity(4)), ("Vector", lambda v: v == Vector((0, 0, 0))),
    ("Euler", lambda v: isinstance(v, Euler) and tuple(v) == (0, 0, 0)),
    ("Falloff", lambda v: isinstance(v, Falloff)), ("Object", lambda v: v is None),
    ("Mesh Bundle", lambda v: type(v) is MeshBundle and len(v.vertices) == 0),
])
def test_element_defaults(dataType, check):
    assert check(info.getSocketClass(dataType).getDefaultValue())


@pytest.mark.parametrize("dataType, base", [
    ("Vector List", "Vector"), ("Matrix List", "Matrix"), ("Euler List", "Euler"),
    ("Object List", "Object"), ("Spline List", "Spline"), ("Edge Indices List", "Edge Indices"),
    ("Polygon Index List", "Polygon Indices"), ("Float List", "Float"),
])
def test_list_data_types_and_their_elements(dataType, base):
    assert info.isList(dataType) and not info.isList(base)
    assert info.toBaseDataType(dataType) == base
    assert info.toListDataType(base) == dataType


class Copyable:
    def copy(self):
        return ("copy of", self)


@pytest.mark.parametrize("dataType, element, copied", [
    ("Vector", Vector((1, 2, 3)), Vector((1, 2, 3))),
    ("Matrix", Matrix.Translation((1, 2, 3)), Matrix.Translation((1, 2, 3))),
    ("Euler", Euler((0.5, 0, 1)), Euler((0.5, 0, 1))),
])
def test_host_values_are_copied(dataType, element, copied):
    assert info.isCopyable(dataType)
    result = info.getCopyFunction(dataType)(element)
    assert result == copied and result is not element


@pytest.mark.parametrize("dataType", ["Spline", "Mesh Bundle"])
def test_splines_and_bundles_are_copied_through_their_copy_method(dataType):
    element = Copyable()
    assert info.isCopyable(dataType)
    assert info.getCopyFunction(dataType)(element) == ("copy of", element)


@pytest.mark.parametrize("dataType", ["Object", "Float", "Integer", "Falloff", "Edge Indices"])
def test_elements_that_are_not_copied(dataType):
    assert not info.isCopyable(dataType)
    with pytest.raises(ValueError):
        info.getCopyFunction(dataType)


@pytest.mark.parametrize("service", [info.getSocketClass, info.isList, info.toBaseDataType,
                                     info.toListDataType, info.isCopyable, info.getCopyFunction])
@pytest.mark.parametrize("name", ["Nope", "vector list", "Vector List ", "", None])
def test_unknown_names_raise_key_error(service, name):
    with pytest.raises(KeyError):
        service(name)


def test_copy_services_count_their_calls():
    before = dict(info.calls)
    info.isCopyable("Vector")
    info.getCopyFunction("Vector")
    with pytest.raises(ValueError):
        info.getCopyFunction("Object")
    with pytest.raises(KeyError):
        info.isCopyable("Nope")
    assert info.calls == {"isCopyable": before["isCopyable"] + 2,
                          "getCopyFunction": before["getCopyFunction"] + 2}


class TestTemporaryDataTypes:
    def test_register_a_new_list_type_and_its_element(self):
        with info.temporaryDataTypes():
            listClass = info.registerDataType("Thing List", tuple, baseDataType="Thing")
            info.registerDataType("Thing", object, listDataType="Thing List", copyFunction=repr)
            assert info.getSocketClass("Thing List") is listClass
            assert listClass.getDefaultValue() == () and info.isList("Thing List")
            assert info.toBaseDataType("Thing List") == "Thing"
            assert info.toListDataType("Thing") == "Thing List"
            assert info.isCopyable("Thing") and info.getCopyFunction("Thing") is repr
        for service in (info.getSocketClass, info.isList, info.isCopyable):
            with pytest.raises(KeyError):
                service("Thing List" if service is not info.isCopyable else "Thing")

    def test_a_replaced_type_answers_anew_through_the_same_class(self):
        socketClass = info.getSocketClass("Vector List")

        class SubList(list):
            pass

        with info.temporaryDataTypes():
            assert info.registerDataType("Vector List", SubList, baseDataType="Vector") is socketClass
            assert type(socketClass.getDefaultValue()) is SubList
            info.registerDataType("Object", lambda: None, copyFunction=Copyable.copy)
            assert info.isCopyable("Object")
        assert type(socketClass.getDefaultValue()) is Vector3DList
        assert not info.isCopyable("Object")

    def test_a_type_can_change_kind(self):
        with info.temporaryDataTypes():
            info.registerDataType("Vector List", list)
            assert not info.isList("Vector List")
            with pytest.raises(ValueError):
                info.toBaseDataType("Vector List")
        assert info.isList("Vector List")

    def test_remove(self):
        with info.temporaryDataTypes():
            info.removeDataType("Polygon Index List")
            with pytest.raises(KeyError):
                info.getSocketClass("Polygon Index List")
            with pytest.raises(KeyError):
                info.removeDataType("Polygon Index List")
        assert type(info.getSocketClass("Polygon Index List").getDefaultValue()) is PolygonIndexList

    def test_each_block_restores_what_it_found_also_after_an_error(self):
        with pytest.raises(ZeroDivisionError):
            with info.temporaryDataTypes():
                info.registerDataType("Thing", object)
                with info.temporaryDataTypes():
                    info.removeDataType("Vector")
                    info.removeDataType("Thing")
                assert _known("Vector") and _known("Thing")
                1 / 0
        assert _known("Vector") and not _known("Thing")

    @pytest.mark.parametrize("change", [lambda: info.registerDataType("Thing", object),
                                        lambda: info.removeDataType("Vector")])
    def test_changes_outside_a_block_are_refused(self, change):
        with pytest.raises(RuntimeError):
            change()
        assert _known("Vector") and not _known("Thing")

    @pytest.mark.parametrize("arguments, error", [
        ((3, object), TypeError), (("Thing", None), TypeError),
        (("Thing List", list, "Thing", None, repr), ValueError),
        (("Thing List", list, "Thing", "Thing List"), ValueError)])
    def test_refused_registrations(self, arguments, error):
        with info.temporaryDataTypes():
            with pytest.raises(error):
                info.registerDataType(*arguments)
            assert not _known("Thing") and not _known("Thing List")


def _known(dataType):
    try:
        info.getSocketClass(dataType)
    except KeyError:
        return False
    return True
