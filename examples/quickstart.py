"""A typical request, end to end: find where a parameter falls on a sequence of points."""

import kalvor.build_probe  # noqa: F401  (importable exactly when the native build is present)
from kalvor.data_structures.lists.rawlist import RawList
from kalvor.utils.lists import findListSegment

print("native build present")
print("RawList:", RawList.__module__ + "." + RawList.__name__)
for amount, cyclic, parameter in [(5, False, 0.6), (4, True, 0.9), (5, False, 1.0)]:
    indices, factor = findListSegment(amount, cyclic, parameter)
    kind = "closed" if cyclic else "open"
    print(f"{amount} points, {kind}, parameter {parameter}: segment {indices}, factor {factor!r}")
