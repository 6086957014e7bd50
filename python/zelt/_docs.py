"""Docstrings of the methods, from the comments of the C headers."""

from __future__ import annotations

import inspect
import re
from collections.abc import Callable

from . import _api, _names

_TAGS = {"brief": "", "return": "Returns: ", "returns": "Returns: ", "note": "Note: ",
         "warning": "Warning: "}


def render(comment: str, has: Callable[[str], bool] = lambda name: True) -> str:
    """A header comment as plain text: Doxygen's tags become words, and a
    parameter is kept only where has(its Python name) says so (the register
    block and the descriptor are the object's)."""
    out: list[str] = []
    keep = True  # whether the lines of the current tag are kept
    comment = re.sub(r"[@\\]p\s+(\w+)", lambda m: _names.parameter(m.group(1)), comment)
    for line in re.sub(r"[@\\](?:c|ref)\s+(\w+)", r"\1", comment).splitlines():
        tag = re.match(r"[@\\](\w+)(?:\[\w+\])?\s*(.*)", line)
        if tag and tag.group(1) == "param":
            name, _, text = tag.group(2).partition(" ")
            keep = has(_names.parameter(name))
            line = f"{_names.parameter(name)}: {text.strip()}"
        elif tag and tag.group(1) in _TAGS:
            keep = True
            line = _TAGS[tag.group(1)] + tag.group(2)
        elif tag and tag.group(1) in ("code", "endcode"):
            continue
        elif line[:1] == " ":
            line = "  " + line.strip()  # a tag's next lines
        elif not line:
            keep = True
        if keep:
            out.append(line)
    return "\n".join(out).strip()


def attach(cls: type, board: str) -> None:
    """Gives each method of cls that stands for a C operation of the board
    (and is the board's own, not one that both boards share) the
    operation's header comment, what the method does differently in
    Python, and the C prototype."""
    for c_name, (_returns, _params, comment, prototype) in _api.FUNCTIONS.items():
        fn = getattr(cls, _names.method(c_name), None) if c_name.startswith(board) else None
        if fn is None or not fn.__module__.startswith(cls.__module__):
            continue
        own = inspect.signature(fn).parameters
        parts = [render(comment, own.__contains__), f"C: {prototype}"]
        if fn.__doc__:
            parts.insert(1, "In Python: " + inspect.cleandoc(fn.__doc__))
        fn.__doc__ = "\n\n".join(p for p in parts if p)
