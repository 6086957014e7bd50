"""The event receiver."""

from __future__ import annotations

from .control import Control
from .dbuf import DataBuffers
from .events import Events
from .inputs import Inputs
from .mapram import MapRam
from .outputs import Outputs
from .pulses import Pulses


class Receiver(Control, MapRam, Events, Pulses, Outputs, DataBuffers, Inputs, board="Evr"):
    """An event receiver board, from its device node: every Evr operation
    as a method (EvrSetFIFOEvent is set_fifo_event), opened on entering a
    with block and closed on leaving it:

        with zelt.Receiver("/dev/zelt-sim/evr0") as r:
            r.enable(True)
    """
