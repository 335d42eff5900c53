"""A small tree executor: runs one node the way the tree's program does, in the node's execution
form, and makes nodes from search entries."""

import ast
import importlib

import mathutils

import kalvor.algorithms
from kalvor.data_structures.lists.rawlist import RawList
from kalvor.sockets import info

_EFFECT_ROUNDS = 10


def runNode(node, inputs=None, linked=None, bake=False):
    """Runs `node` once. `inputs` maps input identifiers to the values linked to them; the other
    inputs get their socket's own value. `linked` maps input identifiers to the data type of what
    is linked there; the node's socket effects see it first. With `bake`, the node's bake lines
    run next, as when the tree bakes. Returns the outputs by identifier. A value that does not fit
    its socket (a list in a single-value socket, a single value in a list socket) is refused: a
    link of the socket's data type never brings one."""
    inputs = dict(inputs or {})
    linked = dict(linked or {})
    applySocketEffects(node, linked)
    identifiers = [socket.identifier for socket in node.inputs]
    unknown = sorted(set(inputs) - set(identifiers))
    if unknown:
        # The sockets follow the node's properties and what is linked: name the ones it has now.
        raise KeyError("{} has no input {!r}; its inputs are now {}".format(
            node.bl_idname, unknown[0], ", ".join(map(repr, identifiers)) or "none"))
    for socket in node.inputs:
        if socket.identifier in inputs:
            _checkFits(node, socket, inputs[socket.identifier], linked)
    values = [inputs[socket.identifier] if socket.identifier in inputs else socket.getValue()
              for socket in node.inputs]
    outputs = _execute(node, identifiers, values)
    if bake and hasattr(type(node), "getBakeCode"):
        _runBakeLines(node, identifiers, values, outputs)
    return outputs


def _checkFits(node, socket, value, linked):
    dataType = socket.dataType
    if info.isList(dataType):
        expected = type(socket.getDefaultValue())
        if isinstance(value, expected):
            return
        raise TypeError("{}: input {!r} ({}) expected {}, got {}".format(
            node.bl_idname, socket.identifier, dataType, expected.__name__, type(value).__name__))
    if not _isList(value):
        return
    message = "{}: input {!r} ({}) expected a single value, got {}".format(
        node.bl_idname, socket.identifier, dataType, type(value).__name__)
    listType = _listDataType(dataType)
    if listType is not None and socket.identifier not in linked:
        message += "; if a list is linked there, say so: linked={{{!r}: {!r}}}".format(
            socket.identifier, listType)
    raise TypeError(message)


# Typed lists, and whatever the registry's list data types hold.
def _isList(value):
    if isinstance(value, RawList):
        return True
    return any(isinstance(value, type(info.getSocketClass(dataType).getDefaultValue()))
               for dataType in info.listDataTypes())


def _listDataType(dataType):
    try:
        return info.toListDataType(dataType)
    except ValueError:
        return None


def _execute(node, identifiers, values):
    cls = type(node)
    if hasattr(cls, "getExecutionFunctionName"):
        name = node.getExecutionFunctionName()
        if name is not None:
            return _outputs(node, getattr(node, name)(*values))
        if not hasattr(cls, "getExecutionCode"):
            raise RuntimeError("{} names no execution function".format(node.bl_idname))
        return _runLines(node, identifiers, values)
    if hasattr(cls, "getExecutionCode"):
        return _runLines(node, identifiers, values)
    if hasattr(cls, "execute"):
        return _outputs(node, node.execute(*values))
    raise RuntimeError("{} has no execution form".format(node.bl_idname))


def applySocketEffects(node, linked):
    """Lets the node's socket effects see what is linked, until the sockets settle."""
    for _ in range(_EFFECT_ROUNDS):
        if not any(effect.apply(linked) for effect in list(node._socketEffects)):
            return
    raise RuntimeError("the socket effects of {} do not settle".format(node.bl_idname))


def executionLines(node):
    return _lines(node.getExecutionCode(), "execution")


def bakeLines(node):
    return _lines(node.getBakeCode(), "bake")


def _lines(lines, kind):
    lines = [lines] if isinstance(lines, str) else list(lines)
    for line in lines:
        if not isinstance(line, str):
            raise TypeError("{} lines are str, not {}".format(kind, type(line).__name__))
    return lines


def _scope(node, identifiers, values):
    scope = {"self": node, "algorithms": kalvor.algorithms,
             "Matrix": mathutils.Matrix, "Vector": mathutils.Vector}
    getUsedModules = getattr(node, "getUsedModules", None)
    for name in (getUsedModules() if getUsedModules is not None else ()):
        importlib.import_module(name)
        top = name.partition(".")[0]
        scope[top] = importlib.import_module(top)
    scope.update(zip(identifiers, values))
    return scope


def _runSource(node, lines, kind, scope):
    source = "\n".join(lines)
    exec(compile(source, "<{} {} lines>".format(node.bl_idname, kind), "exec"), scope)


# The tree's program has run the node's own step before: its outputs are variables too.
def _runBakeLines(node, identifiers, values, outputs):
    scope = _scope(node, identifiers, values)
    scope.update(outputs)
    _runSource(node, bakeLines(node), "bake", scope)


def _runLines(node, identifiers, values):
    scope = _scope(node, identifiers, values)
    _runSource(node, executionLines(node), "execution", scope)
    outputs = {}
    for socket in node.outputs:
        if socket.identifier not in scope:
            raise RuntimeError("the lines of {} did not assign {!r}".format(
                node.bl_idname, socket.identifier))
        outputs[socket.identifier] = scope[socket.identifier]
    return outputs


def _outputs(node, result):
    sockets = list(node.outputs)
    if len(sockets) == 1:
        return {sockets[0].identifier: result}
    if len(sockets) == 0:
        return {}
    if not isinstance(result, tuple) or len(result) != len(sockets):
        raise ValueError("{} returned {!r} for {} outputs".format(node.bl_idname, result, len(sockets)))
    return {socket.identifier: value for socket, value in zip(sockets, result)}


def searchEntries(nodeClass):
    """The node search's entries for a class: (text, settings), its label first unless it is
    offered only through its tags."""
    entries = [] if getattr(nodeClass, "onlySearchTags", False) else [(nodeClass.bl_label, {})]
    for tag in getattr(nodeClass, "searchTags", ()):
        entries.append((tag, {}) if isinstance(tag, str) else (tag[0], dict(tag[1])))
    return entries


def createFromSearch(nodeClass, text):
    """Makes a node as choosing `text` in the search does; the settings' values are Python
    literals, read as such and never run."""
    for entryText, settings in searchEntries(nodeClass):
        if entryText == text:
            node = nodeClass()
            for propertyName, source in settings.items():
                setattr(node, propertyName, ast.literal_eval(source))
            return node
    raise KeyError("no search entry {!r} for {}".format(text, nodeClass.bl_idname))
