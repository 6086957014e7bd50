"""The receivers' interrupt, SIGIO, in Python.

The signal handler stays in C: it is Python's own, the one signal.signal
installs, handed to EvrIrqAssignHandler as it is. It only notes the signal;
Python then runs the listeners in the main thread between two bytecodes, as
it runs every Python signal handler, so they may do anything."""

from __future__ import annotations

import ctypes
import signal
from collections.abc import Callable
from types import FrameType

from ._cdecl import HANDLER

Listener = Callable[[int], None]


class _Sigaction(ctypes.Structure):
    # struct sigaction starts with the handler; the mask, flags and restorer
    # after it fit in the rest.
    _fields_ = [("handler", ctypes.c_void_p), ("rest", ctypes.c_byte * 256)]


_libc = ctypes.CDLL(None, use_errno=True)
_libc.sigaction.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(_Sigaction)]
_listeners: list[Listener] = []


def _dispatch(signum: int, _frame: FrameType | None) -> None:
    for fn in list(_listeners):
        fn(signum)


def c_handler() -> HANDLER:
    """Python's C-level SIGIO handler, with the listeners behind it. Must be
    called from the main thread (signal.signal's rule)."""
    signal.signal(signal.SIGIO, _dispatch)
    installed = _Sigaction()
    _libc.sigaction(signal.SIGIO, None, ctypes.byref(installed))
    return HANDLER(installed.handler)


def listen(fn: Listener) -> None:
    _listeners.append(fn)


def unlisten(fn: Listener) -> None:
    _listeners.remove(fn)
