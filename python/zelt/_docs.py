"""Docstrings of the methods, from the comments of the C headers."""

from __future__ import annotations

import re

from . import _api, _names

_REGISTER_BLOCK = ("pEg", "pEr")  # self, on the Python side


def render(comment: str) -> str:
    """A header comment as plain text; Doxygen tags become words."""
    out = []
    for line in comment.splitlines():
        m = re.match(r"[@\\](\w+)(?:\[\w+\])?\s*(.*)", line)
        if not m:
            out.append(line)
            continue
        tag, rest = m.groups()
        if tag == "brief":
            out.append(rest)
        elif tag == "param":
            name, _, text = rest.partition(" ")
            if name not in _REGISTER_BLOCK:
                out.append(f"{_names.parameter(name)}: {text.strip()}")
        elif tag in ("return", "returns"):
            out.append(f"Returns: {rest}")
        else:
            out.append(f"{tag.capitalize()}: {rest}")
    return "\n".join(out).strip()


def attach(cls: type, board: str) -> None:
    """Gives each method of cls that stands for a C operation of the board
    (and is the board's own, not one that both boards share) the
    operation's header comment, its own words, and the C prototype."""
    for c_name, (_returns, _params, comment, prototype) in _api.FUNCTIONS.items():
        fn = getattr(cls, _names.method(c_name), None) if c_name.startswith(board) else None
        if fn is None or not fn.__module__.startswith(cls.__module__):
            continue
        parts = [render(comment), (fn.__doc__ or "").strip(), f"C: {prototype}"]
        fn.__doc__ = "\n\n".join(p for p in parts if p)
