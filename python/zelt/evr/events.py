"""The events of the FIFO as they arrive, as an iterator."""

from __future__ import annotations

import os
import select
import time
from collections.abc import Iterator

from .. import _sigio
from ..records import FIFOEvent
from .fifo import Fifo
from .irq import Interrupts

POLL = 0.005  # seconds between looks at the FIFO while the interrupt is not armed
# Armed, the FIFO is looked at this often even without a wakeup: a SIGIO that
# lands in another thread wakes this one only once the main thread runs.
FALLBACK = 0.1


class _Wakeup:
    """A pipe that each SIGIO writes a byte into, to wait on with select."""

    def __init__(self) -> None:
        self._r, self._w = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
        _sigio.listen(self._poke)

    def _poke(self, _signum: int) -> None:
        try:
            os.write(self._w, b"!")
        except BlockingIOError:
            pass  # full: a wakeup is waiting already

    def wait(self, seconds: float) -> bool:
        """Whether a SIGIO came, by now or within seconds."""
        if not select.select([self._r], [], [], seconds)[0]:
            return False
        while True:
            try:
                os.read(self._r, 4096)
            except BlockingIOError:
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
                event = self.get_fifo_event()
                if event is not None:
                    yield event
                    if timeout is not None:
                        deadline = time.monotonic() + timeout
                    continue
                if wakeup and woken:
                    self.irq_handled()  # raised again at once if an event came meanwhile
                left = FALLBACK if deadline is None else deadline - time.monotonic()
                if left <= 0:
                    return
                if wakeup:
                    woken = wakeup.wait(min(left, FALLBACK))
                else:
                    time.sleep(min(left, POLL))
        finally:
            if wakeup:
                wakeup.close()
