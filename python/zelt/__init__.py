"""zelt from Python: the event generator and event receiver boards through
libzelt.so.1, called with ctypes.

    import zelt
    with zelt.Generator("/dev/zelt-sim/evg0") as g, zelt.Receiver("/dev/zelt-sim/evr0") as r:
        r.enable(True)
        ...

Every operation is a method named after it: the board prefix dropped and
the rest in snake_case (EvrSetFIFOEvent is Receiver.set_fifo_event). Flags
are bool; arguments the library rejects raise ValueError; the bit names of
the registers are in zelt.bits; zelt.sim drives the simulated boards.
"""

from __future__ import annotations

from . import _api, _cdecl, bits
from ._config import VERSION as __version__
from ._library import lib
from .evg import Generator
from .evr import Receiver
from .records import EvanEvent, FIFOEvent

# erapiDebug as erapi.h declares it; zelt.erapi_debug.value = 0 silences set_pulse_params.
erapi_debug = _cdecl.ctype(_api.VARIABLES["erapiDebug"][0], {}).in_dll(lib, "erapiDebug")

__all__ = ["EvanEvent", "FIFOEvent", "Generator", "Receiver", "bits", "erapi_debug"]
