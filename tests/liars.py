"""Values whose length lies, for the hostile tests."""


def lying(length, items=(1, 2, 3)):
    """A value whose len() answers `length` while it yields and indexes only `items`."""

    class Liar:
        def __len__(self):
            return length

        def __iter__(self):
            return iter(items)

        def __getitem__(self, i):
            return items[i]

    return Liar()


def hinting(hint, items=(1, 2, 3)):
    """An iterable without len() whose __length_hint__ answers `hint`."""

    class Hinter:
        def __length_hint__(self):
            return hint

        def __iter__(self):
            return iter(items)

    return Hinter()
