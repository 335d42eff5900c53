"""The add-on's rotations package: re-exports of the native direction rotation."""

from .direction_rotation import (
    directionToMatrix,
    directionsToMatrices,
    eulerToDirection,
    eulersToDirections,
)

__all__ = ["directionToMatrix", "directionsToMatrices", "eulerToDirection", "eulersToDirections"]
