"""The add-on's node mix-in and socket effects.

`KalvorNode` is the second base of every node class, after bpy.types.Node. It answers the host's
hooks (init, copy, draw_buttons, draw_buttons_ext, draw_label) with the node's own `setup`,
`duplicate`, `create`, `draw`, `drawAdvanced` and `drawLabel`, and gives `create` the socket calls.
"""

import sys
import traceback

from .sockets.info import getSocketClass, isList

_SOCKET_OPTIONS = ("minValue", "maxValue", "value", "hide", "defaultDrawType", "dataIsModified")
_DRAW_TYPES = ("TEXT_PROPERTY", "PROPERTY_ONLY", "TEXT_ONLY", "PREFER_PROPERTY")
_REBUILD_LIMIT = 10


class SocketList:
    """A node's inputs or outputs: by position, or by identifier (then by name) like the host's."""

    def __init__(self, sockets=()):
        self._sockets = list(sockets)

    def __len__(self):
        return len(self._sockets)

    def __iter__(self):
        return iter(self._sockets)

    def __getitem__(self, key):
        if isinstance(key, str):
            socket = self.get(key)
            if socket is None:
                raise KeyError("no socket {!r}".format(key))
            return socket
        return self._sockets[key]

    def get(self, key, default=None):
        for attribute in ("identifier", "name"):
            for socket in self._sockets:
                if getattr(socket, attribute) == key:
                    return socket
        return default

    def _append(self, socket):
        if any(existing.identifier == socket.identifier for existing in self._sockets):
            raise ValueError("a socket with the identifier {!r} exists already".format(socket.identifier))
        self._sockets.append(socket)


def _description(description):
    if not isinstance(description, tuple) or len(description) not in (3, 4):
        raise TypeError("a socket description is (data type, name, identifier[, options]), "
                        "not {!r}".format(description))
    options = description[3] if len(description) == 4 else {}
    if not isinstance(options, dict):
        raise TypeError("socket options must be a dict, not {}".format(type(options).__name__))
    return description[:3], options


def _checkSocketCall(dataType, name, identifier, options):
    for text in (dataType, name, identifier):
        if not isinstance(text, str):
            raise TypeError("socket data type, name and identifier are str, not {}".format(
                type(text).__name__))
    unknown = set(options) - set(_SOCKET_OPTIONS)
    if unknown:
        raise TypeError("unknown socket option {!r}".format(sorted(unknown)[0]))


def _setOptions(socket, options):
    for option in _SOCKET_OPTIONS:
        if option not in options:
            continue
        value = options[option]
        if option == "defaultDrawType" and value not in _DRAW_TYPES:
            raise ValueError("unknown draw type {!r}".format(value))
        if option in ("hide", "dataIsModified"):
            value = bool(value)
        setattr(socket, option, value)


class KalvorNode:
    """Mix-in of every node class."""

    # Host hooks.

    def init(self, context):
        self._setUpSockets()
        setup = getattr(self, "setup", None)
        if setup is not None:
            setup()
        self.updateSockets()

    def copy(self, sourceNode):
        self._setUpSockets()
        duplicate = getattr(self, "duplicate", None)
        if duplicate is not None:
            duplicate(sourceNode)
        self.updateSockets()
        for own, source in ((self.inputs, sourceNode.inputs), (self.outputs, sourceNode.outputs)):
            for socket in own:
                original = source.get(socket.identifier)
                if original is not None and original.dataType == socket.dataType:
                    socket._value = original._value

    def draw_buttons(self, context, layout):
        draw = getattr(self, "draw", None)
        if draw is not None:
            draw(layout)

    def draw_buttons_ext(self, context, layout):
        drawAdvanced = getattr(self, "drawAdvanced", None)
        if drawAdvanced is not None:
            drawAdvanced(layout)

    def draw_label(self):
        labelType = getattr(self, "dynamicLabelType", "NONE")
        if labelType == "ALWAYS" or (labelType == "HIDDEN_ONLY" and self.hide):
            return self.drawLabel()
        return self.bl_label

    # Sockets, called by create.

    def newInput(self, dataType, name, identifier, **options):
        return self._newSocket(self.inputs, False, dataType, name, identifier, options)

    def newOutput(self, dataType, name, identifier, **options):
        return self._newSocket(self.outputs, True, dataType, name, identifier, options)

    def newInputGroup(self, selector, single, list):
        (dataType, name, identifier), options = _description(list if selector else single)
        return self.newInput(dataType, name, identifier, **options)

    def newOutputGroup(self, selector, single, list):
        (dataType, name, identifier), options = _description(list if selector else single)
        return self.newOutput(dataType, name, identifier, **options)

    def newSocketEffect(self, effect):
        self._socketEffects.append(effect)

    def updateSockets(self, context=None):
        """Builds the sockets again through create. Sockets that keep their identifier and data
        type keep their value; a create that fails leaves the previous sockets in place."""
        if not hasattr(self, "_socketEffects"):
            self._setUpSockets()
        if self._rebuilding:
            self._rebuildAgain = True  # a property set inside create: settle after it returns
            return
        create = getattr(self, "create", None)
        if create is None:
            return
        self._rebuilding = True
        try:
            for _ in range(_REBUILD_LIMIT):
                self._rebuildAgain = False
                if not self._rebuildOnce(create) or not self._rebuildAgain:
                    return
            raise RuntimeError("the sockets of {} do not settle".format(self.bl_idname))
        finally:
            self._rebuilding = False

    # Internals.

    def _setUpSockets(self):
        self.inputs = SocketList()
        self.outputs = SocketList()
        self._socketEffects = []
        self._rebuilding = False
        self._rebuildAgain = False

    def _rebuildOnce(self, create):
        previous = (self.inputs, self.outputs, self._socketEffects)
        self.inputs, self.outputs, self._socketEffects = SocketList(), SocketList(), []
        try:
            create()
        except Exception:
            # The host prints what an update callback raises and goes on.
            self.inputs, self.outputs, self._socketEffects = previous
            traceback.print_exc()
            return False
        for own, old in ((self.inputs, previous[0]), (self.outputs, previous[1])):
            for socket in own:
                original = old.get(socket.identifier)
                if original is not None and original.identifier == socket.identifier \
                        and original.dataType == socket.dataType:
                    socket._value = original._value
        return True

    def _newSocket(self, sockets, isOutput, dataType, name, identifier, options):
        _checkSocketCall(dataType, name, identifier, options)
        socket = getSocketClass(dataType)(self, isOutput, name, identifier)
        _setOptions(socket, options)
        sockets._append(socket)
        return socket


class AutoSelectVectorization:
    """Keeps Boolean properties in step with whether lists reach the inputs they belong to."""

    def __init__(self):
        self.inputs = []   # (node, property name, socket identifier, dependencies)
        self.outputs = []  # (node, property groups, socket identifier)

    def input(self, node, propertyName, socket, dependencies=()):
        self.inputs.append((node, propertyName, socket.identifier, tuple(dependencies)))

    def output(self, node, properties, socket):
        groups = [[properties]] if isinstance(properties, str) else [list(group) for group in properties]
        self.outputs.append((node, groups, socket.identifier))

    def apply(self, linkedDataTypes):
        """Sets the properties from the data types linked to the inputs; True when one changed.
        An input whose dependencies are not all lists stays a single value."""
        for node, propertyName, identifier, dependencies in self.inputs:
            linked = linkedDataTypes.get(identifier)
            if linked is None:
                continue
            useList = isList(linked) and all(getattr(node, name) for name in dependencies)
            if getattr(node, propertyName) != useList:
                setattr(node, propertyName, useList)
                return True
        return False


class AutoSelectDataType:
    """Keeps a string property at the data type linked to its sockets, out of `use`."""

    def __init__(self, propertyName, sockets, use, default):
        self.propertyName = propertyName
        self.sockets = [(socket.node, socket.identifier) for socket in sockets]
        self.use = list(use)
        self.default = default

    def apply(self, linkedDataTypes):
        for node, identifier in self.sockets:
            chosen = linkedDataTypes.get(identifier)
            if chosen not in self.use:
                chosen = self.default
            if getattr(node, self.propertyName) != chosen:
                setattr(node, self.propertyName, chosen)
                return True
        return False


# Inside the host application its own sockets and node objects take the stand-in's place.
if "mathutils" in sys.builtin_module_names:
    from . import host_sockets

    host_sockets.adapt(KalvorNode)
