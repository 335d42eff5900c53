"""The add-on's math package: re-exports of the native list math, resolved on first use.

The names load lazily: importing them here eagerly would make core_lists -> kalvor.math.conversion
-> kalvor.math -> list_math -> core_lists circular.
"""

import importlib

_reexports = {
    "transformVector3DList": "kalvor.math.list_math",
    "matrix4x4ListToEulerList": "kalvor.math.orientation_forms",
    "matrix4x4ListToQuaternionList": "kalvor.math.orientation_forms",
}


def __getattr__(name):
    module = _reexports.get(name)
    if module is None:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    try:
        source = importlib.import_module(module)
    except ModuleNotFoundError as error:
        if error.name != module:
            raise
        # Not built into this installation: the name is simply not there.
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}") from error
    value = getattr(source, name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(_reexports))
