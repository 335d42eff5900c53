import kalvor.build_probe as probe


def test_documentation_is_the_three_line_text():
    assert probe.__doc__ == (
        "\nThis module has no content. It just exists to have an easy way to check if\n"
        "the user uses an compiled or uncompiled version of the addon.\n")


def test_has_nothing_beyond_the_standard_module_attributes():
    public = {name for name in vars(probe) if not name.startswith("__")}
    assert public == set()
