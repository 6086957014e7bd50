"""Generator control, software events and the data-buffer transmitter."""

from __future__ import annotations

from .. import _dbuf, bits
from .._args import Bound, flag, word
from .._board import Board
from .._library import lib

_CODE = Bound("code", 0, bits.EVG_CODE_LAST)  # the library would cut it to 8 bits


class Control(Board):
    def get_dbuf_status(self) -> bits.EvgDataBufControl:
        return bits.EvgDataBufControl(word(lib.EvgGetDBufStatus(self._p)))

    def set_dbuf_mode(self, enable: bool) -> bits.EvgDataBufControl:
        return bits.EvgDataBufControl(word(lib.EvgSetDBufMode(self._p, flag("enable", enable))))

    def send_dbuf(self, dbuf: bytes) -> int:
        """Sends the bytes of dbuf; returns how many."""
        return _dbuf.send(lib.EvgSendDBuf, self._p, dbuf, bits.EVG_DBUF_BYTES)

    def enable(self, state: bool) -> bool:
        return bool(lib.EvgEnable(self._p, flag("state", state)))

    def get_enable(self) -> bool:
        return bool(lib.EvgGetEnable(self._p))

    def rx_enable(self, state: bool) -> bool:
        return bool(lib.EvgRxEnable(self._p, flag("state", state)))

    def rx_get_enable(self) -> bool:
        return bool(lib.EvgRxGetEnable(self._p))

    def get_violation(self, clear: bool = False) -> bool:
        return bool(lib.EvgGetViolation(self._p, flag("clear", clear)))

    def sw_event_enable(self, state: bool) -> bool:
        return bool(lib.EvgSWEventEnable(self._p, flag("state", state)))

    def get_sw_event_enable(self) -> bool:
        return bool(lib.EvgGetSWEventEnable(self._p))

    def send_sw_event(self, code: int) -> bits.EvgSWEvent:
        """code 0..255, which the library would cut to 8 bits. Returns the
        SWEvent word read back."""
        return bits.EvgSWEvent(word(lib.EvgSendSWEvent(self._p, _CODE(code))))
