"""The add-on's math package re-exports list math lazily."""

import pytest

import kalvor.math


@pytest.mark.parametrize("name, module", [
    ("transformVector3DList", "kalvor.math.list_math"),
    ("matrix4x4ListToEulerList", "kalvor.math.orientation_forms"),
])
def test_a_re_export_whose_module_is_absent_is_just_missing(name, module, isolated):
    result = isolated(f"""
        import sys
        sys.modules[{module!r}] = None
        try:
            from kalvor.math import {name}
        except ImportError as error:
            print(error)
    """)
    assert f"cannot import name '{name}'" in result.stdout


def test_a_failing_import_of_the_module_is_not_hidden(isolated):
    result = isolated("""
        import sys
        import importlib.abc, importlib.machinery
        class Finder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
            def find_spec(self, fullname, path, target=None):
                if fullname == "kalvor.math.list_math":
                    return importlib.machinery.ModuleSpec(fullname, self)
            def create_module(self, spec):
                return None
            def exec_module(self, module):
                raise ImportError("start-up of kalvor.math.list_math failed")
        sys.meta_path.insert(0, Finder())
        try:
            from kalvor.math import transformVector3DList
        except ImportError as error:
            print(error)
    """)
    assert "start-up of kalvor.math.list_math failed" in result.stdout


def test_unknown_names_raise_attribute_error():
    with pytest.raises(AttributeError):
        kalvor.math.noSuchFunction
