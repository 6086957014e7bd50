"""The event clock, the AC input and the MXC counters."""

from __future__ import annotations

from .. import bits
from .._args import Bound, index, optional, tristate, word
from .._board import Board
from .._library import lib

_AC_MAP = Bound("map", None, bits.EVG_ACMAP_LAST)
_MXC = index("mxc", bits.EVG_MXC_COUNT)
_MXC_MAP = Bound("map", -1, bits.EVG_TRIGGER_EVENTS - 1)  # -1: no trigger event


class Clocking(Board):
    def set_rf_input(self, use_rf: bool | None = None, div: int | None = None) -> None:
        """None (or a divider out of range) leaves that setting."""
        lib.EvgSetRFInput(self._p, tristate("use_rf", use_rf), optional(div))

    def set_frac_div(self, fracdiv: int) -> int:
        return word(lib.EvgSetFracDiv(self._p, fracdiv))

    def set_ac_input(self, bypass: bool | None = None, sync: bool | None = None,
                     div: int | None = None, delay: int | None = None) -> None:
        """None (or a divider or delay out of range) leaves that setting."""
        lib.EvgSetACInput(self._p, tristate("bypass", bypass), tristate("sync", sync),
                          optional(div), optional(delay))

    def set_ac_map(self, map: int | None) -> None:
        """None maps the AC input onto no trigger event."""
        lib.EvgSetACMap(self._p, _AC_MAP(map))

    def ac_dump(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgACDump)

    def set_mxc_prescaler(self, mxc: int, presc: int) -> None:
        lib.EvgSetMXCPrescaler(self._p, _MXC(mxc), presc)

    def set_mxc_trig_map(self, mxc: int, map: int | None) -> None:
        """None maps the counter onto no trigger event."""
        lib.EvgSetMxcTrigMap(self._p, _MXC(mxc), _MXC_MAP(optional(map)))

    def sync_mxc(self) -> None:
        lib.EvgSyncMxc(self._p)

    def mxc_dump(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgMXCDump)
