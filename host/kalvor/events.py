"""The add-on's update events. The real add-on schedules a new run of the tree or a new program;
this stand-in counts the requests, so a caller can see that one was made."""

requests = {"propertyChanged": 0, "executionCodeChanged": 0}


def propertyChanged(self=None, context=None):
    """Update callback of properties that change a node's result but not its sockets."""
    requests["propertyChanged"] += 1


def executionCodeChanged(self=None, context=None):
    """Update callback of properties that change a node's lines."""
    requests["executionCodeChanged"] += 1
