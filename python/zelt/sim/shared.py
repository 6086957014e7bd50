"""Shared systems: a simulated system in a server process of its own, which
outlives the processes that use it; every process of the user attaches to
it by name (ZELT_SIM_SYSTEM=name chooses at a process's first open, or
attach() from here on). A system asked for that does not run raises
NotRunning; a shared system that fails otherwise raises OSError."""

from __future__ import annotations

from collections.abc import Callable
from typing import TypeVar

from .._args import flag
from ._lib import call, lib, text

T = TypeVar("T")


class NotRunning(OSError):
    """The shared system asked for does not run (an OSError, with the errno
    of the failed call)."""

    def __str__(self) -> str:
        return str(self.strerror)


def _running(name: str, done: str, act: Callable[[], T]) -> T:
    """act(); NotRunning, saying what could not be done, when it failed
    because system `name` does not run."""
    try:
        return act()
    except OSError as e:
        if running(name):
            raise
        start = "" if done == "stopped" else \
            f"; zelt.sim.start({name!r}) or zelt-sim start --name {name} starts it"
        raise NotRunning(e.errno, f"the simulated system '{name}' does not run, so it cannot be "
                         f"{done}{start}") from None


def start(name: str, receivers: int = 1, manual_time: bool = False,
          trace: str | None = None, vcd: str | None = None) -> None:
    """Starts system `name` in the background and returns once it takes
    clients: one generator and `receivers` receivers, its time moved only
    by advance() with manual_time, every process's accesses written to the
    file trace (each line with its pid), every signal to the waveform file
    vcd."""
    call("shared_start", name, receivers, flag("manual_time", manual_time), trace, vcd)


def run(name: str, receivers: int = 1, manual_time: bool = False,
        trace: str | None = None, vcd: str | None = None) -> None:
    """Runs system `name` in this process until it is stopped, SIGINT or
    SIGTERM."""
    call("shared_run", name, receivers, flag("manual_time", manual_time), trace, vcd)


def running(name: str) -> bool:
    """Whether system `name` runs."""
    return lib().zelt_sim_shared_running(name) == 1


def systems() -> list[str]:
    """The systems running for this user, their names sorted."""
    return text("shared_systems").splitlines()


def status(name: str) -> str:
    """Its boards, clients, board time and event counts."""
    return _running(name, "shown", lambda: text("shared_status", name))


def advance(name: str, ticks: int) -> None:
    """Board time of a system with manual time, moved forward."""
    _running(name, "advanced", lambda: call("shared_advance", name, ticks))


def stop(name: str) -> None:
    """Stops system `name`; the processes attached to it lose their boards."""
    _running(name, "stopped", lambda: call("shared_stop", name))


def attach(name: str) -> None:
    """From now on this process's boards are those of system `name`. Boards
    still open must be closed first, as for reset()."""
    _running(name, "attached to", lambda: call("shared_attach", name))
