"""Why a device node did not open as a board, in the words the tools use:
a simulated node without the simulator, a simulated system that does not
run, a file too small to be a register window, the other board's node, or
a bare board name that the simulator serves under its folder."""

from __future__ import annotations

import ctypes
import errno
import os
import stat

from . import bits, sim
from ._library import lib

SIM_NODES = "/dev/zelt-sim/"  # served by the simulator when it is in the process
KINDS = {"Evg": ("generator", bits.EVG_WINDOW_SIZE), "Evr": ("receiver", bits.EVR_WINDOW_SIZE)}


def opens_as(board: str, node: str) -> bool:
    """Whether node opens as a board of this kind ("Evg", "Evr")."""
    regs = ctypes.c_void_p()
    fd = getattr(lib, board + "Open")(ctypes.byref(regs), node)
    if fd >= 0:
        getattr(lib, board + "Close")(fd)
    return fd >= 0


def _no_simulated_board(err: int) -> str:
    """A simulated node that does not open: which system the process is on."""
    reason = os.strerror(err)
    try:
        name = sim.system()
    except (sim.NotLoaded, OSError, ValueError):
        return f"{reason}; the simulated system has no such board, or does not run"
    if name == "private":
        return f"{reason}; no such board among the simulated boards of this process"
    if sim.shared.running(name):
        stopped = ", which was stopped" if err == errno.ENODEV else ""
        return f"{reason}; no such board on the simulated system '{name}'{stopped}"
    return f"{reason}; the simulated system '{name}' does not run (zelt-sim start --name {name})"


def explain(board: str, node: str, err: int) -> str:
    """After board's Open ("Evg", "Evr") of node failed with errno err: why."""
    node = os.fsdecode(node)
    kind, window = KINDS[board]
    other = "Evr" if board == "Evg" else "Evg"
    simulated = node.startswith(SIM_NODES)
    try:
        st = os.stat(node)
    except OSError:
        st = None

    if err == errno.ENOENT and simulated and not sim.loaded():
        return (f"{os.strerror(err)}; the simulated boards need the simulator preloaded: "
                f"LD_PRELOAD={sim.library_path()}")
    if err in (errno.ENOENT, errno.ENODEV) and simulated:
        return _no_simulated_board(err)
    if st is not None and stat.S_ISREG(st.st_mode) and st.st_size < window:
        return (f"a file of {st.st_size} bytes, smaller than an event {kind}'s register window "
                f"({window} bytes)")
    if err != errno.ENOENT and opens_as(other, node):
        return f"not a {kind}: it opens as an event {KINDS[other][0]}"
    if err == errno.ENODEV:
        return f"{os.strerror(err)}: not a board's device node"
    if err == errno.ENOENT and "/" not in node and sim.loaded() and opens_as(board,
                                                                            SIM_NODES + node):
        return f"{os.strerror(err)}; did you mean {SIM_NODES}{node}?"
    return os.strerror(err)
