"""Cases that run inside the host application only (see run.py); elsewhere they are not collected,
since the stand-in bpy and mathutils would answer in the host's place."""

import contextlib
import os
import sys

import pytest

# The host builds its math module into the interpreter; no plain interpreter has one.
IN_HOST = "mathutils" in sys.builtin_module_names
BUILD = os.path.abspath(os.environ.get(
    "KALVOR_BUILD", os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(__file__))), "build")))

if not IN_HOST:
    collect_ignore_glob = ["test_*.py"]


@pytest.fixture
def build():
    """The build folder whose python/ and tests/ the run put on the path."""
    return BUILD


@pytest.fixture
def mesh():
    import bpy

    data = bpy.data.meshes.new("kalvor test mesh")
    yield data
    bpy.data.meshes.remove(data)


@pytest.fixture
def curve():
    import bpy

    data = bpy.data.curves.new("kalvor test curve", "CURVE")
    yield data
    bpy.data.curves.remove(data)


@contextlib.contextmanager
def registeredTree(name, classes):
    """A node tree of the add-on's, with its sockets and the node classes registered; all taken out
    again afterwards."""
    import bpy
    from kalvor import host_sockets

    host_sockets.register()
    for cls in classes:
        bpy.utils.register_class(cls)
    made = bpy.data.node_groups.new(name, host_sockets.TREE_IDNAME)
    try:
        yield made
    finally:
        bpy.data.node_groups.remove(made)
        for cls in reversed(classes):
            bpy.utils.unregister_class(cls)
        host_sockets.unregister()


@pytest.fixture(scope="module")
def tree(request):
    """The tree of registeredTree for the test module's NODES."""
    with registeredTree("kalvor nodes", request.module.NODES) as made:
        yield made
