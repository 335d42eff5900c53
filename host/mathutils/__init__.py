"""Stand-in for the host's math types: Vector, Matrix, Euler and Quaternion in pure Python.

Held against the host's own module, which is right where the two differ. Like the host, every stored
value is narrowed to single precision on the way in (so Vector((0.1, 0, 0)).x reads
0.10000000149011612 and 1e39 becomes inf); results are computed in double precision from the
stored values and narrowed when stored. Matrices are read by rows (m[i][j] is row i, column j),
vectors are columns, and the translation of a 4x4 matrix is its last column. An Euler rotation of
order "ABC" turns about A first, then B, then C: its matrix is R_C @ R_B @ R_A, so "XYZ" is
Rz @ Ry @ Rx. Products are written with @; * is the element-wise product, or a scaling by a number.
Only values of the same class compare equal: Vector((1, 2, 3)) == (1, 2, 3) is False.
"""

import array as _array
import math as _math
import operator as _operator

_ORDERS = ("XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX")
_AXES = "XYZ"
# The host's single-precision thresholds: below them a vector has no direction, a rotation no
# separate first and last turn.
_TINY_SQUARED_LENGTH = 1e-35
_GIMBAL = 16.0 * 1.1920928955078125e-07


def _narrow(values):
    """Python floats, rounded to single precision (out-of-range values become infinities)."""
    return _array.array("f", values).tolist()


def _isNumber(value):
    return (not isinstance(value, (str, bytes, bytearray))
            and (hasattr(type(value), "__float__") or hasattr(type(value), "__index__")))


def _number(value, where, index):
    if _isNumber(value):
        try:
            return float(value)
        except OverflowError:
            pass
    raise TypeError(f"{where}: sequence index {index} expected a number, "
                    f"found '{type(value).__name__}' type, ")


def _numbers(values, where, sizes=None):
    """The numbers of a sequence whose length is one of `sizes` (if given), narrowed."""
    if isinstance(values, (str, bytes, bytearray)) or not hasattr(values, "__iter__"):
        raise TypeError(f"{where}: expected a sequence of numbers, not {type(values).__name__}")
    values = list(values)
    if sizes is not None and len(values) not in sizes:
        expected = (f"expected {sizes[0]}" if len(sizes) == 1
                    else f"expected [{sizes[0]} - {sizes[-1]}]")
        raise ValueError(f"{where}: sequence length is {len(values)}, {expected}")
    return _narrow([_number(v, where, i) for i, v in enumerate(values)])


def _format(value):
    return f"{value:.4f}"


def _component(index, name, owner):
    def get(self):
        if index >= len(self._values):
            raise AttributeError(f"{owner}.{name}: unavailable on {len(self._values)}d vector")
        return self._values[index]

    def put(self, value):
        if index >= len(self._values):
            raise AttributeError(f"{owner}.{name} = x: unavailable on {len(self._values)}d vector")
        self[index] = value

    return property(get, put)


class _Values:
    """Indexing and iteration over a flat list of floats, shared by the value classes."""

    __slots__ = ("_values",)
    _kind = "vector"

    def __len__(self):
        return len(self._values)

    def __getitem__(self, index):
        if isinstance(index, slice):
            if index.step not in (None, 1):
                raise IndexError(f"slice steps not supported with {self._kind}s")
            return tuple(self._values[index])
        try:
            return self._values[index]
        except IndexError:
            raise IndexError(f"{self._kind}[index]: out of range") from None

    def __setitem__(self, index, value):
        if not _isNumber(value):
            raise TypeError(f"{self._kind}[index] = x: assigned value not a number")
        try:
            self._values[index] = _narrow([float(value)])[0]
        except IndexError:
            raise IndexError(f"{self._kind}[index] = x: assignment index out of range") from None

    def __iter__(self):
        return iter(self._values)

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return self._values == other._values

    __hash__ = None


class Vector(_Values):
    __slots__ = ()

    def __init__(self, values=(0.0, 0.0, 0.0)):
        values = _numbers(values, "mathutils.Vector()")
        if len(values) < 2:
            raise ValueError(f"mathutils.Vector(): sequence size is {len(values)}, expected > 2")
        self._values = values

    def __repr__(self):
        return f"Vector(({', '.join(repr(v) for v in self._values)}))"

    def __str__(self):
        return f"<Vector ({', '.join(_format(v) for v in self._values)})>"

    x, y, z, w = (_component(i, name, "Vector") for i, name in enumerate("xyzw"))

    def copy(self):
        return Vector(self._values)

    def _other(self, other, operation, symbol, reflected=False):
        if not isinstance(other, Vector):
            pair = (type(other).__name__, "Vector") if reflected else ("Vector", type(other).__name__)
            raise AttributeError(f"Vector {operation}: ({pair[0]} {symbol} {pair[1]}) "
                                 f"invalid type for this operation")
        if len(other) != len(self):
            raise AttributeError(f"Vector {operation}: vectors must have the same dimensions "
                                 f"for this operation")
        return other

    def __add__(self, other):
        return Vector(a + b for a, b in zip(self, self._other(other, "addition", "+")))

    def __radd__(self, other):
        self._other(other, "addition", "+", reflected=True)

    def __sub__(self, other):
        return Vector(a - b for a, b in zip(self, self._other(other, "subtraction", "-")))

    def __rsub__(self, other):
        self._other(other, "subtraction", "-", reflected=True)

    def __neg__(self):
        return Vector(-a for a in self)

    def __pos__(self):
        return self.copy()

    def __mul__(self, other):
        if isinstance(other, Vector):
            if len(other) != len(self):
                raise ValueError("Vector multiplication: vectors must have the same dimensions "
                                 "for this operation")
            return Vector(a * b for a, b in zip(self, other))
        if not _isNumber(other):
            return NotImplemented
        return Vector(a * float(other) for a in self)

    def __rmul__(self, other):
        if not _isNumber(other):
            return NotImplemented
        return self * other

    def __truediv__(self, divisor):
        if not _isNumber(divisor):
            raise TypeError("Vector division: Vector must be divided by a float")
        if float(divisor) == 0:
            raise ZeroDivisionError("Vector division: divide by zero error")
        return Vector(a / float(divisor) for a in self)

    @property
    def length(self):
        return _math.sqrt(self.length_squared)

    @property
    def length_squared(self):
        return self.dot(self)

    def _atLeast(self, other, method):
        """The first len(self) numbers of `other`, which may be longer but not shorter."""
        where = f"Vector.{method}(other), invalid 'other' arg"
        values = _numbers(other, where)
        if len(values) < len(self):
            raise ValueError(f"{where}: sequence size is {len(values)}, expected > {len(self)}")
        return values[:len(self)]

    def dot(self, other):
        # single-precision products, summed in double precision, as the host does
        return sum(_narrow(a * b for a, b in zip(self, self._atLeast(other, "dot"))))

    def cross(self, other):
        if len(self) not in (2, 3):
            raise ValueError("Vector must be 2D or 3D")
        other = _numbers(other, "Vector.cross(other), invalid 'other' arg", (len(self),))
        if len(self) == 2:
            return _narrow([self[0] * other[1] - self[1] * other[0]])[0]
        ax, ay, az = self
        bx, by, bz = other
        return Vector((ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx))

    def normalized(self):
        """The vector at length 1; a vector too short to have a direction becomes zero."""
        squared = self.length_squared
        if squared <= _TINY_SQUARED_LENGTH:
            return Vector([0.0] * len(self))
        factor = _narrow([1.0 / _narrow([_math.sqrt(squared)])[0]])[0]
        return Vector(v * factor for v in self)

    def normalize(self):
        self._values = self.normalized()._values

    def project(self, other):
        """The part of this vector along `other`; not a number when `other` is zero."""
        other = Vector(self._atLeast(other, "project"))
        squared = other.length_squared
        factor = self.dot(other) / squared if squared != 0 else _math.nan
        return other * factor

    def reflect(self, mirror):
        """This vector mirrored at the plane whose normal is `mirror`; a zero normal leaves it."""
        normal = Vector(self._atLeast(mirror, "reflect")).normalized()
        return self - normal * (2.0 * self.dot(normal))


class Matrix:
    __slots__ = ("_rows",)

    def __init__(self, *rows):
        if not rows:
            rows = [[float(i == j) for j in range(4)] for i in range(4)]
        elif len(rows) == 1:
            rows = rows[0]
        else:
            raise TypeError("Matrix(): expects no args or a single arg containing 2-4 numeric "
                            "sequences")
        try:
            rows = [list(row) for row in rows]
            shapeRight = (2 <= len(rows) <= 4 and 2 <= len(rows[0]) <= 4
                          and all(len(row) == len(rows[0]) for row in rows))
        except TypeError:
            shapeRight = False
        if not shapeRight:
            raise TypeError("Matrix(): expects no args or a single arg containing 2-4 numeric "
                            "sequences")
        self._rows = [Vector(row) for row in rows]

    @classmethod
    def Identity(cls, size):
        size = _operator.index(size)
        if not 2 <= size <= 4:
            raise RuntimeError("Matrix.Identity(): size must be between 2 and 4")
        return cls([[float(i == j) for j in range(size)] for i in range(size)])

    @classmethod
    def Translation(cls, vector):
        values = _numbers(vector, "mathutils.Matrix.Translation(vector), invalid vector arg", (3, 4))
        m = cls()
        for row, value in zip(m._rows, values):
            row[3] = value
        return m

    def __len__(self):
        return len(self._rows)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return tuple(self._rows[index])
        try:
            return self._rows[index]
        except IndexError:
            raise IndexError("matrix[attribute]: array index out of range") from None

    def __setitem__(self, index, row):
        try:
            size = len(self._rows[index])
        except IndexError:
            raise IndexError("matrix[attribute] = x: bad row") from None
        # in place, so that a row taken earlier still shows the matrix
        self._rows[index]._values = _numbers(row, "matrix[i] = value assignment", (size,))

    def __iter__(self):
        return iter(self._rows)

    def __eq__(self, other):
        if not isinstance(other, Matrix):
            return NotImplemented
        return self._shape == other._shape and all(a == b for a, b in zip(self, other))

    __hash__ = None

    def __repr__(self):
        rows = ",\n        ".join("(" + ", ".join(repr(v) for v in row) + ")" for row in self._rows)
        return f"Matrix(({rows}))"

    def __str__(self):
        cells = [[_format(v) for v in row] for row in self._rows]
        widths = [max(len(column) for column in columns) for columns in zip(*cells)]
        lines = ["(" + ", ".join(c.rjust(w) for c, w in zip(row, widths)) + ")" for row in cells]
        head = f"<Matrix {len(self)}x{self._columnCount} "
        return head + ("\n" + " " * len(head)).join(lines) + ">"

    def copy(self):
        return Matrix([list(row) for row in self._rows])

    @property
    def _columnCount(self):
        return len(self._rows[0])

    @property
    def _shape(self):
        return len(self), self._columnCount

    def _requireRotation(self, operation):
        if self._shape not in ((3, 3), (4, 4)):
            raise ValueError(f"Matrix.{operation}(): inappropriate matrix size - expects 3x3 or "
                             f"4x4 matrix")

    @property
    def translation(self):
        if self._shape != (4, 4):
            raise AttributeError("Matrix.translation: inappropriate matrix size, must be 4x4")
        return Vector(row[3] for row in self._rows[:3])

    @translation.setter
    def translation(self, vector):
        if self._shape != (4, 4):
            raise AttributeError("Matrix.translation: inappropriate matrix size, must be 4x4")
        for row, value in zip(self._rows, _numbers(vector, "Matrix.translation", (3,))):
            row[3] = value

    def to_translation(self):
        if len(self) < 3 or self._columnCount < 4:
            raise ValueError("Matrix.to_translation(): inappropriate matrix size")
        return Vector(row[3] for row in self._rows[:3])

    def _block3(self):
        return [list(row[:3]) for row in self._rows[:3]]

    def to_scale(self):
        """The lengths of the three axes (columns) of the 3x3 part, all negative for a mirror."""
        if len(self) < 3 or self._columnCount < 3:
            raise ValueError("Matrix.to_scale(): inappropriate matrix size, 3x3 minimum size")
        m = self._block3()
        sign = -1.0 if _determinant3(m) < 0 else 1.0
        return Vector(sign * _math.sqrt(sum(m[i][j] ** 2 for i in range(3))) for j in range(3))

    def _resized(self, size):
        """The matrix in the top left corner of an identity of `size`, cut where it is larger."""
        result = [[float(i == j) for j in range(size)] for i in range(size)]
        for i, row in enumerate(self._rows[:size]):
            result[i][:min(size, len(row))] = list(row)[:size]
        return Matrix(result)

    def to_3x3(self):
        return self._resized(3)

    def to_4x4(self):
        return self._resized(4)

    def _normalizedRotation(self, operation):
        """The 3x3 part with each axis (column) scaled to length 1, as a list of rows."""
        self._requireRotation(operation)
        rows = self._block3()
        for j in range(3):
            length = _math.sqrt(sum(rows[i][j] ** 2 for i in range(3)))
            if length != 0:
                for i in range(3):
                    rows[i][j] /= length
        return rows

    def to_euler(self, order="XYZ"):
        """The rotation of the (scale-free) 3x3 part: of the two angle triples that give it, the
        one with the smaller sum of magnitudes; at gimbal lock the last turn is zero."""
        if not isinstance(order, str):
            raise TypeError(f"to_euler() argument 1 must be str, not {type(order).__name__}")
        if order not in _ORDERS:
            raise ValueError(f"Matrix.to_euler(): invalid euler order '{order}'")
        m = self._normalizedRotation("to_euler")
        i, j, k = (_AXES.index(axis) for axis in order)
        sign = 1.0 if (i, j, k) in ((0, 1, 2), (1, 2, 0), (2, 0, 1)) else -1.0
        cy = _math.hypot(m[i][i], m[j][i])
        first = [0.0] * 3
        if cy > _GIMBAL:
            first[i] = _math.atan2(sign * m[k][j], m[k][k])
            first[j] = _math.atan2(-sign * m[k][i], cy)
            first[k] = _math.atan2(sign * m[j][i], m[i][i])
            second = [0.0] * 3
            second[i] = _math.atan2(-sign * m[k][j], -m[k][k])
            second[j] = _math.atan2(-sign * m[k][i], -cy)
            second[k] = _math.atan2(-sign * m[j][i], -m[i][i])
            if sum(map(abs, second)) < sum(map(abs, first)):
                first = second
        else:
            first[i] = _math.atan2(-sign * m[j][k], m[j][j])
            first[j] = _math.atan2(-sign * m[k][i], cy)
        return Euler(first, order)

    def to_quaternion(self):
        m = self._normalizedRotation("to_quat")
        trace = m[0][0] + m[1][1] + m[2][2]
        if trace > 0:
            s = 2.0 * _math.sqrt(trace + 1.0)
            w, x, y, z = 0.25 * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s
        elif m[0][0] > m[1][1] and m[0][0] > m[2][2]:
            s = 2.0 * _math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2])
            w, x, y, z = (m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s
        elif m[1][1] > m[2][2]:
            s = 2.0 * _math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2])
            w, x, y, z = (m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s
        else:
            s = 2.0 * _math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1])
            w, x, y, z = (m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s
        if w < 0:  # q and -q are one rotation; keep w non-negative
            w, x, y, z = -w, -x, -y, -z
        return Quaternion((w, x, y, z))

    def __matmul__(self, other):
        if isinstance(other, Matrix):
            if self._columnCount != len(other):
                raise ValueError("matrix1 * matrix2: matrix1 number of columns and the matrix2 "
                                 "number of rows must be the same")
            columns = list(zip(*other))
            return Matrix([[sum(a * b for a, b in zip(row, column)) for column in columns]
                           for row in self._rows])
        if isinstance(other, Vector):
            values = list(other)
            point = self._columnCount == 4 and len(values) == 3
            if point:  # a 3D vector through a 4-column matrix is a point: w = 1
                values.append(1.0)
            if len(values) != self._columnCount:
                raise ValueError("matrix * vector: len(matrix.col) and len(vector) must be the "
                                 "same, except for 4x4 matrix * 3D vector.")
            result = [sum(a * b for a, b in zip(row, values)) for row in self._rows]
            return Vector(result[:3] if point else result)
        raise TypeError(f"Matrix multiplication: not supported between 'Matrix' and "
                        f"'{type(other).__name__}' types")

    def __mul__(self, other):
        if isinstance(other, Matrix):
            if self._shape != other._shape:
                raise ValueError("matrix1 * matrix2: matrix1 number of rows/columns and the "
                                 "matrix2 number of rows/columns must be the same")
            return Matrix([[a * b for a, b in zip(r, s)] for r, s in zip(self, other)])
        if not _isNumber(other):
            raise TypeError(f"Element-wise multiplication: not supported between 'Matrix' and "
                            f"'{type(other).__name__}' types")
        return Matrix([[a * float(other) for a in row] for row in self._rows])

    def __rmul__(self, other):
        if not _isNumber(other):
            return NotImplemented
        return self * other


def _determinant3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def _axisRotation(axis, angle):
    c, s = _math.cos(angle), _math.sin(angle)
    if axis == "X":
        return Matrix(((1, 0, 0), (0, c, -s), (0, s, c)))
    if axis == "Y":
        return Matrix(((c, 0, s), (0, 1, 0), (-s, 0, c)))
    return Matrix(((c, -s, 0), (s, c, 0), (0, 0, 1)))


def _checkOrder(order, where):
    if not isinstance(order, str):
        raise TypeError(f"{where} argument 2 must be str, not {type(order).__name__}")
    if order not in _ORDERS:
        raise ValueError(f"{where}: invalid euler order '{order}'")
    return order


class Euler(_Values):
    __slots__ = ("_order",)
    _kind = "euler"

    def __init__(self, angles=(0.0, 0.0, 0.0), order="XYZ"):
        self._order = _checkOrder(order, "mathutils.Euler()")
        self._values = _numbers(angles, "mathutils.Euler()", (3,))

    @property
    def order(self):
        return self._order

    @order.setter
    def order(self, order):
        if not isinstance(order, str):
            raise TypeError("bad argument type for built-in operation")
        self._order = _checkOrder(order, "euler.order")

    def __eq__(self, other):
        if not isinstance(other, Euler):
            return NotImplemented
        return self._values == other._values and self.order == other.order

    __hash__ = None

    def __repr__(self):
        return f"Euler(({', '.join(repr(v) for v in self._values)}), '{self.order}')"

    def __str__(self):
        angles = ", ".join(f"{axis}={_format(v)}" for axis, v in zip("xyz", self._values))
        return f"<Euler ({angles}), order='{self.order}'>"

    x, y, z = (_component(i, name, "Euler") for i, name in enumerate("xyz"))

    def copy(self):
        return Euler(self._values, self.order)

    def to_matrix(self):
        """The 3x3 rotation: the order's first axis turns first."""
        angles = dict(zip(_AXES, self._values))
        result = Matrix.Identity(3)
        for axis in self.order:
            result = _axisRotation(axis, angles[axis]) @ result
        return result

    def to_quaternion(self):
        """The product of the three turns' half-angle quaternions, w not made non-negative."""
        angles = dict(zip(_AXES, self._values))
        w, x, y, z = 1.0, 0.0, 0.0, 0.0
        for axis in self.order:
            c, s = _math.cos(angles[axis] / 2), _math.sin(angles[axis] / 2)
            turn = [c, 0.0, 0.0, 0.0]
            turn[1 + _AXES.index(axis)] = s
            w, x, y, z = _product(turn, (w, x, y, z))
        return Quaternion((w, x, y, z))


def _product(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


class Quaternion(_Values):
    __slots__ = ()
    _kind = "quaternion"

    def __init__(self, values=(1.0, 0.0, 0.0, 0.0)):
        values = _numbers(values, "mathutils.Quaternion()", (3, 4))
        if len(values) == 3:  # a rotation vector: its length is the angle about its direction
            angle = _math.sqrt(sum(v * v for v in values))
            if angle == 0:
                values = [1.0, 0.0, 0.0, 0.0]
            else:
                s = _math.sin(angle / 2) / angle
                values = _narrow([_math.cos(angle / 2)] + [v * s for v in values])
        self._values = values

    def __repr__(self):
        return f"Quaternion(({', '.join(repr(v) for v in self._values)}))"

    def __str__(self):
        parts = ", ".join(f"{name}={_format(v)}" for name, v in zip("wxyz", self._values))
        return f"<Quaternion ({parts})>"

    w, x, y, z = (_component(i, name, "Quaternion") for i, name in enumerate("wxyz"))

    def copy(self):
        return Quaternion(self._values)

    def to_matrix(self):
        """The 3x3 rotation of a unit quaternion."""
        w, x, y, z = self._values
        return Matrix((
            (1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)),
            (2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)),
            (2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)),
        ))
