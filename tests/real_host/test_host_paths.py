"""The run sees the host's own bpy and mathutils, and the build's kalvor after them."""

import os
import sys

import bpy
import kalvor
import mathutils


def inside(path, folder):
    return os.path.commonpath([os.path.abspath(path), folder]) == folder


def test_the_host_math_module_is_built_in():
    assert "mathutils" in sys.builtin_module_names and sys.modules["mathutils"] is mathutils
    assert not hasattr(mathutils, "__file__")


def test_bpy_and_its_submodules_are_the_hosts(build):
    import bpy.props
    import bpy.types

    for module in (bpy, bpy.props, bpy.types):
        assert not inside(getattr(module, "__file__", None) or "/", build), module
    assert hasattr(bpy.app, "version") and bpy.app.version >= (3, 0, 0)


def test_the_build_comes_after_the_host_module_folders(build):
    ours = sys.path.index(os.path.join(build, "python"))
    host = os.path.dirname(os.path.dirname(os.path.abspath(bpy.__file__)))
    assert sys.path.index(host) < ours
    assert inside(kalvor.__file__, build)
