"""What the boards saw: every register access since the last clear()."""

from __future__ import annotations

import builtins
import ctypes
from typing import NamedTuple

from .._args import flag
from ._lib import RECORDS, call, lib, text


class Access(NamedTuple):
    board: str  # "evg0", "evr0", ...
    offset: int  # byte offset in the window
    width: int  # 8, 16 or 32
    dir: str  # "R" or "W"
    value: int  # the register's value, in its own bit order

    def line(self) -> str:
        """The access as the trace file shows it: "evr0 W 32 0x0004 0x80000000"."""
        a = RECORDS["zelt_sim_access"](self.board.encode(), self.offset, self.width,
                                       self.dir.encode(), self.value)
        return text("trace_line", ctypes.byref(a))


def list() -> builtins.list[Access]:
    """Every access since the last clear, in order."""
    n = count()
    raw = (RECORDS["zelt_sim_access"] * n)()
    got = lib().zelt_sim_trace_read(0, raw, n)
    return [Access(a.board.decode(), a.offset, a.width, a.dir.decode(), a.value)
            for a in raw[:got]]


def at(offset: int, board: str = "") -> builtins.list[Access]:
    """The accesses to one offset, of one board or (board "") of any."""
    return [a for a in list() if a.offset == offset and board in ("", a.board)]


def count() -> int:
    """How many accesses list() would return."""
    return lib().zelt_sim_trace_count()


def clear() -> None:
    """Forgets the accesses so far."""
    call("trace_clear")


def enable(on: bool) -> None:
    """Keeping accesses in memory switched off (and on) for long runs; the
    trace file, if any, is written either way."""
    call("trace_enable", flag("on", on))
