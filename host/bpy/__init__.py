"""Stand-in for the host application's Python interface, with what the native modules use of it."""

from . import props, types, utils  # noqa: F401

context = types.Context()
