"""Receiver control and status."""

from __future__ import annotations

from .._args import flag, word
from .._board import Board
from .._library import lib


class Control(Board):
    def enable(self, state: bool) -> bool:
        return bool(lib.EvrEnable(self._p, flag("state", state)))

    def get_enable(self) -> bool:
        return bool(lib.EvrGetEnable(self._p))

    def get_violation(self, clear: bool = False) -> bool:
        return bool(lib.EvrGetViolation(self._p, flag("clear", clear)))

    def enable_event_forwarding(self, enable: bool) -> bool:
        return bool(lib.EvrEnableEventForwarding(self._p, flag("enable", enable)))

    def get_event_forwarding(self) -> bool:
        return bool(lib.EvrGetEventForwarding(self._p))

    def get_form_factor(self) -> int:
        return lib.EvrGetFormFactor(self._p)

    def set_frac_div(self, fracdiv: int) -> int:
        return word(lib.EvrSetFracDiv(self._p, fracdiv))

    def get_frac_div(self) -> int:
        return word(lib.EvrGetFracDiv(self._p))

    def dump_status(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpStatus)

    def dump_hex(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpHex)
