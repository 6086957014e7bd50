"""The event FIFO and the timestamp counters."""

from __future__ import annotations

import ctypes

from .. import bits
from .._args import flag, word
from .._board import Board
from .._library import RECORDS, lib
from ..records import FIFOEvent


class Fifo(Board):
    def clear_fifo(self) -> bits.EvrControl:
        return bits.EvrControl(word(lib.EvrClearFIFO(self._p)))

    def enable_fifo(self, enable: bool) -> bool:
        """Returns get_fifo_state(): True while the FIFO is stopped."""
        return bool(lib.EvrEnableFIFO(self._p, flag("enable", enable)))

    def get_fifo_state(self) -> bool:
        """True while the FIFO is stopped (Status FIFOSTOP)."""
        return bool(lib.EvrGetFIFOState(self._p))

    def enable_fifo_stop_event(self, enable: bool) -> bool:
        return bool(lib.EvrEnableFIFOStopEvent(self._p, flag("enable", enable)))

    def get_fifo_stop_event(self) -> bool:
        return bool(lib.EvrGetFIFOStopEvent(self._p))

    def get_fifo_event(self) -> FIFOEvent | None:
        """The oldest event, taken out of the FIFO; None when it is empty."""
        fe = RECORDS["FIFOEvent"]()
        if lib.EvrGetFIFOEvent(self._p, ctypes.byref(fe)) != 0:
            return None
        return FIFOEvent(fe.EventCode, fe.TimestampHigh, fe.TimestampLow)

    def dump_fifo(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpFIFO)

    def set_timestamp_divider(self, div: int) -> int:
        return word(lib.EvrSetTimestampDivider(self._p, div))

    def set_timestamp_dbus(self, enable: bool) -> bits.EvrControl:
        return bits.EvrControl(word(lib.EvrSetTimestampDBus(self._p, flag("enable", enable))))

    def get_timestamp_counter(self) -> int:
        return word(lib.EvrGetTimestampCounter(self._p))

    def get_seconds_counter(self) -> int:
        return word(lib.EvrGetSecondsCounter(self._p))

    def get_timestamp_latch(self) -> int:
        return word(lib.EvrGetTimestampLatch(self._p))

    def get_seconds_latch(self) -> int:
        return word(lib.EvrGetSecondsLatch(self._p))
