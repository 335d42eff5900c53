"""Stand-in for the host application's Python interface, with what the native modules use of it."""

from . import props, types  # noqa: F401
