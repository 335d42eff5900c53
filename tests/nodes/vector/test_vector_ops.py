"""The vector operation table: the records, the module tables and the three execute operations."""

import math
import struct

import pytest
from mathutils import Vector

from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Vector3DList
from kalvor.nodes.vector import vector_ops
from kalvor.nodes.vector.vector_ops import Operation, operationByName

OPS = operationByName


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def vectors(*values):
    return Vector3DList.fromValues(values)


def doubles(*values):
    return DoubleList.fromValues(values)


def rows(result):
    assert type(result) is Vector3DList
    return [tuple(v) for v in result]


def same(got, expected):
    """Single-precision results against host-vector results, no number matching no number."""
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        for x, y in zip(g, e):
            assert (math.isnan(x) and math.isnan(y)) or x == pytest.approx(y, rel=2e-6, abs=1e-6)


TABLE = [
    (0, "Add", "A + B", "vA_vB"), (1, "Subtract", "A - B", "vA_vB"), (2, "Multiply", "A * B", "vA_vB"),
    (3, "Divide", "A / B", "vA_vB"), (4, "Cross", "A x B", "vA_vB"),
    (5, "Project", "A project B", "vA_vB"), (6, "Reflect", "A reflect B", "vA_vB"),
    (7, "Normalize", "normalize A", "vA_fLength"), (8, "Scale", "scale A", "vA_fFactor"),
    (9, "Absolute", "abs A", "vA"), (10, "Snap", "snap A", "vA_vStep"),
]


class TestTables:
    def test_records_in_key_order(self):
        ops = vector_ops.operations
        assert list(ops) == list(range(11))
        assert [(k, o.name, o.label, o.type) for k, o in ops.items()] == TABLE
        assert vector_ops.operationItems == [(n, n, label, k) for k, n, label, _ in TABLE]
        assert list(OPS) == [row[1] for row in TABLE]
        assert all(OPS[o.name] is o for o in ops.values())

    def test_search_items(self):
        assert vector_ops.searchItems == {
            "Add Vectors": "Add", "Scale Vector": "Scale", "Subtract Vectors": "Subtract",
            "Multiply Vectors": "Multiply", "Normalize Vector": "Normalize"}

    @pytest.mark.parametrize("name, expression", [
        ("Add", "result = a + b"), ("Subtract", "result = a - b"),
        ("Multiply", "result = Vector((a[0] * b[0], a[1] * b[1], a[2] * b[2]))"),
        ("Cross", "result = a.cross(b)"), ("Project", "result = a.project(b)"),
        ("Reflect", "result = a.reflect(b)"), ("Normalize", "result = a.normalized() * length"),
        ("Scale", "result = a * factor"),
        ("Absolute", "result = Vector((abs(a[0]), abs(a[1]), abs(a[2])))"),
    ])
    def test_one_line_expressions(self, name, expression):
        assert OPS[name].expression == expression

    @pytest.mark.parametrize("name, lines", [
        ("Divide", ["result = Vector((a[0] / b[0] if b[0] != 0 else 0,",
                    "a[1] / b[1] if b[1] != 0 else 0,", "a[2] / b[2] if b[2] != 0 else 0))"]),
        ("Snap", ["result = Vector((round(a.x / step.x) * step.x if step.x != 0 else a.x,",
                  "round(a.y / step.y) * step.y if step.y != 0 else a.y,",
                  "round(a.z / step.z) * step.z if step.z != 0 else a.z))"]),
    ])
    def test_three_line_expressions(self, name, lines):
        expression = OPS[name].expression
        assert expression.count("\n") == 2 and not expression.endswith("\n")
        assert expression == "\n".join([lines[0]] + [" " * 24 + line for line in lines[1:]])

    def test_texts_are_read_only_and_the_function_hidden(self):
        record = OPS["Add"]
        for field in ("name", "label", "type", "expression"):
            with pytest.raises(AttributeError):
                setattr(record, field, "x")
        for hidden in ("function", "setup", "new", "_execute_vA_vB_Both", "_execute_vA_fB_Right"):
            assert not hasattr(record, hidden)
        assert not hasattr(vector_ops, "new")

    def test_a_record_made_from_python_is_empty(self):
        record = Operation()
        assert (record.name, record.label, record.type, record.expression) == (None,) * 4
        with pytest.raises(TypeError):
            Operation("Add")
        with pytest.raises(TypeError):
            Operation(name="Add")


def run_expression(name, **values):
    scope = {"Vector": Vector, **values}
    exec(OPS[name].expression, scope)
    return tuple(scope["result"])


A = [(1, 2, 3), (-4.5, 0.25, 8), (0, 0, 0), (3, -7, 0.5), (2.5, 3.5, -2.5)]
B = [(4, -0.5, 2), (1, 0, -3), (0, 2, 0), (0, 0, 0), (1, 1, 2)]
TWO_VECTORS = ["Add", "Subtract", "Multiply", "Divide", "Cross", "Project", "Reflect", "Snap"]


def second_name(name):
    return "step" if name == "Snap" else "b"


class TestAgreesWithTheSingleValueLines:
    """Every list path gives, element by element, what the record's own line gives on host vectors."""

    @pytest.mark.parametrize("name", TWO_VECTORS)
    def test_two_vectors_both_left_and_right(self, name):
        op, other = OPS[name], second_name(name)

        def line(a, b):
            return run_expression(name, a=Vector(a), **{other: Vector(b)})

        same(rows(op.execute_vA_vB(vectors(*A), vectors(*B))), [line(a, b) for a, b in zip(A, B)])
        same(rows(op.execute_vA_vB(vectors(*A), Vector(B[0]))), [line(a, B[0]) for a in A])
        same(rows(op.execute_vA_vB(Vector(A[0]), vectors(*B))), [line(A[0], b) for b in B])

    @pytest.mark.parametrize("name, other", [("Normalize", "length"), ("Scale", "factor")])
    def test_vector_and_number_both_left_and_right(self, name, other):
        op, numbers = OPS[name], [2, -0.5, 1e-3, 0, 7.25]

        def line(a, f):
            return run_expression(name, a=Vector(a), **{other: f32(f)})

        same(rows(op.execute_vA_fB(vectors(*A), doubles(*numbers))),
             [line(a, f) for a, f in zip(A, numbers)])
        same(rows(op.execute_vA_fB(vectors(*A), 3)), [line(a, 3) for a in A])
        same(rows(op.execute_vA_fB(Vector(A[1]), doubles(*numbers))), [line(A[1], f) for f in numbers])

    def test_absolute(self):
        values = [(-1, 0, -0.0), (2.5, -3, 1e-30)]
        assert rows(OPS["Absolute"].execute_vA(vectors(*values))) == \
            [run_expression("Absolute", a=Vector(v)) for v in values]


class TestResults:
    @pytest.mark.parametrize("name, a, b, expected", [
        ("Add", vectors((1, 2, 3), (4, 5, 6)), vectors((10, 20, 30), (40, 50, 60)),
         [(11, 22, 33), (44, 55, 66)]),
        ("Subtract", Vector((10, 10, 10)), vectors((1, 2, 3)), [(9, 8, 7)]),
        ("Subtract", vectors((1, 2, 3)), Vector((10, 10, 10)), [(-9, -8, -7)]),
        ("Subtract", vectors(*[(1, 2, 3)] * 5), (1, 1, 1), [(0, 1, 2)] * 5),
        ("Divide", vectors((1, 2, 3)), vectors((0, 2, 0)), [(0, 1, 0)]),
        ("Cross", vectors((1, 0, 0)), (0, 1, 0), [(0, 0, 1)]),
        ("Snap", vectors((2.5, 7, 1), (3.5, -2.5, 0.2)), Vector((1, 0, 1)), [(2, 7, 1), (4, -2.5, 0)]),
    ])
    def test_two_vectors(self, name, a, b, expected):
        assert rows(OPS[name].execute_vA_vB(a, b)) == expected

    @pytest.mark.parametrize("name, a, b, expected", [
        ("Scale", vectors((1, 2, 3)), 2, [(2, 4, 6)]),
        ("Scale", vectors((1, 2, 3)), 0.1, [(f32(0.1), f32(0.2), f32(0.30000000000000004))]),
        ("Scale", vectors((1, 2, 3)), doubles(0.1), [(f32(0.1), f32(0.2), f32(0.30000000000000004))]),
        ("Scale", vectors((1, 1, 1)), 1e300, [(math.inf,) * 3]),
        ("Scale", vectors((1, 1, 1)), True, [(1, 1, 1)]),
        ("Normalize", Vector((3, 4, 0)), doubles(1, 2), [(f32(0.6), f32(0.8), 0), (f32(1.2), f32(1.6), 0)]),
        ("Normalize", vectors((0, 0, 0), (0, 0, -2)), 3, [(0, 0, 0), (0, 0, -3)]),
    ])
    def test_vector_and_number(self, name, a, b, expected):
        assert rows(OPS[name].execute_vA_fB(a, b)) == expected

    def test_scale_reads_the_number_once_through_its_conversion(self):
        class Factor:
            calls = 0

            def __float__(self):
                Factor.calls += 1
                return 0.5

        assert rows(OPS["Scale"].execute_vA_fB(vectors((2, 4, 6), (1, 1, 1)), Factor())) == \
            [(1, 2, 3), (0.5, 0.5, 0.5)]
        assert Factor.calls == 1

    def test_single_vector_converted_once(self):
        class Counting:
            reads = 0

            def __len__(self):
                return 3

            def __getitem__(self, i):
                if i >= 3:
                    raise IndexError
                Counting.reads += 1
                return 1.0

        assert len(OPS["Add"].execute_vA_vB(vectors(*[(0, 0, 0)] * 50), Counting())) == 50
        assert Counting.reads == 3

    @pytest.mark.parametrize("call", [
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), (1, 2, 3)),
        lambda: OPS["Add"].execute_vA_vB((1, 2, 3), Vector3DList()),
        lambda: OPS["Scale"].execute_vA_fB(Vector3DList(), DoubleList()),
        lambda: OPS["Scale"].execute_vA_fB(Vector3DList(), 2),
        lambda: OPS["Normalize"].execute_vA_fB((1, 2, 3), DoubleList()),
        lambda: OPS["Absolute"].execute_vA(Vector3DList()),
    ])
    def test_empty_lists_give_an_empty_list(self, call):
        assert rows(call()) == []

    def test_results_are_new_lists_and_operands_stay(self):
        a = vectors((1, 2, 3))
        for result in (OPS["Add"].execute_vA_vB(a, a), OPS["Absolute"].execute_vA(a),
                       OPS["Scale"].execute_vA_fB(a, 1)):
            assert result is not a
        assert rows(OPS["Add"].execute_vA_vB(a, a)) == [(2, 4, 6)] and rows(a) == [(1, 2, 3)]

    def test_subclasses_count_as_lists_by_their_native_length(self):
        class Vectors(Vector3DList):
            def __len__(self):
                return 99

        class Doubles(DoubleList):
            def __len__(self):
                return 0

        a = Vectors.fromValues([(1, 2, 3), (4, 5, 6)])
        b = Doubles.fromValues([2, 3])
        assert rows(OPS["Add"].execute_vA_vB(a, vectors((1, 1, 1), (1, 1, 1)))) == [(2, 3, 4), (5, 6, 7)]
        assert rows(OPS["Scale"].execute_vA_fB(a, b)) == [(2, 4, 6), (12, 15, 18)]
        assert rows(OPS["Scale"].execute_vA_fB((1, 1, 1), b)) == [(2, 2, 2), (3, 3, 3)]
        assert rows(OPS["Absolute"].execute_vA(a)) == [(1, 2, 3), (4, 5, 6)]

    def test_keywords_a_and_b(self):
        assert rows(OPS["Add"].execute_vA_vB(b=(1, 1, 1), a=vectors((1, 2, 3)))) == [(2, 3, 4)]
        assert rows(OPS["Scale"].execute_vA_fB(vectors((1, 2, 3)), b=2)) == [(2, 4, 6)]


class TestNoList:
    @pytest.mark.parametrize("method, a, b", [
        ("execute_vA_vB", Vector((1, 2, 3)), Vector((4, 5, 6))),
        ("execute_vA_vB", "bad", None),
        ("execute_vA_vB", DoubleList(), FloatList()),
        ("execute_vA_fB", Vector((1, 2, 3)), 2),
        ("execute_vA_fB", DoubleList.fromValues([1]), Vector3DList.fromValues([(1, 2, 3)])),
        ("execute_vA_fB", "bad", "worse"),
    ])
    def test_gives_none_without_error(self, method, a, b):
        for record in (OPS["Add"], OPS["Scale"], Operation()):
            assert getattr(record, method)(a, b) is None


class TestErrors:
    @pytest.mark.parametrize("call", [
        lambda: OPS["Add"].execute_vA_vB(vectors(*[(1, 2, 3)] * 3), Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), vectors((1, 2, 3))),
        lambda: OPS["Scale"].execute_vA_fB(vectors(*[(1, 2, 3)] * 3), DoubleList()),
        lambda: OPS["Scale"].execute_vA_fB(Vector3DList(), doubles(1)),
    ])
    def test_lists_of_different_length(self, call):
        with pytest.raises(ValueError, match="^lists have different length$"):
            call()

    @pytest.mark.parametrize("call, error", [
        (lambda: OPS["Add"].execute_vA_vB(Vector3DList(), "bad"), TypeError),
        (lambda: OPS["Add"].execute_vA_vB("bad", Vector3DList()), TypeError),
        (lambda: OPS["Add"].execute_vA_vB(vectors((1, 2, 3)), (1, 2)), ValueError),
        (lambda: OPS["Add"].execute_vA_vB(vectors((1, 2, 3)), None), TypeError),
        (lambda: OPS["Normalize"].execute_vA_fB("bad", DoubleList()), TypeError),
        (lambda: OPS["Scale"].execute_vA_fB(Vector3DList(), "bad"), TypeError),
        (lambda: OPS["Scale"].execute_vA_fB(vectors((1, 2, 3)), None), TypeError),
        (lambda: OPS["Scale"].execute_vA_fB(vectors((1, 2, 3)), 10 ** 400), OverflowError),
        (lambda: OPS["Scale"].execute_vA_fB(vectors((1, 2, 3)), vectors((1, 2, 3))), TypeError),
    ])
    def test_single_operands_that_do_not_convert(self, call, error):
        with pytest.raises(error):
            call()

    @pytest.mark.parametrize("value", [None, (1, 2, 3), DoubleList(), [Vector((1, 2, 3))]])
    def test_execute_vA_needs_a_vector_list(self, value):
        with pytest.raises(TypeError, match="'a'.*Vector3DList.*" + type(value).__name__):
            OPS["Absolute"].execute_vA(value)

    @pytest.mark.parametrize("call", [
        lambda: OPS["Absolute"].execute_vA(),
        lambda: OPS["Absolute"].execute_vA(Vector3DList(), Vector3DList()),
        lambda: OPS["Absolute"].execute_vA(a=Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), Vector3DList(), Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), c=Vector3DList()),
        lambda: OPS["Add"].execute_vA_vB(Vector3DList(), a=Vector3DList()),
        lambda: OPS["Scale"].execute_vA_fB(b=1),
        lambda: OPS["Scale"].execute_vA_fB(Vector3DList(), 1, factor=1),
    ])
    def test_argument_binding(self, call):
        with pytest.raises(TypeError):
            call()

    @pytest.mark.parametrize("record, method, args, message", [
        (Operation(), "execute_vA", (Vector3DList(),), "operation has no function"),
        (Operation(), "execute_vA_vB", (Vector3DList(), Vector3DList()), "operation has no function"),
        (Operation(), "execute_vA_vB", ((1, 2, 3), Vector3DList()), "operation has no function"),
        (Operation(), "execute_vA_fB", (Vector3DList(), 1), "operation has no function"),
        (OPS["Add"], "execute_vA", (Vector3DList(),), "operation 'Add' does not take a single vector"),
        (OPS["Snap"], "execute_vA", (Vector3DList(),), "operation 'Snap' does not take a single vector"),
        (OPS["Scale"], "execute_vA_vB", (Vector3DList(), Vector3DList()),
         "operation 'Scale' does not take two vectors"),
        (OPS["Absolute"], "execute_vA_vB", (Vector3DList(), (1, 2, 3)),
         "operation 'Absolute' does not take two vectors"),
        (OPS["Add"], "execute_vA_fB", (Vector3DList(), 1),
         "operation 'Add' does not take a vector and a number"),
        (OPS["Absolute"], "execute_vA_fB", ((1, 2, 3), DoubleList()),
         "operation 'Absolute' does not take a vector and a number"),
    ])
    def test_a_record_is_never_called_through_a_function_of_another_kind(self, record, method, args,
                                                                          message):
        with pytest.raises(TypeError, match="^" + message + "$"):
            getattr(record, method)(*args)

    def test_the_wrong_kind_is_found_before_the_single_value_is_converted(self):
        class Loud:
            def __len__(self):
                raise AssertionError("converted")

        with pytest.raises(TypeError, match="does not take two vectors"):
            OPS["Scale"].execute_vA_vB(Vector3DList(), Loud())


class TestHostileOperands:
    """Conversions that change the list operand before the loop runs."""

    def _resizing(self, target, change):
        class Resizing:
            def __len__(self):
                return 3

            def __getitem__(self, i):
                if i >= 3:
                    raise IndexError
                change(target)
                return 1.0

            def __float__(self):
                change(target)
                return 2.0

        return Resizing()

    @pytest.mark.parametrize("change", [
        lambda l: l.clear(),
        lambda l: l.extend([(5, 5, 5)] * 100),
        lambda l: len(l) > 0 and l.remove(l[0]),
    ])
    def test_vector_conversion_resizing_the_list(self, change):
        for right in (False, True):
            a = vectors((1, 2, 3), (4, 5, 6), (7, 8, 9), (1, 1, 1))
            single = self._resizing(a, change)
            args = (single, a) if right else (a, single)
            result = OPS["Add"].execute_vA_vB(*args)
            assert len(result) == len(a)
            assert rows(result) == [tuple(x + 1 for x in v) for v in rows(a)]

    @pytest.mark.parametrize("change", [lambda l: l.clear(), lambda l: l.extend([(5, 5, 5)] * 1000)])
    def test_number_conversion_resizing_the_list(self, change):
        a = vectors((1, 2, 3), (4, 5, 6))
        result = OPS["Scale"].execute_vA_fB(a, self._resizing(a, change))
        assert rows(result) == [tuple(2 * x for x in v) for v in rows(a)]

    def test_number_list_resized_by_the_vector_conversion(self):
        b = doubles(1, 2, 3)
        result = OPS["Scale"].execute_vA_fB(self._resizing(b, lambda l: l.clear()), b)
        assert rows(result) == []
