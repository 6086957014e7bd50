"""Data buffers: the receiver's own transmitter and its reception."""

from __future__ import annotations

import ctypes

from .. import _dbuf, bits
from .._args import flag, word
from .._board import Board
from .._library import lib


class DataBuffers(Board):
    def get_tx_dbuf_status(self) -> bits.EvrTxDataBufControl:
        return bits.EvrTxDataBufControl(word(lib.EvrGetTxDBufStatus(self._p)))

    def set_tx_dbuf_mode(self, enable: bool) -> bits.EvrTxDataBufControl:
        return bits.EvrTxDataBufControl(word(lib.EvrSetTxDBufMode(self._p, flag("enable", enable))))

    def send_tx_dbuf(self, dbuf: bytes) -> int:
        """Sends the bytes of dbuf; returns how many."""
        return _dbuf.send(lib.EvrSendTxDBuf, self._p, dbuf, bits.EVR_DBUF_BYTES)

    def set_dbuf_mode(self, enable: bool) -> bits.EvrDataBufControl:
        return bits.EvrDataBufControl(word(lib.EvrSetDBufMode(self._p, flag("enable", enable))))

    def receive_dbuf(self, enable: bool) -> bits.EvrDataBufControl:
        return bits.EvrDataBufControl(word(lib.EvrReceiveDBuf(self._p, flag("enable", enable))))

    def get_dbuf_status(self) -> bits.EvrDataBufControl:
        return bits.EvrDataBufControl(word(lib.EvrGetDBufStatus(self._p)))

    def get_dbuf(self) -> bytes | None:
        """The buffer received, as bytes; None when there is none to take
        or it came with an error."""
        buf = ctypes.create_string_buffer(bits.EVR_DBUF_BYTES)
        size = lib.EvrGetDBuf(self._p, buf, len(buf))
        return None if size < 0 else buf.raw[:size]
