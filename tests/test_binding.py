"""The binding contract between modules: declaration texts, instance sizes, missing siblings."""

import sys

import pytest

import _kvtest


def test_declaration_texts_are_generated_from_the_types():
    assert _kvtest.declarationTexts() == (
        "void (long, int, float, long *, float *)",
        "double (double, double)",
        "PyObject *(PyObject *, char **, const float *)",
        "double",
    )


def test_bind_against_another_declaration_names_both():
    with pytest.raises(ImportError) as error:
        _kvtest.bindWrongDeclaration()
    text = str(error.value)
    assert "findListSegment_LowLevel" in text
    assert "void (long, int, double, long *, float *)" in text
    assert "void (long, int, float, long *, float *)" in text


def test_bind_of_a_missing_function_fails():
    with pytest.raises(ImportError, match="does not export findListSegmentTwice"):
        _kvtest.bindMissingFunction()


def test_bind_against_another_instance_size_fails():
    with pytest.raises(TypeError, match="RawList size changed"):
        _kvtest.bindWrongSize()


def test_module_with_a_mismatched_sibling_fails_to_import(isolated):
    # A sibling that publishes findListSegment_LowLevel under another declaration: the test module
    # (which binds it at start-up, as any sibling does) must refuse to import and leave nothing behind.
    result = isolated("""
        import sys, types
        fake = types.ModuleType("kalvor.utils.lists")
        import kalvor.utils.lists as real
        fake.__kv_exports__ = dict(real.__kv_exports__)
        fake.__kv_exports__["findListSegment_LowLevel"] = real.__kv_exports__["findListSegment"]
        sys.modules["kalvor.utils.lists"] = fake
        try:
            import _kvtest
        except ImportError as error:
            print("refused:", error)
        print("_kvtest" in sys.modules)
    """)
    assert result.returncode == 0, result.stderr
    assert "refused:" in result.stdout and "PyObject *(long, int, float)" in result.stdout
    assert result.stdout.strip().endswith("False")


def test_start_up_reporting_success_with_an_error_pending_fails_and_leaves_nothing():
    with pytest.raises(RuntimeError, match="left pending"):
        _kvtest.startWithPendingError()
    assert "_kvtest_pending" not in sys.modules
