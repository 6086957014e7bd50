"""FP inputs, the diagnostic counters and the universal delay modules."""

from __future__ import annotations

from collections.abc import Callable

from .. import bits
from .._args import Bound, flag, index, optional
from .._board import Board, refused
from .._library import lib

_TTLIN = index("ttlin", bits.EVR_FPIN_COUNT)
_DBUS = Bound("dbus", 0, bits.EVR_FPINMAP_BACKDBUS >> bits.EVR_FPINMAP_BACKDBUS_SHIFT)
_IDX = index("idx", bits.EVR_DIAG_COUNT)
_DLYMOD = index("dlymod", bits.EVR_DELAY_MODULES)
# The library sends the low 10 bits of each delay.
_DLY0 = Bound("dly0", 0, bits.EVR_UDMWORD_DELAY)
_DLY1 = Bound("dly1", 0, bits.EVR_UDMWORD_DELAY)


class Inputs(Board):
    def set_ext_event(self, ttlin: int, code: int | None, enable: bool) -> None:
        """None (or a number that is no event code) keeps the code.
        OSError when the board does not keep the word."""
        self._checked(lib.EvrSetExtEvent, _TTLIN(ttlin), optional(code), flag("enable", enable))

    def set_back_event(self, ttlin: int, code: int | None, enable: bool) -> None:
        """None (or a number that is no event code) keeps the code.
        OSError when the board does not keep the word."""
        self._checked(lib.EvrSetBackEvent, _TTLIN(ttlin), optional(code), flag("enable", enable))

    def set_back_dbus(self, ttlin: int, dbus: int) -> None:
        """OSError when the board does not keep the word."""
        self._checked(lib.EvrSetBackDBus, _TTLIN(ttlin), _DBUS(dbus))

    def clear_diag_counters(self) -> None:
        lib.EvrClearDiagCounters(self._p)

    def enable_diag_counters(self, enable: bool) -> None:
        lib.EvrEnableDiagCounters(self._p, flag("enable", enable))

    def get_diag_counter(self, idx: int) -> int:
        return lib.EvrGetDiagCounter(self._p, _IDX(idx))

    def univ_dly_enable(self, dlymod: int, enable: bool) -> None:
        lib.EvrUnivDlyEnable(self._p, _DLYMOD(dlymod), flag("enable", enable))

    def univ_dly_set_delay(self, dlymod: int, dly0: int, dly1: int) -> None:
        """dly0 and dly1 0..1023, which the library would cut to 10 bits."""
        lib.EvrUnivDlySetDelay(self._p, _DLYMOD(dlymod), _DLY0(dly0), _DLY1(dly1))

    def _checked(self, fn: Callable[..., int], ttlin: int, *args: int) -> None:
        if fn(self._p, ttlin, *args) < 0:
            raise refused(f"{fn.__name__}: the board did not keep FPInMap[{ttlin}]")
