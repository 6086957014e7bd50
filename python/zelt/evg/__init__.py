"""The event generator."""

from __future__ import annotations

from .clocking import Clocking
from .control import Control
from .evan import Evan
from .mapping import Mapping
from .seqram import SeqRam


class Generator(Control, Clocking, Mapping, SeqRam, Evan, board="Evg"):
    """An event generator board, from its device node: every Evg operation
    as a method (EvgSendSWEvent is send_sw_event), opened on entering a
    with block and closed on leaving it:

        with zelt.Generator("/dev/zelt-sim/evg0") as g:
            g.enable(True)
    """
