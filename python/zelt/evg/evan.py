"""The Evan event capture unit."""

from __future__ import annotations

import ctypes

from .._args import flag
from .._board import Board
from .._library import RECORDS, lib
from ..records import EvanEvent


class Evan(Board):
    def evan_enable(self, state: bool) -> bool:
        return bool(lib.EvgEvanEnable(self._p, flag("state", state)))

    def evan_get_enable(self) -> bool:
        return bool(lib.EvgEvanGetEnable(self._p))

    def evan_reset(self) -> None:
        lib.EvgEvanReset(self._p)

    def evan_reset_count(self) -> None:
        lib.EvgEvanResetCount(self._p)

    def evan_get_event(self) -> EvanEvent | None:
        """The oldest record, taken out; None when there is none."""
        evan = RECORDS["EvanStruct"]()
        if lib.EvgEvanGetEvent(self._p, ctypes.byref(evan)) != 0:
            return None
        return EvanEvent(evan.EventCode, evan.TimestampHigh << 32 | evan.TimestampLow)
