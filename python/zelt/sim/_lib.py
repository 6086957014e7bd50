"""libzelt-sim.so, the simulated boards. Only a simulator that the process
started with (preloaded, or linked into the program) stands between the
library and the C library's open and mmap, so it is looked for among the
loaded libraries and never loaded here."""

from __future__ import annotations

import ctypes
import errno
import functools
import os
from typing import Any

from .. import _cdecl, _config
from . import _api

SONAME = "libzelt-sim.so"
RECORDS = _cdecl.records(_api.RECORDS)


class NotLoaded(RuntimeError):
    """The simulator is not in this process."""


def library_path() -> str:
    """The simulator that goes with this package."""
    package = os.path.dirname(os.path.dirname(__file__))
    return os.path.normpath(os.path.join(package, _config.SIM_LIBRARY))


@functools.cache
def lib() -> ctypes.CDLL:
    """The loaded simulator; NotLoaded, naming the library to preload, when
    there is none."""
    try:
        sim = ctypes.CDLL(SONAME, mode=os.RTLD_NOLOAD, use_errno=True)
    except OSError:
        raise NotLoaded("zelt.sim: the simulator is not loaded in this process; a simulator "
                        "loaded after start-up cannot serve the boards, so start Python with "
                        f"LD_PRELOAD={library_path()}") from None
    _cdecl.prototypes(sim, _api.FUNCTIONS, RECORDS)
    return sim


def loaded() -> bool:
    """Whether the simulator is in this process."""
    try:
        lib()
        return True
    except NotLoaded:
        return False


def call(name: str, *args: Any) -> int:
    """Calls zelt_sim_<name>; -1 becomes ValueError for a wrong argument
    (EINVAL, ERANGE), OSError otherwise, with the simulator's message."""
    sim = lib()
    result = getattr(sim, "zelt_sim_" + name)(*args)
    if result == -1:
        code = ctypes.get_errno()
        message = sim.zelt_sim_error().decode()
        raise ValueError(message) if code in (errno.EINVAL, errno.ERANGE) else OSError(code, message)
    return result


def text(name: str, *args: Any) -> str:
    """A string that zelt_sim_<name>(args..., buf, size) writes, as snprintf."""
    size = call(name, *args, None, 0) + 1
    buf = ctypes.create_string_buffer(size)
    call(name, *args, buf, size)
    return buf.value.decode()
