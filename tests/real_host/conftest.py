"""Cases that run inside the host application only (see run.py); elsewhere they are not collected,
since the stand-in bpy and mathutils would answer in the host's place."""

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


@pytest.fixture(scope="module")
def tree(request):
    """A node tree of the add-on's, with the add-on's sockets and the test module's NODES registered
    for the module's tests."""
    import bpy
    from kalvor import host_sockets

    nodes = request.module.NODES
    host_sockets.register()
    for cls in nodes:
        bpy.utils.register_class(cls)
    made = bpy.data.node_groups.new("kalvor nodes", host_sockets.TREE_IDNAME)
    yield made
    bpy.data.node_groups.remove(made)
    for cls in reversed(nodes):
        bpy.utils.unregister_class(cls)
    host_sockets.unregister()
