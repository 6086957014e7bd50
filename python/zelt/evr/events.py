"""The events of the FIFO as they arrive, as an iterator."""

from __future__ import annotations

import contextlib
import os
import select
import signal
import threading
import time
from collections.abc import Iterator

from .. import _sigio
from ..records import FIFOEvent
from .fifo import Fifo
from .irq import Interrupts

POLL = 0.005  # seconds between looks at the FIFO while the interrupt is not armed
# Armed, the FIFO is looked at this often even without a wakeup: an iterator
# outside the main thread is woken by the listener, which runs only once the
# main thread runs Python.
FALLBACK = 0.1
_POKE = b"\0"  # the listener's byte; Python's C-level handler writes the signal number


class _Wakeup:
    """A pipe that each SIGIO writes a byte into, to wait on with select.

    In the main thread, for each look at the FIFO and the wait after it,
    the pipe is Python's signal wakeup fd: Python's C-level handler writes
    the byte itself, in whichever thread the signal lands. The listener
    alone would miss a SIGIO that comes after the last bytecode before
    select (it runs between two bytecodes of the main thread, so only once
    select has timed out). It still writes, for an iterator in another
    thread and for a SIGIO that comes between two looks."""

    def __init__(self) -> None:
        self._r, self._w = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        self._previous = -1  # the wakeup fd the pipe stands in for during a look
        self._came = False  # bytes were taken out as a look ended
        _sigio.listen(self._poke)

    def _poke(self, _signum: int) -> None:
        try:
            os.write(self._w, _POKE)
        except BlockingIOError:
            pass  # full: a wakeup is waiting already

    @contextlib.contextmanager
    def looking(self) -> Iterator[None]:
        """The pipe as Python's wakeup fd (from the main thread) for one look."""
        if threading.current_thread() is not threading.main_thread():
            yield
            return
        self._previous = signal.set_wakeup_fd(self._w, warn_on_full_buffer=False)
        try:
            yield
        finally:
            signal.set_wakeup_fd(self._previous)
            if self._previous != -1:
                self._came |= self._take()  # the other fd's signals go on to it now
            self._previous = -1

    def _take(self) -> bool:
        """Empties the pipe, handing the signals Python's handler wrote on to
        the wakeup fd the pipe stands in for; whether it held anything."""
        data = b""
        while True:
            try:
                data += os.read(self._r, 4096)
            except BlockingIOError:
                break
        signals = data.replace(_POKE, b"")
        if signals and self._previous != -1:
            try:
                os.write(self._previous, signals)
            except OSError:
                pass  # full or gone: dropped, as Python's handler would
        return bool(data)

    def wait(self, seconds: float) -> bool:
        """Whether a SIGIO came, by now or within seconds."""
        if not self._came and not select.select([self._r], [], [], seconds)[0]:
            return False
        self._came = False
        self._take()
        return True

    def close(self) -> None:
        _sigio.unlisten(self._poke)
        os.close(self._r)
        os.close(self._w)


class Events(Fifo, Interrupts):
    def events(self, timeout: float | None = None) -> Iterator[FIFOEvent]:
        """Yields the events of the FIFO as they arrive, each once and in
        order, taken out one by one (an event not yet yielded stays in the
        FIFO). The iteration ends once no event has come for timeout
        seconds; with None it goes on for ever, with 0 it takes what is
        there. With the interrupt armed (irq_assign_handler() and the EVENT
        interrupt enabled with irq_enable()), each SIGIO wakes it, and once
        it has emptied the FIFO it acknowledges with irq_handled();
        otherwise it looks every POLL seconds."""
        wakeup = _Wakeup() if self._armed else None
        woken = True  # an interrupt may have come before the iteration started
        try:
            deadline = None if timeout is None else time.monotonic() + timeout
            while True:
                with wakeup.looking() if wakeup else contextlib.nullcontext():
                    event = self.get_fifo_event()
                    if event is None:
                        if wakeup and woken:
                            self.irq_handled()  # raised again at once if an event came meanwhile
                        left = FALLBACK if deadline is None else deadline - time.monotonic()
                        if left <= 0:
                            return
                        if wakeup:
                            woken = wakeup.wait(min(left, FALLBACK))
                        else:
                            time.sleep(min(left, POLL))
                        continue
                yield event
                if timeout is not None:
                    deadline = time.monotonic() + timeout
        finally:
            if wakeup:
                wakeup.close()
