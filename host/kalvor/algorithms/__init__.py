"""The add-on's algorithms package. Generated lines reach its submodules as attributes of the
package (`algorithms.random`), so the package imports the ones they use."""

from . import random  # noqa: F401
