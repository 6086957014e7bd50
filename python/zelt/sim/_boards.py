"""Reaching the simulated boards from outside: registers without a bus
access, events and inputs the way hardware brings them, what the outputs
do. Boards are named "evg0", "evr0", ...; receivers are numbered."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

from .._args import flag
from ._lib import RECORDS, call


def peek32(board: str, offset: int) -> int:
    """What a read would show, without a trace entry or side effect."""
    value = ctypes.c_uint32()
    call("peek32", board, offset, ctypes.byref(value))
    return value.value


def peek16(board: str, offset: int) -> int:
    """The same for a 16-bit register."""
    value = ctypes.c_uint16()
    call("peek16", board, offset, ctypes.byref(value))
    return value.value


def poke32(board: str, offset: int, value: int) -> None:
    """Stores value as the register's held contents, without a trace entry."""
    call("poke32", board, offset, value)


def poke16(board: str, offset: int, value: int) -> None:
    """The same for a 16-bit register."""
    call("poke16", board, offset, value)


def inject_event(code: int) -> None:
    """Event code (0..255) arriving at every receiver now, as if the
    generator had sent it."""
    call("inject_event", code)


def set_irq_flag(board: str, bits: int) -> None:
    """The board sets IrqFlag bits, as hardware would (VIO, say)."""
    call("set_irq_flag", board, bits)


def output_level(receiver: int, group: str, n: int) -> int:
    """Level (1 or 0) of FP ("F"), universal ("U") or TB ("T") output n."""
    return call("output_level", receiver, group, n)


def set_rx_error(receiver: int, on: bool) -> None:
    """Data buffers the receiver completes from now on carry RXERR."""
    call("set_rx_error", receiver, flag("on", on))


def tx_buffer(receiver: int) -> bytes:
    """The last data buffer the receiver sent from its own transmitter."""
    size = call("tx_buffer", receiver, None, 0)
    buf = (ctypes.c_uint8 * size)()
    call("tx_buffer", receiver, buf, size)
    return bytes(buf)


def tx_count(receiver: int) -> int:
    """How many data buffers the receiver has sent."""
    return call("tx_count", receiver)


def irq_acks(fd: int) -> int:
    """EVR_IRQ_HANDLED requests received on board descriptor fd."""
    return call("irq_acks", fd)


def set_input(board: str, group: str, n: int, level: int) -> None:
    """Drives input n of a group of a board: the generator's universal
    inputs ("evg0", "U", 0..15), a receiver's FP inputs ("evr<n>", "F", 0..15)."""
    call("set_input", board, group, n, level)


def pulse_input(board: str, group: str, n: int) -> None:
    """One rising edge on the input at this tick."""
    call("pulse_input", board, group, n)


def set_ac_frequency(hz: float) -> None:
    """The mains behind the generator's AC input (0: none)."""
    call("set_ac_frequency", hz)


def dbus_level(bit: int) -> int:
    """Level (1 or 0) of the generator's DBus bit 0..7."""
    return call("dbus_level", bit)


class DelayModule(NamedTuple):
    dly0: int
    dly1: int
    enabled: bool  # its enable line is active (low)
    word: int  # the last 24-bit word it latched
    latches: int  # words latched


def delay_module(receiver: int, module: int) -> DelayModule:
    """What universal delay module 0 or 1 of a receiver holds."""
    m = RECORDS["zelt_sim_delay_state"]()
    call("delay_module", receiver, module, ctypes.byref(m))
    return DelayModule(m.dly0, m.dly1, bool(m.enabled), m.word, m.latches)


def fifo_dropped(receiver: int) -> int:
    """Records the receiver's event FIFO dropped because it was full."""
    return call("fifo_dropped", receiver)


def evan_dropped() -> int:
    """Records the generator's Evan unit dropped because it was full."""
    return call("evan_dropped")
