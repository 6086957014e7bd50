"""The event mapping RAMs: what each event code does."""

from __future__ import annotations

from collections.abc import Callable

from .. import bits
from .._args import Bound, flag, index, optional, word
from .._board import Board
from .._library import lib

_RAM = index("ram", bits.EVR_MAPRAM_COUNT)
_CODE = Bound("code", 1, bits.EVR_CODE_LAST)  # code 0 is no event


class MapRam(Board):
    def map_ram_enable(self, ram: int, enable: bool) -> bits.EvrControl:
        """Returns the Control word written."""
        control = lib.EvrMapRamEnable(self._p, _RAM(ram), flag("enable", enable))
        return bits.EvrControl(word(control))

    def set_pulse_map(self, ram: int, code: int, trig: int | None = None,
                      set: int | None = None, clear: int | None = None) -> None:
        """None (or any number that is not a pulse generator's) leaves that word."""
        self._pulse_map(lib.EvrSetPulseMap, ram, code, trig, set, clear)

    def clear_pulse_map(self, ram: int, code: int, trig: int | None = None,
                        set: int | None = None, clear: int | None = None) -> None:
        """None (or any number that is not a pulse generator's) leaves that word."""
        self._pulse_map(lib.EvrClearPulseMap, ram, code, trig, set, clear)

    def set_fifo_event(self, ram: int, code: int, enable: bool) -> None:
        self._int_event(lib.EvrSetFIFOEvent, ram, code, enable)

    def set_latch_event(self, ram: int, code: int, enable: bool) -> None:
        self._int_event(lib.EvrSetLatchEvent, ram, code, enable)

    def set_led_event(self, ram: int, code: int, enable: bool) -> None:
        self._int_event(lib.EvrSetLedEvent, ram, code, enable)

    def set_forward_event(self, ram: int, code: int, enable: bool) -> None:
        self._int_event(lib.EvrSetForwardEvent, ram, code, enable)

    def set_fifo_stop_event(self, ram: int, code: int, enable: bool) -> None:
        self._int_event(lib.EvrSetFIFOStopEvent, ram, code, enable)

    def dump_map_ram(self, ram: int) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpMapRam, _RAM(ram))

    def _int_event(self, fn: Callable[..., int], ram: int, code: int, enable: bool) -> None:
        fn(self._p, _RAM(ram), _CODE(code), flag("enable", enable))

    def _pulse_map(self, fn: Callable[..., int], ram: int, code: int, *gens: int | None) -> None:
        fn(self._p, _RAM(ram), _CODE(code), *(optional(g) for g in gens))
