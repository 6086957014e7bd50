"""Pulse generators and the stand-alone prescalers."""

from __future__ import annotations

from .. import bits
from .._args import index, tristate, word
from .._board import Board
from .._library import lib

_PULSE = index("pulse", bits.EVR_PULSE_COUNT)
_PRESC = index("presc", bits.EVR_PRESCALER_COUNT)


class Pulses(Board):
    def set_pulse_params(self, pulse: int, presc: int, delay: int, width: int) -> None:
        """What it reports (see zelt.erapi_debug) goes to sys.stdout."""
        self._shown(lib.EvrSetPulseParams, _PULSE(pulse), presc, delay, width)

    def set_pulse_properties(self, pulse: int, polarity: bool | None = None,
                             map_reset_ena: bool | None = None, map_set_ena: bool | None = None,
                             map_trigger_ena: bool | None = None,
                             enable: bool | None = None) -> None:
        """True sets a bit, False clears it, None leaves it."""
        flags = {"polarity": polarity, "map_reset_ena": map_reset_ena,
                 "map_set_ena": map_set_ena, "map_trigger_ena": map_trigger_ena,
                 "enable": enable}
        lib.EvrSetPulseProperties(self._p, _PULSE(pulse),
                                  *(tristate(name, on) for name, on in flags.items()))

    def dump_pulses(self, pulses: int = bits.EVR_PULSE_COUNT) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpPulses, pulses)

    def set_prescaler(self, presc: int, div: int) -> int:
        return word(lib.EvrSetPrescaler(self._p, _PRESC(presc), div))
