"""libzelt.so.1, loaded from its place relative to this package, with every
operation given the argument and result types its header declares."""

from __future__ import annotations

import ctypes
import os

from . import _api, _cdecl, _config

RECORDS = _cdecl.records(_api.RECORDS)
# Parameters declared int that carry a whole register, written unchanged:
# Python takes them as the unsigned words the getters return (IRQEN is bit 31).
WORDS = ("EvgSetFracDiv.fracdiv", "EvrSetFracDiv.fracdiv", "EvrSetTimestampDivider.div",
         "EvrIrqEnable.mask", "EvrClearIrqFlags.mask", "EvrSetPulseIrqMap.map")


def path() -> str:
    """Where this package takes libzelt.so.1 from."""
    return os.path.normpath(os.path.join(os.path.dirname(__file__), _config.LIBRARY))


def _load() -> ctypes.CDLL:
    try:
        lib = ctypes.CDLL(path(), use_errno=True)
    except OSError as e:
        raise ImportError(f"zelt: the library is not where the package expects it: {e}") from e
    _cdecl.prototypes(lib, _api.FUNCTIONS, RECORDS, WORDS)
    return lib


lib = _load()
