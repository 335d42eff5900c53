"""ScalarRangeNode: sockets and label by data type, search entries, the execution function name, and
the integer (wrapping) and float (per-index) progressions."""

import math

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList, LongLongList
from kalvor.execution import createFromSearch, runNode, searchEntries
from kalvor.nodes.number.scalar_range import ScalarRangeNode

INT_MAX, INT_MIN = 2 ** 63 - 1, -2 ** 63
NAN, INF = float("nan"), float("inf")


def test_class_shape():
    cls = ScalarRangeNode
    assert cls.__bases__ == (bpy.types.Node, KalvorNode)
    assert (cls.bl_idname, cls.bl_label, cls.dynamicLabelType, cls.onlySearchTags) == (
        "kv_ScalarRangeNode", "Scalar Range", "ALWAYS", True)
    assert cls.searchTags == [("Float Range", {"dataType": "'Float'"}), ("Integer Range", {"dataType": "'Integer'"})]
    [(name, dataType)] = cls.__annotations__.items()
    assert name == "dataType" and dataType.function is bpy.props.StringProperty
    assert dataType.keywords["default"] == "Float" and dataType.keywords["update"] == KalvorNode.updateSockets
    assert not hasattr(cls, "draw") and not hasattr(cls, "execute")


@pytest.mark.parametrize("dataType, listType, start, step", [
    ("Float", "Float List", 0.0, 1.0), ("Integer", "Integer List", 0, 1),
])
def test_sockets_follow_the_data_type(dataType, listType, start, step):
    node = ScalarRangeNode()
    node.dataType = dataType
    assert [(s.dataType, s.name, s.identifier, s.value) for s in node.inputs] == [
        ("Integer", "Amount", "amount", 5), (dataType, "Start", "start", start), (dataType, "Step", "step", step)]
    assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [(listType, "List", "list")]
    assert node.drawLabel() == node.draw_label() == dataType + " Range"


@pytest.mark.parametrize("text, dataType, listClass", [("Float Range", "Float", DoubleList),
                                                        ("Integer Range", "Integer", LongLongList)])
def test_search_entries_make_nodes_of_their_type(text, dataType, listClass):
    assert [entry[0] for entry in searchEntries(ScalarRangeNode)] == ["Float Range", "Integer Range"]
    node = createFromSearch(ScalarRangeNode, text)
    assert node.dataType == dataType
    result = runNode(node, {"start": 2})["list"]
    assert type(result) is listClass and list(result) == [2, 3, 4, 5, 6]


@pytest.mark.parametrize("dataType, name", [
    ("Integer", "execute_IntegerRange"), ("Float", "execute_FloatRange"), ("Vector", None), ("Boolean", None),
])
def test_execution_function_name(dataType, name):
    node = ScalarRangeNode()
    node.dataType = dataType
    assert node.getExecutionFunctionName() == name


def test_label_follows_the_start_socket():
    node = ScalarRangeNode()
    node.dataType = "Integer"
    assert node.drawLabel() == "Integer Range"


@pytest.mark.parametrize("amount, start, step, expected", [
    (5, 0, 1, [0, 1, 2, 3, 4]),
    (5, 10, -2, [10, 8, 6, 4, 2]),
    (3, 7, 0, [7, 7, 7]),
    (0, 5, 1, []), (-4, 5, 1, []), (INT_MIN, 0, 1, []),
    (2, INT_MAX, 1, [INT_MAX, INT_MIN]),
    (2, INT_MIN, -1, [INT_MIN, INT_MAX]),
    (3, 0, 2 ** 62, [0, 2 ** 62, INT_MIN]),
    (3, 1, INT_MIN, [1, INT_MIN + 1, 1]),
    (2.7, 0, 1, [0, 1]), (3, -1.9, 2.5, [-1, 1, 3]), (True, 4, 1, [4]),
])
def test_integer_range(amount, start, step, expected):
    result = ScalarRangeNode().execute_IntegerRange(amount, start, step)
    assert type(result) is LongLongList and list(result) == expected


def test_float_range_is_computed_from_each_index():
    result = ScalarRangeNode().execute_FloatRange(11, 0, 0.1)
    assert type(result) is DoubleList and result[10] == 1.0
    assert list(result) == [i * 0.1 for i in range(11)]
    assert list(ScalarRangeNode().execute_FloatRange(amount=4, start=0.5, step=-1e308)) == [
        i * -1e308 + 0.5 for i in range(4)]


@pytest.mark.parametrize("amount, start, step, expected", [
    (3, 5, INF, [NAN, INF, INF]), (0, 1, 1, []), (-1, 1, 1, []), (2.9, 1, 1, [1.0, 2.0]),
    (3, 2, 0, [2.0, 2.0, 2.0]), (2, NAN, 1, [NAN, NAN]), (2, 2 ** 80, 1, [2.0 ** 80, 2.0 ** 80]),
])
def test_float_range(amount, start, step, expected):
    result = list(ScalarRangeNode().execute_FloatRange(amount, start, step))
    assert len(result) == len(expected)
    assert all(a == b or (math.isnan(a) and math.isnan(b)) for a, b in zip(result, expected))


class Inty:
    def __int__(self):
        return 3


@pytest.mark.parametrize("method", ["execute_IntegerRange", "execute_FloatRange"])
@pytest.mark.parametrize("args, kwargs, error", [
    ((), {}, TypeError), ((1, 2), {}, TypeError), ((1, 2, 3, 4), {}, TypeError),
    ((1, 2), {"stop": 3}, TypeError), ((1, 2, 3), {"amount": 1}, TypeError),
    (("3", 0, 1), {}, TypeError), ((None, 0, 1), {}, TypeError), ((3, None, 1), {}, TypeError),
    ((2 ** 63, 0, 1), {}, OverflowError), ((-2 ** 63 - 1, 0, 1), {}, OverflowError),
    ((1, 0, "1"), {}, TypeError), ((2 ** 62, 0, 1), {}, MemoryError),
])
def test_argument_errors(method, args, kwargs, error):
    with pytest.raises(error):
        getattr(ScalarRangeNode(), method)(*args, **kwargs)


@pytest.mark.parametrize("method, args, error", [
    ("execute_IntegerRange", (1, 2 ** 63, 1), OverflowError), ("execute_IntegerRange", (1, 0, -2 ** 64), OverflowError),
    ("execute_FloatRange", (1, 10 ** 400, 1), OverflowError),
])
def test_out_of_range_values(method, args, error):
    with pytest.raises(error):
        getattr(ScalarRangeNode(), method)(*args)


def test_integer_conversion_protocol():
    assert list(ScalarRangeNode().execute_IntegerRange(Inty(), Inty(), Inty())) == [3, 6, 9]
    with pytest.raises(TypeError):
        ScalarRangeNode().execute_FloatRange(1.5j, 0, 1)


@pytest.mark.parametrize("dataType, error", [(5, TypeError), (None, TypeError), ("\udcff", UnicodeEncodeError),
                                             ("Nonsense", KeyError)])
def test_a_data_type_without_a_socket_type_fails_create(dataType, error, capsys):
    class Odd(ScalarRangeNode):
        bl_idname = "kv_OddScalarRangeNode{}".format(abs(hash(repr(dataType))))

    Odd.dataType = property(lambda self: dataType)
    node = Odd()
    assert error.__name__ in capsys.readouterr().err  # the host prints what create raised
    with pytest.raises(error):
        node.create()
