"""How C names become Python names."""

from __future__ import annotations

import re

BOARDS = ("Evg", "Evr")

_WORD = re.compile(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z0-9]+|[A-Z]+")


def method(c_name: str) -> str:
    """EvrSetFIFOEvent -> set_fifo_event: the board prefix dropped and the
    rest in snake_case, where a one-letter word joins the next one
    (EvgSendDBuf -> send_dbuf, EvgSetDBusMap -> set_dbus_map)."""
    words = _WORD.findall(c_name.removeprefix(c_name[:3] if c_name[:3] in BOARDS else ""))
    joined: list[str] = []
    for w in words:
        if joined and len(joined[-1]) == 1:
            joined[-1] += w
        else:
            joined.append(w)
    return "_".join(w.lower() for w in joined)


# Parameters that Python names otherwise: a board object takes its device node as path.
_RENAMED = {"device_name": "path"}


def parameter(c_name: str) -> str:
    """useRF -> use_rf, map_reset_ena -> map_reset_ena."""
    return _RENAMED.get(c_name) or re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", c_name).lower()
