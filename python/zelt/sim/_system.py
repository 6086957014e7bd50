"""The simulated system: its boards' paths and its time."""

from __future__ import annotations

from ._lib import call, lib, text


def reset(receivers: int = 1) -> None:
    """A fresh system of one generator ("evg0") and `receivers` receivers
    ("evr0" ...), every register at its power-on value, time 0, trace empty.
    Time then moves only through advance(). Boards still open from an
    earlier system must be closed first."""
    call("reset", receivers)


def evg_path() -> str:
    """The generator's device path, "/dev/zelt-sim/evg0"."""
    return text("evg_path")


def evr_path(receiver: int = 0) -> str:
    """A receiver's device path, "/dev/zelt-sim/evr<receiver>"."""
    return text("evr_path", receiver)


def system() -> str:
    """The system this process's boards belong to: "private" for boards of
    its own, else a shared system's name (before the first open, the one
    ZELT_SIM_SYSTEM chooses)."""
    return text("system")


def now() -> int:
    """Board time, in event-clock ticks (TICKS_PER_SECOND a second)."""
    return lib().zelt_sim_now()


def advance(ticks: int) -> None:
    """Runs the boards forward by ticks: everything scheduled in between
    happens at its tick, in order, interrupts included."""
    call("advance", ticks)
