"""Sending a data buffer, which both boards' transmitters do alike."""

from __future__ import annotations

import errno
from collections.abc import Callable

from . import _args


def send(fn: Callable[..., int], regs: object, dbuf: bytes, largest: int) -> int:
    """Sends dbuf (4 to largest bytes, a multiple of 4); returns its size.
    BlockingIOError when the transmitter is not in data-buffer mode or is
    still sending."""
    data = _args.payload("dbuf", dbuf, largest)
    size = fn(regs, data, len(data))
    if size < 0:
        raise BlockingIOError(errno.EBUSY, f"{fn.__name__}: the transmitter is not in "
                              "data-buffer mode or not ready")
    return size
