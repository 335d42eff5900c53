"""Shared helpers of the polygon index list tests."""

from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList

A, B, C = (0, 1, 2), (2, 3, 4, 5), (5, 6, 7)


def layout(polygons):
    """The three fields as plain lists: indices, polyStarts, polyLengths."""
    return list(polygons.indices), list(polygons.polyStarts), list(polygons.polyLengths)


def back_to_back(polygons):
    """The fields that a list of these polygons (tuples) has."""
    indices, starts, lengths = [], [], []
    for polygon in polygons:
        starts.append(len(indices))
        lengths.append(len(polygon))
        indices.extend(polygon)
    return indices, starts, lengths


def make(*polygons):
    return PolygonIndexList.fromValues(list(polygons))


def contents(polygons):
    return [polygons[i] for i in range(len(polygons))]
