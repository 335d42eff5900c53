"""The node mix-in inside the host application itself.

There a node's `inputs` and `outputs` are the host's own socket collections (read-only attributes),
sockets are instances of registered socket classes, and the Python object of a node is made anew on
every access: what the mix-in keeps per node (socket effects, the rebuild flags) is held here by the
node's address. `register()` registers one socket class per data type and a node tree for the
nodes, as the add-on does when it is enabled; `unregister()` takes them out again.
"""

import bpy
import mathutils

from .sockets import info

TREE_IDNAME = "kv_NodeTree"

_nodeState = {}  # node address: {"effects": [...], "rebuilding": bool, "rebuildAgain": bool}


def _state(node):
    return _nodeState.setdefault(node.as_pointer(), {"effects": [], "rebuilding": False, "rebuildAgain": False})


def _stateProperty(key):
    def get(self):
        return _state(self)[key]

    def set(self, value):
        _state(self)[key] = value

    return property(get, set)


def socketIdName(dataType):
    return "kv_" + dataType.replace(" ", "") + "Socket"


_VALUE_TYPES = ("Float", "Falloff", "Integer", "Boolean", "Vector")


# Data types whose socket holds a value of its own while unlinked: the host property holding it.
def _valueProperty(dataType):
    if dataType in ("Float", "Falloff"):
        return bpy.props.FloatProperty(default=1.0 if dataType == "Falloff" else 0.0)
    if dataType == "Integer":
        return bpy.props.IntProperty()
    if dataType == "Boolean":
        return bpy.props.BoolProperty()
    if dataType == "Vector":
        return bpy.props.FloatVectorProperty(size=3, subtype="XYZ")
    return None


class _SocketMixin:
    """What the add-on's code asks of a socket, over the host's socket."""

    @classmethod
    def getDefaultValue(cls):
        return info.getSocketClass(cls.dataType).getDefaultValue()

    @property
    def isOutput(self):
        return self.is_output

    @property
    def _value(self):
        return self.value if self.dataType in _VALUE_TYPES else None

    @_value.setter
    def _value(self, value):
        if value is not None and self.dataType in _VALUE_TYPES:
            self.value = value

    def setRange(self, minValue, maxValue):
        self.minValue, self.maxValue = minValue, maxValue
        if self.dataType in ("Float", "Integer"):
            self.value = min(max(self.value, minValue), maxValue)

    def getValue(self):
        if self.dataType == "Falloff":
            from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
            return UniformFalloff(self.value)
        if self.dataType == "Vector":
            return mathutils.Vector(self.value)
        if self.dataType in _VALUE_TYPES:
            return self.value
        return self.getDefaultValue()

    def draw(self, context, layout, node, text):
        if self.dataType in _VALUE_TYPES and not (self.is_output or self.is_linked):
            layout.prop(self, "value", text=text)
        else:
            layout.label(text=text)

    def draw_color(self, context, node):
        return (0.6, 0.6, 0.6, 1.0)


def _socketClass(dataType):
    annotations = {
        "defaultDrawType": bpy.props.StringProperty(default="TEXT_PROPERTY"),
        "dataIsModified": bpy.props.BoolProperty(),
        "minValue": bpy.props.FloatProperty(default=float("-inf")),
        "maxValue": bpy.props.FloatProperty(default=float("inf")),
    }
    value = _valueProperty(dataType)
    if value is not None:
        annotations["value"] = value
    return type(socketIdName(dataType).replace("kv_", "Kv"), (bpy.types.NodeSocket, _SocketMixin), {
        "bl_idname": socketIdName(dataType), "bl_label": dataType, "dataType": dataType,
        "__annotations__": annotations, "__module__": __name__})


class NodeTree(bpy.types.NodeTree):
    bl_idname = TREE_IDNAME
    bl_label = "Kalvor Nodes"
    bl_icon = "NODETREE"


_CLASSES = [NodeTree] + [_socketClass(dataType) for dataType in info._CLASSES]


def register():
    for cls in _CLASSES:
        bpy.utils.register_class(cls)


def unregister():
    for cls in reversed(_CLASSES):
        bpy.utils.unregister_class(cls)
    _nodeState.clear()


# The mix-in's socket handling, as the host needs it.

def _setUpSockets(self):
    _nodeState[self.as_pointer()] = {"effects": [], "rebuilding": False, "rebuildAgain": False}


def _describe(sockets):
    return [(s.bl_idname, s.name, s.identifier, s.dataType, s._value) for s in sockets]


def _restore(sockets, descriptions, replaced=None):
    sockets.clear()
    for idName, name, identifier, dataType, value in descriptions:
        socket = sockets.new(idName, name, identifier=identifier)
        if replaced is not None:
            original = replaced.get(identifier)
            if original is not None and original[0] == dataType:
                socket._value = original[1]
        else:
            socket._value = value


def _rebuildOnce(self, create):
    previous = (_describe(self.inputs), _describe(self.outputs))
    effects = list(self._socketEffects)
    self.inputs.clear()
    self.outputs.clear()
    self._socketEffects = []
    try:
        create()
    except Exception:
        import traceback
        _restore(self.inputs, previous[0])
        _restore(self.outputs, previous[1])
        self._socketEffects = effects
        traceback.print_exc()
        return False
    for sockets, old in ((self.inputs, previous[0]), (self.outputs, previous[1])):
        kept = {identifier: (dataType, value) for _, _, identifier, dataType, value in old}
        for socket in sockets:
            original = kept.get(socket.identifier)
            if original is not None and original[0] == socket.dataType:
                socket._value = original[1]
    return True


def _newSocket(self, sockets, isOutput, dataType, name, identifier, options):
    from .base_types import _checkSocketCall, _setOptions
    _checkSocketCall(dataType, name, identifier, options)
    info.getSocketClass(dataType)  # an unknown data type raises KeyError, as in the stand-in
    if any(socket.identifier == identifier for socket in sockets):
        raise ValueError("a socket with the identifier {!r} exists already".format(identifier))
    if "value" in options and dataType not in _VALUE_TYPES:
        raise TypeError("a {!r} socket holds no value of its own".format(dataType))
    socket = sockets.new(socketIdName(dataType), name, identifier=identifier)
    _setOptions(socket, options)
    return socket


def adapt(nodeMixIn):
    """Gives the mix-in the host's sockets and per-node state."""
    nodeMixIn._setUpSockets = _setUpSockets
    nodeMixIn._rebuildOnce = _rebuildOnce
    nodeMixIn._newSocket = _newSocket
    nodeMixIn._socketEffects = _stateProperty("effects")
    nodeMixIn._rebuilding = _stateProperty("rebuilding")
    nodeMixIn._rebuildAgain = _stateProperty("rebuildAgain")
