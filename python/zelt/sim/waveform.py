"""Waveforms: a recording of every signal the simulated boards model
(outputs, pulse generators, event codes, DBus bits, interrupt lines,
sequence RAMs, MXC counters, the AC input, inputs) over board time, as a
Value Change Dump file that waveform viewers read."""

from __future__ import annotations

import os

from ._lib import call


def start(path: str | os.PathLike[str]) -> None:
    """Records the current system's signals in the file at path from now on
    (a recording that runs ends first). On a shared system the recording is
    the system's, until stop() or until the system stops."""
    call("vcd_start", path)


def stop() -> None:
    """Writes everything up to now and closes the file."""
    call("vcd_stop")
