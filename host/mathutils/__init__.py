"""Stand-in for the host's math types: Vector, Matrix, Euler and Quaternion in pure Python.

Values are Python floats; the host stores single precision, which the native conversions narrow to.
"""

import math as _math


class Vector:
    __slots__ = ("_values",)

    def __init__(self, values=(0.0, 0.0, 0.0)):
        self._values = [float(v) for v in values]

    def __len__(self):
        return len(self._values)

    def __getitem__(self, index):
        return self._values[index]

    def __setitem__(self, index, value):
        self._values[index] = float(value)

    def __iter__(self):
        return iter(self._values)

    def __eq__(self, other):
        try:
            return len(self) == len(other) and all(a == b for a, b in zip(self, other))
        except TypeError:
            return NotImplemented

    __hash__ = None

    def __repr__(self):
        return "Vector((" + ", ".join(f"{v:.4f}" for v in self._values) + "))"

    def _axis(index):
        return property(lambda self: self._values[index],
                        lambda self, value: self.__setitem__(index, value))

    x, y, z, w = _axis(0), _axis(1), _axis(2), _axis(3)
    del _axis

    def copy(self):
        return Vector(self._values)

    @property
    def length(self):
        return _math.sqrt(sum(v * v for v in self._values))


class Matrix:
    __slots__ = ("_rows",)

    def __init__(self, rows=None):
        if rows is None:
            rows = [[float(i == j) for j in range(4)] for i in range(4)]
        self._rows = [Vector(row) for row in rows]

    @classmethod
    def Identity(cls, size):
        return cls([[float(i == j) for j in range(size)] for i in range(size)])

    def __len__(self):
        return len(self._rows)

    def __getitem__(self, index):
        return self._rows[index]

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


class Euler:
    __slots__ = ("_values", "order")

    def __init__(self, angles=(0.0, 0.0, 0.0), order="XYZ"):
        self._values = [float(v) for v in angles]
        self.order = order

    def __len__(self):
        return 3

    def __getitem__(self, index):
        return self._values[index]

    def __iter__(self):
        return iter(self._values)

    def __eq__(self, other):
        if not isinstance(other, Euler):
            return NotImplemented
        return self._values == other._values and self.order == other.order

    __hash__ = None

    def __repr__(self):
        return f"Euler(({', '.join(f'{v:.4f}' for v in self._values)}), '{self.order}')"

    x = property(lambda self: self._values[0])
    y = property(lambda self: self._values[1])
    z = property(lambda self: self._values[2])


class Quaternion:
    __slots__ = ("_values",)

    def __init__(self, values=(1.0, 0.0, 0.0, 0.0)):
        self._values = [float(v) for v in values]

    def __len__(self):
        return 4

    def __getitem__(self, index):
        return self._values[index]

    def __iter__(self):
        return iter(self._values)

    def __eq__(self, other):
        if not isinstance(other, Quaternion):
            return NotImplemented
        return self._values == other._values

    __hash__ = None

    def __repr__(self):
        return "Quaternion((" + ", ".join(f"{v:.4f}" for v in self._values) + "))"

    w = property(lambda self: self._values[0])
    x = property(lambda self: self._values[1])
    y = property(lambda self: self._values[2])
    z = property(lambda self: self._values[3])
