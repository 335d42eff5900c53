"""Stand-in for the host's math types: Vector, Matrix, Euler and Quaternion in pure Python.

Values are Python floats; the host stores single precision, which the native conversions narrow to.
Matrices are read by rows (m[i][j] is row i, column j), vectors are columns, and the translation of
a 4x4 matrix is its last column. An Euler rotation of order "ABC" turns about A first, then B, then
C: its matrix is R_C @ R_B @ R_A, so "XYZ" is Rz @ Ry @ Rx. Products are written with @; * between
a matrix and a matrix or vector is the same product, as the host's older interface had it.
"""

import math as _math
import numbers as _numbers

EULER_ORDERS = ("XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX")


def _isNumber(value):
    return isinstance(value, _numbers.Real)


def _component(index):
    return property(lambda self: self._values[index],
                    lambda self, value: self.__setitem__(index, value))


class _Values:
    """Indexing and iteration over a flat list of floats, shared by the value classes."""

    __slots__ = ("_values",)

    def __len__(self):
        return len(self._values)

    def __getitem__(self, index):
        if isinstance(index, slice):
            return tuple(self._values[index])
        return self._values[index]

    def __setitem__(self, index, value):
        self._values[index] = float(value)

    def __iter__(self):
        return iter(self._values)


class Vector(_Values):
    __slots__ = ()

    def __init__(self, values=(0.0, 0.0, 0.0)):
        self._values = [float(v) for v in values]
        if len(self._values) < 2:
            raise ValueError("Vector(): a vector has at least 2 values")

    def __eq__(self, other):
        try:
            return len(self) == len(other) and all(a == b for a, b in zip(self, other))
        except TypeError:
            return NotImplemented

    __hash__ = None

    def __repr__(self):
        return "Vector((" + ", ".join(f"{v:.4f}" for v in self._values) + "))"

    x, y, z, w = _component(0), _component(1), _component(2), _component(3)

    def copy(self):
        return Vector(self._values)

    def _sameSize(self, other, operation):
        if not isinstance(other, Vector):
            return False
        if len(other) != len(self):
            raise ValueError(f"Vector {operation}: vectors must have the same size")
        return True

    def __add__(self, other):
        if not self._sameSize(other, "addition"):
            return NotImplemented
        return Vector(a + b for a, b in zip(self, other))

    def __sub__(self, other):
        if not self._sameSize(other, "subtraction"):
            return NotImplemented
        return Vector(a - b for a, b in zip(self, other))

    def __neg__(self):
        return Vector(-a for a in self)

    def __pos__(self):
        return self.copy()

    def __mul__(self, factor):
        if not _isNumber(factor):
            return NotImplemented
        return Vector(a * factor for a in self)

    __rmul__ = __mul__

    def __truediv__(self, divisor):
        if not _isNumber(divisor):
            return NotImplemented
        if divisor == 0:
            raise ZeroDivisionError("Vector division: divide by zero error")
        return Vector(a / divisor for a in self)

    @property
    def length(self):
        return _math.sqrt(sum(v * v for v in self._values))

    @property
    def length_squared(self):
        return sum(v * v for v in self._values)

    def dot(self, other):
        self._sameSize(Vector(other), "dot")
        return sum(a * b for a, b in zip(self, other))

    def cross(self, other):
        if len(self) != 3 or len(other) != 3:
            raise ValueError("Vector.cross(): only 3D vectors are supported")
        ax, ay, az = self
        bx, by, bz = other
        return Vector((ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx))

    def normalized(self):
        """The vector at length 1; a zero vector stays zero."""
        length = self.length
        if length == 0:
            return Vector([0.0] * len(self))
        return Vector(v / length for v in self)

    def normalize(self):
        self._values = self.normalized()._values

    def project(self, other):
        """The part of this vector along `other`; zero when `other` is zero."""
        other = Vector(other)
        squared = other.length_squared
        if squared == 0:
            return Vector([0.0] * len(self))
        return other * (self.dot(other) / squared)

    def reflect(self, mirror):
        """This vector mirrored at the plane whose normal is `mirror`."""
        normal = Vector(mirror).normalized()
        return self - normal * (2.0 * self.dot(normal))


class Matrix:
    __slots__ = ("_rows",)

    def __init__(self, rows=None):
        if rows is None:
            rows = [[float(i == j) for j in range(4)] for i in range(4)]
        self._rows = [Vector(row) for row in rows]
        if not 2 <= len(self._rows) <= 4 or any(len(r) != len(self._rows[0]) for r in self._rows):
            raise ValueError("Matrix(): expects 2 to 4 rows of one size")
        if not 2 <= len(self._rows[0]) <= 4:
            raise ValueError("Matrix(): rows have 2 to 4 values")

    @classmethod
    def Identity(cls, size):
        return cls([[float(i == j) for j in range(size)] for i in range(size)])

    @classmethod
    def Translation(cls, vector):
        x, y, z = vector
        return cls(((1, 0, 0, x), (0, 1, 0, y), (0, 0, 1, z), (0, 0, 0, 1)))

    def __len__(self):
        return len(self._rows)

    def __getitem__(self, index):
        return self._rows[index]

    def __setitem__(self, index, row):
        row = Vector(row)
        if len(row) != len(self._rows[index]):
            raise ValueError("Matrix row assignment: the row has another size")
        self._rows[index] = row

    def __iter__(self):
        return iter(self._rows)

    def __eq__(self, other):
        if not isinstance(other, Matrix):
            return NotImplemented
        return len(self) == len(other) and all(a == b for a, b in zip(self, other))

    __hash__ = None

    def __repr__(self):
        return "Matrix((" + ", ".join(repr(tuple(row)) for row in self._rows) + "))"

    def copy(self):
        return Matrix([list(row) for row in self._rows])

    @property
    def columnCount(self):
        return len(self._rows[0])

    def _isSquare(self, size):
        return len(self) == size and self.columnCount == size

    def _requireTransform(self, operation):
        if not (self._isSquare(3) or self._isSquare(4)):
            raise ValueError(f"Matrix.{operation}(): needs a 3x3 or 4x4 matrix")

    @property
    def translation(self):
        if not self._isSquare(4):
            raise ValueError("Matrix.translation: needs a 4x4 matrix")
        return Vector(row[3] for row in self._rows[:3])

    @translation.setter
    def translation(self, vector):
        if not self._isSquare(4):
            raise ValueError("Matrix.translation: needs a 4x4 matrix")
        for row, value in zip(self._rows[:3], Vector(vector)):
            row[3] = value

    def to_translation(self):
        return self.translation

    def to_scale(self):
        """The lengths of the three axes (columns) of the 3x3 part."""
        self._requireTransform("to_scale")
        return Vector(_math.sqrt(sum(self._rows[i][j] ** 2 for i in range(3))) for j in range(3))

    def to_3x3(self):
        self._requireTransform("to_3x3")
        return Matrix([row[:3] for row in self._rows[:3]])

    def to_4x4(self):
        self._requireTransform("to_4x4")
        if self._isSquare(4):
            return self.copy()
        return Matrix([list(row) + [0.0] for row in self._rows] + [[0.0, 0.0, 0.0, 1.0]])

    def _normalizedRotation(self):
        """The 3x3 part with each axis (column) scaled to length 1, as a list of rows."""
        self._requireTransform("rotation")
        rows = [list(row[:3]) for row in self._rows[:3]]
        for j in range(3):
            length = _math.sqrt(sum(rows[i][j] ** 2 for i in range(3)))
            if length != 0:
                for i in range(3):
                    rows[i][j] /= length
        return rows

    def to_euler(self, order="XYZ"):
        """The rotation of the (scale-free) 3x3 part as an Euler of order XYZ."""
        if order != "XYZ":
            raise ValueError("Matrix.to_euler(): this stand-in offers the order 'XYZ' only")
        m = self._normalizedRotation()
        cy = _math.hypot(m[0][0], m[1][0])
        if cy > 1e-12:
            x = _math.atan2(m[2][1], m[2][2])
            y = _math.atan2(-m[2][0], cy)
            z = _math.atan2(m[1][0], m[0][0])
        else:  # gimbal lock: the X and Z turns share one axis, so all of it goes to X
            x = _math.atan2(-m[1][2], m[1][1])
            y = _math.atan2(-m[2][0], cy)
            z = 0.0
        return Euler((x, y, z), "XYZ")

    def to_quaternion(self):
        m = self._normalizedRotation()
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
            if self.columnCount != len(other):
                raise ValueError("Matrix multiplication: the sizes do not match")
            columns = list(zip(*other))
            return Matrix([[sum(a * b for a, b in zip(row, column)) for column in columns]
                           for row in self._rows])
        if isinstance(other, Vector):
            values = list(other)
            point = self.columnCount == 4 and len(values) == 3
            if point:  # a 3D vector through a 4x4 matrix is a point: w = 1
                values.append(1.0)
            if len(values) != self.columnCount:
                raise ValueError("Matrix @ Vector: the sizes do not match")
            result = [sum(a * b for a, b in zip(row, values)) for row in self._rows]
            return Vector(result[:3] if point else result)
        return NotImplemented

    def __mul__(self, other):
        if _isNumber(other):
            return Matrix([[a * other for a in row] for row in self._rows])
        return self.__matmul__(other)

    def __rmul__(self, other):
        if _isNumber(other):
            return self * other
        return NotImplemented


def _axisRotation(axis, angle):
    c, s = _math.cos(angle), _math.sin(angle)
    if axis == "X":
        return Matrix(((1, 0, 0), (0, c, -s), (0, s, c)))
    if axis == "Y":
        return Matrix(((c, 0, s), (0, 1, 0), (-s, 0, c)))
    return Matrix(((c, -s, 0), (s, c, 0), (0, 0, 1)))


class Euler(_Values):
    __slots__ = ("_order",)

    def __init__(self, angles=(0.0, 0.0, 0.0), order="XYZ"):
        values = [float(v) for v in angles]
        if len(values) != 3:
            raise ValueError("Euler(): expects 3 angles")
        self._values = values
        self.order = order

    @property
    def order(self):
        return self._order

    @order.setter
    def order(self, order):
        if order not in EULER_ORDERS:
            raise ValueError(f"Euler(): unknown order {order!r}")
        self._order = order

    def __eq__(self, other):
        if not isinstance(other, Euler):
            return NotImplemented
        return self._values == other._values and self.order == other.order

    __hash__ = None

    def __repr__(self):
        return f"Euler(({', '.join(f'{v:.4f}' for v in self._values)}), '{self.order}')"

    x, y, z = _component(0), _component(1), _component(2)

    def copy(self):
        return Euler(self._values, self.order)

    def to_matrix(self):
        """The 3x3 rotation: the order's first axis turns first."""
        angles = dict(zip("XYZ", self._values))
        result = Matrix.Identity(3)
        for axis in self.order:
            result = _axisRotation(axis, angles[axis]) @ result
        return result

    def to_quaternion(self):
        return self.to_matrix().to_quaternion()


class Quaternion(_Values):
    __slots__ = ()

    def __init__(self, values=(1.0, 0.0, 0.0, 0.0)):
        values = [float(v) for v in values]
        if len(values) != 4:
            raise ValueError("Quaternion(): expects 4 values, w first")
        self._values = values

    def __eq__(self, other):
        if not isinstance(other, Quaternion):
            return NotImplemented
        return self._values == other._values

    __hash__ = None

    def __repr__(self):
        return "Quaternion((" + ", ".join(f"{v:.4f}" for v in self._values) + "))"

    w, x, y, z = _component(0), _component(1), _component(2), _component(3)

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
