"""Host types that node classes derive from."""


class Node:
    """Base of every node class; the real host stores nodes in node trees."""
from ._fcurve import FCurve  # noqa: E402,F401
