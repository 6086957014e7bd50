"""The receiver's interrupt."""

from __future__ import annotations

from .. import _sigio, bits
from .._args import word
from .._board import Board
from .._library import lib


class Interrupts(Board):
    _armed = False  # irq_assign_handler was called since open
    _handler: _sigio.Listener | None = None

    def irq_enable(self, mask: int) -> bits.EvrIrqEnable:
        return bits.EvrIrqEnable(word(lib.EvrIrqEnable(self._p, mask)))

    def get_irq_flags(self) -> bits.EvrIrqFlag:
        return bits.EvrIrqFlag(word(lib.EvrGetIrqFlags(self._p)))

    def clear_irq_flags(self, mask: int) -> bits.EvrIrqFlag:
        return bits.EvrIrqFlag(word(lib.EvrClearIrqFlags(self._p, mask)))

    def set_pulse_irq_map(self, map: int) -> None:
        lib.EvrSetPulseIrqMap(self._p, map)

    def irq_assign_handler(self, handler: _sigio.Listener | None = None) -> None:
        """Arms the interrupt: each SIGIO then runs handler(signum) in the
        main thread (which acknowledges it with irq_handled()), and
        events() wakes on it. None arms it for events() alone; a second call
        replaces the handler. Call from the main thread. What the library
        prints goes to sys.stdout."""
        c_handler = _sigio.c_handler()
        self._drop_handler()
        if handler is not None:
            _sigio.listen(handler)
        self._handler, self._armed = handler, True
        self._shown(lib.EvrIrqAssignHandler, self.fd, c_handler)

    def irq_handled(self) -> None:
        self._check_open()
        lib.EvrIrqHandled(self.fd)

    def close(self) -> None:
        """Drops the interrupt handler, releases the window and closes the
        node; closing a closed board does nothing."""
        self._drop_handler()
        self._armed = False
        super().close()

    def _drop_handler(self) -> None:
        if self._handler is not None:
            _sigio.unlisten(self._handler)
            self._handler = None
