"""What the C library prints: its standard output is sent to a temporary
file for the call, then shown through sys.stdout, so that it lands where
Python's own output goes (a notebook, a redirect, pytest's capture)."""

from __future__ import annotations

import ctypes
import os
import sys
import tempfile
import threading
from collections.abc import Callable
from typing import Any

_libc = ctypes.CDLL(None)
_libc.fflush.argtypes = [ctypes.c_void_p]
_lock = threading.Lock()  # descriptor 1 is the process's: one capture at a time


def shown(call: Callable[[], Any]) -> str:
    """Runs call; returns the text the C side printed meanwhile, which is
    then written to sys.stdout."""
    with _lock, tempfile.TemporaryFile() as f:
        sys.stdout.flush()
        _libc.fflush(None)
        saved = os.dup(1)
        os.dup2(f.fileno(), 1)
        try:
            call()
        finally:
            _libc.fflush(None)
            os.dup2(saved, 1)
            os.close(saved)
        f.seek(0)
        text = f.read().decode(errors="replace")
    sys.stdout.write(text)
    return text
