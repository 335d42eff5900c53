"""Registering classes with the host: a node class's property annotations become properties."""

from . import props


def isRegistered(cls):
    return cls.__dict__.get("_kvRegistered", False)


def register_class(cls):
    if isRegistered(cls):
        raise ValueError("register_class(...): already registered as a subclass '{}'".format(
            cls.__name__))
    for klass in reversed(cls.__mro__):
        for attribute, value in klass.__dict__.get("__annotations__", {}).items():
            if isinstance(value, props._PropertyDeferred) and _declaredBy(cls, attribute) is klass:
                setattr(cls, attribute, props.NodeProperty(attribute, value))
    cls._kvRegistered = True


def _declaredBy(cls, attribute):
    """The most derived class that names the attribute; a registered property counts as its
    annotation's, so a subclass's own definition of the name wins over an inherited annotation."""
    for klass in cls.__mro__:
        value = klass.__dict__.get(attribute)
        if isinstance(value, props.NodeProperty):
            continue
        if value is not None or attribute in klass.__dict__.get("__annotations__", {}):
            return klass
    return None


def unregister_class(cls):
    if not isRegistered(cls):
        raise RuntimeError("unregister_class(...): missing bl_rna attribute from '{}'".format(
            cls.__name__))
    for attribute, value in list(cls.__dict__.items()):
        if isinstance(value, props.NodeProperty):
            delattr(cls, attribute)
    cls._kvRegistered = False
