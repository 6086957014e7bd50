"""The records the boards hand out, immutable."""

from __future__ import annotations

from typing import NamedTuple


class FIFOEvent(NamedTuple):
    """One event taken out of the receiver's event FIFO (FIFOEvent): its
    code, and the seconds and timestamp counters when it arrived."""

    code: int
    seconds: int
    timestamp: int


class EvanEvent(NamedTuple):
    """One event taken out of the generator's Evan capture unit
    (EvanStruct): its code and its 64-bit timestamp, TimestampHigh and
    TimestampLow joined."""

    code: int
    timestamp: int
