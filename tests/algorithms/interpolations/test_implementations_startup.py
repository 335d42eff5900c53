"""What the curve library's start-up publishes, in order, and how it fails without the host's FCurve."""

import bpy.types
import kalvor.algorithms.interpolations.implementations as lib

ORDER = ["Linear", "PowerIn", "PowerOut", "PowerInOut"] + [
    family + suffix
    for family in ("Exponential", "Circular", "Elastic", "Bounce", "Back", "Sin")
    for suffix in ("InterpolationCore", "In", "Out", "InOut")
] + ["Mixed", "PyInterpolation", "CachedInterpolation", "FCurveMapping", "FCurve"]


def test_classes_are_published_in_order_then_fcurve():
    assert [name for name in vars(lib) if not name.startswith("__")] == ORDER
    assert len(ORDER) == 33
    assert lib.FCurve is bpy.types.FCurve


def test_qualified_class_names():
    assert lib.BounceOut.__module__ == "kalvor.algorithms.interpolations.implementations"
    assert lib.BounceOut.__qualname__ == "BounceOut"


def test_without_the_hosts_fcurve_the_import_fails(isolated):
    result = isolated("""
        import bpy.types
        del bpy.types.FCurve
        import sys
        try:
            import kalvor.algorithms.interpolations.implementations
        except ImportError as error:
            print("ImportError", error)
        print("kalvor.algorithms.interpolations.implementations" in sys.modules)
        try:
            import kalvor.algorithms.interpolations.presets
        except ImportError:
            print("presets fail too")
    """)
    assert result.stdout.split("\n")[:3] == [
        "ImportError cannot import name 'FCurve' from 'bpy.types'", "False", "presets fail too"]


def test_presets_alone_bring_in_the_library(isolated):
    result = isolated("""
        import sys
        from kalvor.algorithms.interpolations.presets import getInterpolationPreset
        print(getInterpolationPreset("BOUNCE", False, True)(0.5))
        print("kalvor.algorithms.interpolations.implementations" in sys.modules)
    """)
    assert result.stdout.split() == ["0.48641304347826086", "True"], result.stderr
