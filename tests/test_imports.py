"""What a module's start-up imports from elsewhere, made with the kit's import helpers: a name the
source lacks refuses the module's import with the ImportError of `from source import name`, and
the module is not left half loaded."""

import pytest

ATTEMPT = """
    import sys
    import {source} as source
    del source.{name}
    try:
        __import__("{module}")
    except ImportError as error:
        print("refused:", error)
    else:
        print("loaded")
    print("loaded" if "{module}" in sys.modules else "absent")
"""


@pytest.mark.parametrize("module, source, name", [
    # the shared vectorization effect, from the node family's header
    ("kalvor.nodes.boolean.scalar_to_boolean", "kalvor.base_types", "AutoSelectVectorization"),
    ("kalvor.nodes.number.float_ops", "kalvor.base_types", "AutoSelectVectorization"),
    ("kalvor.nodes.mesh.replicate_mesh_bundle", "kalvor.base_types", "AutoSelectDataType"),
    ("kalvor.nodes.number.scalar_range", "kalvor.sockets.info", "toListDataType"),
    ("kalvor.algorithms.lists.reverse", "kalvor.sockets.info", "getSocketClass"),
    # the node classes' bases
    ("kalvor.nodes.falloff.uniform_falloff", "kalvor.base_types", "KalvorNode"),
    ("kalvor.nodes.number.range_remap", "bpy.types", "Node"),
    # bound in the module's namespace as its body binds them
    ("kalvor.nodes.falloff.object_driven_falloff", "kalvor.events", "propertyChanged"),
    ("kalvor.algorithms.interpolations.implementations", "bpy.types", "FCurve"),
])
def test_a_missing_name_refuses_the_import(isolated, module, source, name):
    result = isolated(ATTEMPT.format(module=module, source=source, name=name))
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "refused: cannot import name '{}' from '{}'".format(name, source), "absent"]
