"""The simulated boards from Python, in a process that started with the
simulator (LD_PRELOAD=.../libzelt-sim.so, or a program linked with it):

    import zelt, zelt.sim
    zelt.sim.reset(receivers=2)       # time now moves only with advance()
    with zelt.Receiver(zelt.sim.evr_path(1)) as r:
        ...
        zelt.sim.advance(zelt.sim.TICKS_PER_SECOND // 1000)
        print(zelt.sim.trace.list()[-1].line())

Without reset(), the first open of a device path creates a system of
ZELT_SIM_RECEIVERS receivers whose time follows the wall clock, or attaches
to the shared system ZELT_SIM_SYSTEM names (zelt.sim.shared; start, attach
and stop are here too). Every call raises NotLoaded, naming the library to
preload, when the simulator is not in the process; a wrong argument raises
ValueError.
"""

from __future__ import annotations

from . import shared, trace, waveform
from ._boards import (DelayModule, dbus_level, delay_module, evan_dropped, fifo_dropped,
                      inject_event, irq_acks, output_level, peek16, peek32, poke16, poke32,
                      pulse_input, set_ac_frequency, set_input, set_irq_flag, set_rx_error,
                      tx_buffer, tx_count)
from ._constants import AC_DEFAULT_HZ, AC_DELAY_TICKS, EVAN_DEPTH, FIFO_DEPTH, TICKS_PER_SECOND
from ._lib import NotLoaded, library_path, loaded
from ._system import advance, evg_path, evr_path, now, reset, system
from .shared import NotRunning, attach, start, stop

__all__ = [
    "AC_DEFAULT_HZ", "AC_DELAY_TICKS", "EVAN_DEPTH", "FIFO_DEPTH", "TICKS_PER_SECOND",
    "DelayModule", "NotLoaded", "NotRunning", "advance", "attach", "dbus_level", "delay_module",
    "evan_dropped", "evg_path", "evr_path", "fifo_dropped", "inject_event", "irq_acks",
    "library_path", "loaded", "now", "output_level", "peek16", "peek32", "poke16", "poke32",
    "pulse_input", "reset", "set_ac_frequency", "set_input", "set_irq_flag", "set_rx_error",
    "shared", "start", "stop", "system", "trace", "tx_buffer", "tx_count", "waveform",
]
