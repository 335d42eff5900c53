"""The float operation table: Operation, its tables and its list routines."""

import math
import struct
from collections import OrderedDict

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList
from kalvor.nodes.number import float_ops
from kalvor.nodes.number.float_ops import Operation, operationByName, operationItems, operations

INF, NAN = math.inf, math.nan

ROWS = [
    (0, "Add", "A + B", "A_B", "result = a + b"),
    (1, "Subtract", "A - B", "A_B", "result = a - b"),
    (2, "Multiply", "A * B", "A_B", "result = a * b"),
    (3, "Divide", "A / B", "A_B", "result = a / b if b != 0 else 0"),
    (4, "Sin", "sin A", "A", "result = math.sin(a)"),
    (5, "Cos", "cos A", "A", "result = math.cos(a)"),
    (6, "Tangent", "tan A", "A", "result = math.tan(a)"),
    (7, "Arcsin", "asin A", "A", "result = math.asin(min(max(a, -1), 1))"),
    (8, "Arccosine", "acos A", "A", "result = math.acos(min(max(a, -1), 1))"),
    (9, "Arctangent", "atan A", "A", "result = math.atan(a)"),
    (10, "Power", "A^B", "Base_Exponent",
     "result = math.pow(base, exponent) if base >= 0 or exponent % 1 == 0 else 0"),
    (11, "Logarithm", "log A with Base", "A_Base",
     "result = 0 if a <= 0 else math.log(a) if base <= 0 or base == 1 else math.log(a, base)"),
    (12, "Minimum", "min(A, B)", "A_B", "result = min(a, b)"),
    (13, "Maximum", "max(A, B)", "A_B", "result = max(a, b)"),
    (15, "Modulo", "A mod B", "A_B", "result = a % b if b != 0 else 0"),
    (16, "Absolute", "abs A", "A", "result = abs(a)"),
    (17, "Floor", "floor A", "A", "result = math.floor(a)"),
    (18, "Ceiling", "ceil A", "A", "result = math.ceil(a)"),
    (19, "Square Root", "sqrt A", "A", "result = math.sqrt(a) if a >= 0 else 0"),
    (20, "Invert", "- A", "A", "result = -a"),
    (21, "Reciprocal", "1 / A", "A", "result = 1 / a if a != 0 else 0"),
    (22, "Snap", "snap A to Step", "A_Step", "result = round(a / step) * step if step != 0 else a"),
    (23, "Arctangent B/A", "atan2 (B / A)", "A_B", "result = math.atan2(b, a)"),
    (24, "Hypotenuse", "hypot A, B", "A_B", "result = math.hypot(a, b)"),
    (25, "Copy Sign", "A gets sign of B", "A_B", "result = math.copysign(a, b)"),
    (26, "Floor Division", "floor(A / B)", "A_B", "result = a // b if b != 0 else 0"),
]


def L(*values):
    return DoubleList.fromValues(list(values))


def bits(values):
    """Values compared to the bit, so -0.0 differs from 0.0; every NaN counts as one value (its
    sign is the math library's)."""
    return ["nan" if math.isnan(value) else struct.pack("<d", value) for value in values]


def op(name):
    return operationByName[name]


class TestTables:
    def test_rows_verbatim_in_key_order(self):
        assert type(operations) is OrderedDict
        assert [(key, o.name, o.label, o.type, o.expression) for key, o in operations.items()] == ROWS

    def test_items_are_name_name_label_key_without_14(self):
        assert operationItems == [(name, name, label, key) for key, name, label, _, _ in ROWS]
        assert operationItems[14] == ("Modulo", "Modulo", "A mod B", 15)
        assert [item[3] for item in operationItems] == list(range(14)) + list(range(15, 27))
        assert all(type(item) is tuple and len(item) == 4 for item in operationItems)

    def test_by_name_holds_the_same_objects(self):
        assert operationByName == {o.name: o for o in operations.values()}
        assert operationByName["Arctangent B/A"] is operations[23]

    def test_search_items(self):
        assert list(float_ops.searchItems.items()) == [
            ("Add Numbers", "Add"), ("Subtract Numbers", "Subtract"), ("Multiply Numbers", "Multiply"),
            ("Divide Numbers", "Divide"), ("Invert Number", "Invert"), ("Reciprocal Number", "Reciprocal")]

    @pytest.mark.parametrize("field", ["name", "label", "type", "expression"])
    def test_texts_are_read_only(self, field):
        with pytest.raises(AttributeError):
            setattr(op("Add"), field, "x")
        assert op("Add").name == "Add"

    def test_no_function_attribute(self):
        assert not hasattr(op("Add"), "function")


def snap(x, step):
    return math.ceil(x / step - 0.5) * step


# (operation, a, b, expected): lists on both sides, checked to the bit.
BOTH = [
    ("Power", [-8, -2, 0], [1 / 3, 3, -1], [0.0, -8.0, INF]),
    ("Power", [-2, -2, NAN, 2], [INF, NAN, 2, NAN], [0.0, 0.0, NAN, NAN]),
    ("Divide", [1, 2, 1, -1, -1], [0, 4, NAN, -0.0, INF], [0.0, 0.5, NAN, 0.0, -0.0]),
    ("Modulo", [-1, 1, 5, 5], [3, -3, 0, INF], [2.0, -2.0, 0.0, 5.0]),
    ("Modulo", [-5], [INF], [INF]),
    ("Logarithm", [8, 0, 8, 8, -1], [2, 2, 1, -1, 2], [3.0, 0.0, math.log(8), math.log(8), 0.0]),
    ("Snap", [1.5, -0.5, 7, 2.5], [1, 1, 1, 0], [1.0, -1.0, 7.0, 2.5]),
    ("Arctangent B/A", [1, 0, -1], [0, 1, 0], [0.0, math.pi / 2, math.pi]),
    ("Hypotenuse", [3, INF, NAN], [4, NAN, INF], [5.0, INF, INF]),
    ("Copy Sign", [2, 2, 0.0, -0.0, 3], [1, -1, 5, 5, NAN], [2.0, -2.0, -0.0, 0.0, -3.0]),
    ("Floor Division", [1, 7, 7], [0.1, 0, -2], [10.0, 0.0, -4.0]),
    ("Minimum", [1, NAN, 1], [2, 1, NAN], [1.0, 1.0, NAN]),
    ("Maximum", [1, NAN, 1], [2, 1, NAN], [2.0, 1.0, NAN]),
]


@pytest.mark.parametrize("name, a, b, expected", BOTH)
def test_both_lists(name, a, b, expected):
    assert bits(op(name).execute_A_B(L(*a), L(*b))) == bits(expected)


SINGLE = [
    ("Square Root", [4, -1, 0, NAN], [2.0, 0.0, 0.0, 0.0]),
    ("Arcsin", [2, -2, 0.5], [math.pi / 2, -math.pi / 2, math.asin(0.5)]),
    ("Arccosine", [2, -2], [0.0, math.pi]),
    ("Sin", [INF, 0.0], [NAN, 0.0]),
    ("Floor", [-INF, -0.5, 2.5], [-INF, -1.0, 2.0]),
    ("Ceiling", [NAN, -0.5], [NAN, -0.0]),
    ("Absolute", [-0.0, -3, NAN], [-0.0, 3.0, NAN]),
    ("Invert", [0.0, 1], [-0.0, -1.0]),
    ("Reciprocal", [0, 4, -0.0], [0.0, 0.25, 0.0]),
    ("Arctangent", [INF], [math.pi / 2]),
]


@pytest.mark.parametrize("name, a, expected", SINGLE)
def test_single_list(name, a, expected):
    assert bits(op(name).execute_A(L(*a))) == bits(expected)


def test_list_with_number_on_either_side():
    subtract = op("Subtract")
    assert list(subtract.execute_A_B(L(5, 7), 2)) == [3.0, 5.0]
    assert list(subtract.execute_A_B(2, L(5, 7))) == [-3.0, -5.0]
    assert list(op("Snap").execute_A_B(2.4, L(1, 0))) == [2.0, 2.4]
    assert list(op("Power").execute_A_B(L(2, 3), True)) == [2.0, 3.0]


class _Floaty:
    def __float__(self):
        return 0.5


def test_number_operand_conversions():
    assert list(op("Add").execute_A_B(L(1), _Floaty())) == [1.5]
    assert list(op("Add").execute_A_B(10 ** 20, L(0))) == [1e20]
    with pytest.raises(OverflowError):
        op("Add").execute_A_B(L(1), 10 ** 400)


def test_atan2_takes_b_over_a_as_the_single_line_does():
    a, b = L(1, 0, -2), L(0, 1, 3)
    scope = {"math": math}
    expected = []
    for x, y in zip(a, b):
        exec(op("Arctangent B/A").expression, scope, env := {"a": x, "b": y})
        expected.append(env["result"])
    assert list(op("Arctangent B/A").execute_A_B(a, b)) == expected


EDGES = [0.0, -0.0, 1.0, -2.5, 1e308, -1e308, 5e-324, INF, -INF, NAN, 3.0]


# The arithmetic operations run written-out loops; they must agree with number's functions to
# the bit, on every path and at lengths that are not a multiple of the loops' step.
@pytest.mark.parametrize("name, function", [
    ("Add", "add"), ("Subtract", "subtract"), ("Multiply", "multiply"), ("Divide", "divide_Save"),
    ("Power", "power_Save"), ("Modulo", "modulo_Save")])
def test_list_results_agree_with_number_functions(name, function):
    pairs = [(x, y) for x in EDGES for y in EDGES]
    a, b = L(*[x for x, _ in pairs]), L(*[y for _, y in pairs])
    expected = [_kvtest.numberCall(function, x, y) for x, y in pairs]
    assert bits(op(name).execute_A_B(a, b)) == bits(expected)
    for y in EDGES:
        left = op(name).execute_A_B(L(*EDGES), y)
        right = op(name).execute_A_B(y, L(*EDGES))
        assert bits(left) == bits(_kvtest.numberCall(function, x, y) for x in EDGES)
        assert bits(right) == bits(_kvtest.numberCall(function, y, x) for x in EDGES)


@pytest.mark.parametrize("length", [0, 1, 3, 4, 5, 9])
def test_lengths_around_the_loop_step(length):
    values = L(*range(length))
    assert list(op("Add").execute_A_B(values, values)) == [2.0 * i for i in range(length)]
    assert list(op("Multiply").execute_A_B(values, -1)) == [-float(i) for i in range(length)]
    assert list(op("Sin").execute_A(values)) == [math.sin(i) for i in range(length)]


def test_results_are_new_lists_and_operands_stay():
    a, b = L(1, 2), L(3, 4)
    for result in (op("Add").execute_A_B(a, b), op("Add").execute_A_B(a, 1), op("Invert").execute_A(a)):
        assert type(result) is DoubleList and result is not a and result is not b
    assert list(a) == [1.0, 2.0] and list(b) == [3.0, 4.0]
    same = op("Multiply").execute_A_B(a, a)
    assert list(same) == [1.0, 4.0]


class Doubles(DoubleList):
    pass


def test_subclasses_are_lists_and_results_are_plain():
    result = op("Add").execute_A_B(Doubles.fromValues([1]), Doubles.fromValues([2]))
    assert type(result) is DoubleList and list(result) == [3.0]


class TestErrors:
    def test_different_lengths(self):
        with pytest.raises(ValueError, match="^lists have different length$"):
            op("Divide").execute_A_B(L(1, 2), L(1, 2, 3))

    def test_no_list_gives_none(self):
        assert op("Add").execute_A_B(2.0, 3.0) is None
        assert op("Add").execute_A_B("x", None) is None

    @pytest.mark.parametrize("args", [(L(1), "x"), ("x", L(1)), (L(1), None), (L(1), [1])])
    def test_number_without_float_conversion(self, args):
        with pytest.raises(TypeError):
            op("Add").execute_A_B(*args)

    @pytest.mark.parametrize("routine, args", [
        ("execute_A", (None,)), ("execute_A", ([1.0],)), ("execute_A", (FloatList.fromValues([1]),)),
        ("_execute_A_B_Both", (L(1), 1.0)), ("_execute_A_B_Both", (1.0, L(1))),
        ("_execute_A_B_Left", (1.0, L(1))), ("_execute_A_B_Right", (L(1), None)),
    ])
    def test_list_arguments_are_checked(self, routine, args):
        operation = op("Sin") if routine == "execute_A" else op("Add")
        with pytest.raises(TypeError, match="DoubleList"):
            getattr(operation, routine)(*args)

    @pytest.mark.parametrize("routine, args, kwargs", [
        ("execute_A", (), {}), ("execute_A", (L(1), L(1)), {}), ("execute_A_B", (L(1),), {}),
        ("execute_A_B", (L(1), L(1), L(1)), {}), ("_execute_A_B_Both", (), {"a": L(1)}),
        ("_execute_A_B_Left", (L(1),), {"a": L(1)}), ("_execute_A_B_Right", (), {"c": 1}),
    ])
    def test_argument_counts(self, routine, args, kwargs):
        operation = op("Sin") if routine == "execute_A" else op("Add")
        with pytest.raises(TypeError):
            getattr(operation, routine)(*args, **kwargs)

    def test_keywords_a_and_b(self):
        assert list(op("Subtract").execute_A_B(b=L(1), a=L(3))) == [2.0]
        assert list(op("Subtract")._execute_A_B_Right(b=L(1), a=3)) == [2.0]
        assert list(op("Sin").execute_A(a=L(0))) == [0.0]

    def test_both_directly_with_a_shorter_b(self):
        with pytest.raises(ValueError, match="^lists have different length$"):
            op("Add")._execute_A_B_Both(L(1, 2, 3), L(1))

    @pytest.mark.parametrize("name, routine, args, message", [
        ("Sin", "execute_A_B", (L(1), L(1)), "operation 'Sin' takes one input"),
        ("Sin", "_execute_A_B_Left", (L(1), 1), "operation 'Sin' takes one input"),
        ("Sin", "execute_A_B", (1, 2), "operation 'Sin' takes one input"),
        ("Add", "execute_A", (L(1),), "operation 'Add' takes two inputs"),
    ])
    def test_wrong_routine_for_the_input_count(self, name, routine, args, message):
        with pytest.raises(TypeError, match="^" + message + "$"):
            getattr(op(name), routine)(*args)


class TestMadeFromPython:
    def test_empty_record(self):
        made = Operation()
        assert (made.name, made.label, made.type, made.expression) == (None, None, None, None)

    @pytest.mark.parametrize("routine, args", [
        ("execute_A", (L(1),)), ("execute_A_B", (L(1), L(1))), ("execute_A_B", (1, 2)),
        ("_execute_A_B_Both", (L(1), L(1))), ("_execute_A_B_Left", (L(1), 1)),
        ("_execute_A_B_Right", (1, L(1))),
    ])
    def test_routines_refuse_without_a_function(self, routine, args):
        with pytest.raises(TypeError, match="^operation has no function$"):
            getattr(Operation(), routine)(*args)

    def test_arguments_refused(self):
        with pytest.raises(TypeError):
            Operation("Add")
        with pytest.raises(TypeError):
            Operation(name="Add")

    def test_subclass_with_its_own_init(self):
        class Named(Operation):
            def __init__(self, text):
                self.text = text

        made = Named("x")
        assert made.text == "x" and made.name is None
        with pytest.raises(TypeError, match="no function"):
            made.execute_A(L(1))


class TestHostile:
    def test_len_of_a_subclass_does_not_widen_the_read(self):
        class Lying(DoubleList):
            def __len__(self):
                return 10 ** 6

        a = Lying.fromValues([1, 2, 3])
        with pytest.raises(ValueError, match="different length"):
            op("Add").execute_A_B(a, L(1))
        assert list(op("Add").execute_A_B(a, L(1, 1, 1))) == [2.0, 3.0, 4.0]

    def test_conversion_that_empties_the_list(self):
        a = L(*range(100))

        class Emptying:
            def __float__(self):
                a.clear()
                return 1.0

        assert list(op("Add").execute_A_B(a, Emptying())) == []
        a.extend(range(5))
        assert list(op("Subtract").execute_A_B(Emptying(), a)) == []

    def test_every_routine_with_adversarial_arguments(self):
        class Lying(DoubleList):
            def __len__(self):
                return -1

        shared = L(1, 2, 3, 4, 5)

        class Growing:
            def __float__(self):
                shared.extend(range(100))
                shared.clear()
                return 2.0

        arguments = [L(), L(NAN, -0.0, INF), shared, Lying.fromValues([1, 2]), 2.5, Growing(), None, "x",
                     FloatList.fromValues([1]), 10 ** 400]
        routines = ["execute_A", "execute_A_B", "_execute_A_B_Both", "_execute_A_B_Left", "_execute_A_B_Right"]
        for operation in list(operations.values()) + [Operation()]:
            for routine in routines:
                call = getattr(operation, routine)
                for a in arguments:
                    for b in arguments:
                        for args in ((a,), (a, b)):
                            try:
                                result = call(*args)
                            except (TypeError, ValueError, OverflowError):
                                continue
                            assert result is None or type(result) is DoubleList
                            if result is not None:
                                assert len(list(result)) == len(result)
