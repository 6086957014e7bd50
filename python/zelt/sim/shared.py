"""Shared systems: a simulated system in a server process of its own, which
outlives the processes that use it; every process of the user attaches to
it by name (ZELT_SIM_SYSTEM=name chooses at a process's first open, or
attach() from here on). A shared system that fails raises OSError."""

from __future__ import annotations

from ._lib import call, lib, text


def start(name: str, receivers: int = 1, manual_time: bool = False,
          trace: str | None = None, vcd: str | None = None) -> None:
    """Starts system `name` in the background and returns once it takes
    clients: one generator and `receivers` receivers, its time moved only
    by advance() with manual_time, every process's accesses written to the
    file trace (each line with its pid), every signal to the waveform file
    vcd."""
    call("shared_start", name.encode(), receivers, int(manual_time), _path(trace), _path(vcd))


def run(name: str, receivers: int = 1, manual_time: bool = False,
        trace: str | None = None, vcd: str | None = None) -> None:
    """Runs system `name` in this process until it is stopped, SIGINT or
    SIGTERM."""
    call("shared_run", name.encode(), receivers, int(manual_time), _path(trace), _path(vcd))


def running(name: str) -> bool:
    """Whether system `name` runs."""
    return lib().zelt_sim_shared_running(name.encode()) == 1


def status(name: str) -> str:
    """Its boards, clients, board time and event counts."""
    return text("shared_status", name.encode())


def advance(name: str, ticks: int) -> None:
    """Board time of a system with manual time, moved forward."""
    call("shared_advance", name.encode(), ticks)


def stop(name: str) -> None:
    """Stops system `name`; the processes attached to it lose their boards."""
    call("shared_stop", name.encode())


def attach(name: str) -> None:
    """From now on this process's boards are those of system `name`. Boards
    still open must be closed first, as for reset()."""
    call("shared_attach", name.encode())


def _path(trace: str | None) -> bytes | None:
    return None if trace is None else trace.encode()
