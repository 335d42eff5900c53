"""Property constructors of the host.

As in the host, a constructor checks its arguments and hands back a deferred property; a class
declares it as an annotation, and registering the class (bpy.utils.register_class, or making the
first node of it) turns each annotation into a property stored per node. Assigning a property
converts and checks the value the way the host does, then calls its update callback with the node
and the context.
"""

import ctypes

__all__ = ["BoolProperty", "IntProperty", "FloatProperty", "StringProperty", "EnumProperty"]

_INT_MIN, _INT_MAX = -2 ** 31, 2 ** 31 - 1
_FLOAT_MAX = 3.4028234663852886e+38


class _PropertyDeferred:
    """What a constructor returns: the constructor and its checked keywords."""

    __slots__ = ("function", "keywords")

    def __init__(self, function, keywords):
        self.function = function
        self.keywords = keywords

    def __repr__(self):
        return "<_PropertyDeferred, {}, {}>".format(self.function.__name__, self.keywords)


def _checkCommon(function, keywords, allowed):
    unexpected = set(keywords) - allowed
    if unexpected:
        raise TypeError("{}() got an unexpected keyword argument '{}'".format(
            function, sorted(unexpected)[0]))
    for key in ("name", "description"):
        if not isinstance(keywords.get(key, ""), str):
            raise TypeError("{}(): {} must be a str".format(function, key))
    update = keywords.get("update")
    if update is not None and not callable(update):
        raise TypeError("{}(): update must be a function taking (self, context)".format(function))
    if not isinstance(keywords.get("options", set()), set):
        raise TypeError("{}(): options must be a set".format(function))


_COMMON = {"name", "description", "default", "options", "update"}


def BoolProperty(**keywords):
    _checkCommon("BoolProperty", keywords, _COMMON)
    keywords.setdefault("default", False)
    keywords["default"] = _Bool.convert(keywords, keywords["default"])
    return _PropertyDeferred(BoolProperty, keywords)


def IntProperty(**keywords):
    _checkCommon("IntProperty", keywords, _COMMON | {"min", "max", "soft_min", "soft_max", "step"})
    for key in ("min", "max", "soft_min", "soft_max", "step"):
        if key in keywords and not isinstance(keywords[key], int):
            raise TypeError("IntProperty(): {} must be an int".format(key))
    keywords.setdefault("default", 0)
    keywords["default"] = _Int.convert(keywords, keywords["default"])
    return _PropertyDeferred(IntProperty, keywords)


def FloatProperty(**keywords):
    _checkCommon("FloatProperty", keywords,
                 _COMMON | {"min", "max", "soft_min", "soft_max", "step", "precision", "subtype"})
    keywords.setdefault("default", 0.0)
    keywords["default"] = _Float.convert(keywords, keywords["default"])
    return _PropertyDeferred(FloatProperty, keywords)


def StringProperty(**keywords):
    _checkCommon("StringProperty", keywords, _COMMON | {"maxlen", "subtype"})
    keywords.setdefault("default", "")
    keywords["default"] = _String.convert(keywords, keywords["default"])
    return _PropertyDeferred(StringProperty, keywords)


def EnumProperty(**keywords):
    _checkCommon("EnumProperty", keywords, _COMMON | {"items"})
    if "items" not in keywords:
        raise TypeError("EnumProperty() missing required keyword argument 'items'")
    keywords["items"] = _enumItems(keywords["items"])
    identifiers = [item[0] for item in keywords["items"]]
    if "default" in keywords:
        keywords["default"] = _Enum.convert(keywords, keywords["default"])
    else:
        keywords["default"] = identifiers[0] if identifiers else ""
    return _PropertyDeferred(EnumProperty, keywords)


def _enumItems(items):
    try:
        items = [tuple(item) for item in items]
    except TypeError:
        raise TypeError("EnumProperty(): items must be a sequence of tuples") from None
    seen = set()
    for item in items:
        if len(item) not in (3, 4, 5) or not all(isinstance(text, str) for text in item[:3]):
            raise TypeError("EnumProperty(): expected an item tuple of 3 to 5 values "
                            "(identifier, name, description[, icon], number), got {!r}".format(item))
        if len(item) == 4 and not isinstance(item[3], int):
            raise TypeError("EnumProperty(): the 4th value of {!r} must be the number".format(item))
        if len(item) == 5 and not (isinstance(item[3], str) and isinstance(item[4], int)):
            raise TypeError("EnumProperty(): {!r} needs an icon name and a number".format(item))
        if item[0] in seen:
            raise TypeError("EnumProperty(): identifier {!r} is used twice".format(item[0]))
        seen.add(item[0])
    return tuple(items)


class _Kind:
    """Conversion of assigned values, by constructor."""

    @staticmethod
    def convert(keywords, value):
        raise NotImplementedError


class _Bool(_Kind):
    @staticmethod
    def convert(keywords, value):
        if isinstance(value, bool) or (isinstance(value, int) and value in (0, 1)):
            return bool(value)
        raise TypeError("expected True/False or 0/1, not {}".format(type(value).__name__))


class _Int(_Kind):
    @staticmethod
    def convert(keywords, value):
        if not isinstance(value, int):
            raise TypeError("expected an int type, not {}".format(type(value).__name__))
        if not _INT_MIN <= value <= _INT_MAX:
            raise ValueError("value {} not in 'int' range".format(value))
        low = keywords.get("min", _INT_MIN)
        high = keywords.get("max", _INT_MAX)
        return int(min(max(value, low), high))


class _Float(_Kind):
    @staticmethod
    def convert(keywords, value):
        if not isinstance(value, (int, float)):
            raise TypeError("expected a float type, not {}".format(type(value).__name__))
        try:
            value = float(value)
        except OverflowError:
            raise TypeError("expected a float type, not {}".format(type(value).__name__)) from None
        if "min" in keywords:
            value = max(value, keywords["min"])
        if "max" in keywords:
            value = min(value, keywords["max"])
        # The host stores single precision, saturating at the largest finite value.
        value = min(max(value, -_FLOAT_MAX), _FLOAT_MAX) if value == value else value
        return ctypes.c_float(value).value


class _String(_Kind):
    @staticmethod
    def convert(keywords, value):
        if not isinstance(value, str):
            raise TypeError("expected a string type, not {}".format(type(value).__name__))
        return value


class _Enum(_Kind):
    @staticmethod
    def convert(keywords, value):
        identifiers = tuple(item[0] for item in keywords["items"])
        if not isinstance(value, str):
            raise TypeError("expected a string enum, not {}".format(type(value).__name__))
        if value not in identifiers:
            raise TypeError('enum "{}" not found in {}'.format(value, identifiers))
        return value


_KINDS = {BoolProperty: _Bool, IntProperty: _Int, FloatProperty: _Float,
          StringProperty: _String, EnumProperty: _Enum}


class NodeProperty:
    """A registered property: a descriptor holding one value per node."""

    def __init__(self, attribute, deferred):
        self.attribute = attribute
        self.function = deferred.function
        self.keywords = dict(deferred.keywords)
        self._kind = _KINDS[deferred.function]

    @property
    def default(self):
        return self.keywords["default"]

    @property
    def items(self):
        return self.keywords.get("items")

    def __get__(self, node, owner=None):
        if node is None:
            return self
        return node._propertyValues.get(self.attribute, self.keywords["default"])

    def __set__(self, node, value):
        node._propertyValues[self.attribute] = self._kind.convert(self.keywords, value)
        update = self.keywords.get("update")
        if update is not None:
            from . import context
            update(node, context)

    def __delete__(self, node):
        raise AttributeError("property {!r} cannot be deleted".format(self.attribute))
