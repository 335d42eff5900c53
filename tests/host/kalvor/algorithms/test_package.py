"""The algorithms package: generated lines reach `algorithms.random` through the package alone."""


def test_random_is_an_attribute_of_the_package(isolated):
    result = isolated("""
        import kalvor.algorithms as algorithms
        print(algorithms.random.uniformRandomScalarWithTwoSeeds(1, 2, 0.0, 1.0) ==
              __import__("kalvor.algorithms.random").algorithms.random.uniformRandomScalarWithTwoSeeds(1, 2, 0, 1))
        """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "True"
