"""What both boards share: the device node, its register window from Open
to Close, and the way every operation reaches the library."""

from __future__ import annotations

import ctypes
import errno
import os
from collections.abc import Callable
from typing import Any, Self

from . import _capture, _docs, _node_problem
from ._library import lib


def refused(what: str) -> OSError:
    """The board did not do what was asked (not an argument of the call)."""
    return OSError(errno.EIO, what)


class Board:
    """A board's device node; opened on entering a with block (or by
    open()) and closed on leaving it (or by close())."""

    _OPEN: str  # the board's Open and Close operations
    _CLOSE: str

    def __init_subclass__(cls, board: str = "", **kwargs: Any) -> None:
        """A board's class (class Receiver(..., board="Evr")) takes its
        operations' Open and Close, and their docstrings."""
        super().__init_subclass__(**kwargs)
        if board:
            cls._OPEN, cls._CLOSE = board + "Open", board + "Close"
            _docs.attach(cls, board)

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self.path = os.fspath(path)
        self.fd = -1  # the board descriptor while open
        self._regs = ctypes.c_void_p()

    def open(self) -> Self:
        """Opens the node and maps the register window (EvgOpen, EvrOpen).
        When that fails, the OSError of the errno (FileNotFoundError, ...)
        with the path, and as its text why, in the tools' words: the
        simulator to preload, the simulated system that does not run, not
        a board of this kind, a file too small."""
        if self.fd >= 0:
            raise ValueError(f"{self!r} is open already")
        fd = getattr(lib, self._OPEN)(ctypes.byref(self._regs), self.path)
        if fd < 0:
            code = ctypes.get_errno()
            raise OSError(code, _node_problem.explain(self._OPEN[:3], self.path, code), self.path)
        self.fd = fd
        return self

    def close(self) -> None:
        """Releases the window and closes the node (EvgClose, EvrClose);
        closing a closed board does nothing."""
        if self.fd < 0:
            return
        fd, self.fd = self.fd, -1
        if getattr(lib, self._CLOSE)(fd) < 0:
            code = ctypes.get_errno()
            raise OSError(code, os.strerror(code), self.path)

    def __enter__(self) -> Self:
        if self.fd < 0:
            self.open()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "" if self.fd >= 0 else ", closed"
        return f"zelt.{type(self).__name__}({self.path!r}{state})"

    @property
    def _p(self) -> ctypes.c_void_p:
        """The register block, for the operations."""
        self._check_open()
        return self._regs

    def _check_open(self) -> None:
        if self.fd < 0:
            raise ValueError(f"{self!r} is not open")

    def _shown(self, fn: Callable[..., Any], *args: Any) -> str:
        """Runs an operation that prints; returns the text, also shown on sys.stdout."""
        p = self._p
        return _capture.shown(lambda: fn(p, *args))
