"""What the two random nodes share: setup and duplicate draw the new node's seed through its own
randomizeNodeSeed and return None, whatever an override returns."""

import pytest

from kalvor.nodes.number.random_scalar import RandomScalarNode
from kalvor.nodes.vector.random_triple import RandomTripleNode


@pytest.mark.parametrize("base", [RandomScalarNode, RandomTripleNode])
@pytest.mark.parametrize("hook", [lambda node: node.setup(), lambda node: node.duplicate(node)],
                         ids=["setup", "duplicate"])
def test_hooks_run_an_override_and_return_none(base, hook):
    class Answering(base):
        def randomizeNodeSeed(self):
            self.nodeSeed = 7
            return "drawn"

    node = Answering()
    node.nodeSeed = 1
    assert hook(node) is None
    assert node.nodeSeed == 7
