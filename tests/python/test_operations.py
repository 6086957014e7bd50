"""Every method reaches the C operation it is named after, with the
arguments it was given in the library's terms: on a fresh system each, the
method and the operation called directly make the same board accesses, and
the method's result is the operation's, in Python's terms."""

from __future__ import annotations

import ctypes

import pytest

import zelt
import zelt.sim as sim
from zelt import _api, _names
from zelt._library import RECORDS, lib
from zelt.bits import EvgDBusSource, EvgIrqFlag, EvrIrqEnable, EvrIrqFlag

from conftest import fresh_run

PAYLOAD = bytes(range(1, 13))


# What the operations taking a pointer are given.
def fifo_event():
    return (ctypes.byref(RECORDS["FIFOEvent"]()),)


def evan_event():
    return (ctypes.byref(RECORDS["EvanStruct"]()),)


def rx_buffer():
    return (ctypes.create_string_buffer(2048), 2048)


# What is done first, so that the operation has something to do.
def on(g, r):
    """Everything that makes a getter's bit read 1."""
    for switch in (g.enable, g.sw_event_enable, g.evan_enable, r.enable,
                   r.enable_event_forwarding, r.enable_fifo_stop_event):
        switch(True)


def events_in(g, r):
    """Two events in the receiver's FIFO and in the generator's Evan unit."""
    for switch in (r.enable, r.enable_fifo, g.enable, g.evan_enable, g.sw_event_enable):
        switch(True)
    r.map_ram_enable(0, True)
    r.set_fifo_event(0, 0x7D, True)
    for _ in range(2):
        g.send_sw_event(0x7D)
        sim.advance(1000)


def flagged(g, r):
    sim.set_irq_flag("evg0", EvgIrqFlag.VIOFLAG)
    sim.set_irq_flag("evr0", EvrIrqFlag.HB)


def tx_ready(g, r):
    g.set_dbuf_mode(True)
    r.set_tx_dbuf_mode(True)


def received(g, r):
    r.set_dbuf_mode(True)
    r.receive_dbuf(True)
    g.set_dbuf_mode(True)
    g.send_dbuf(PAYLOAD)
    sim.advance(4096)


def word(c):
    return c & 0xFFFFFFFF


def none(c):
    return None


SKIP = object()  # a record: its contents are checked where it is used

# (method, its arguments, the operation's arguments after the register
# block, the method's result from the operation's, what to do first)
GENERATOR = [
    ("get_dbuf_status", (), (), word, tx_ready),
    ("set_dbuf_mode", (True,), (1,), word, None),
    ("send_dbuf", (PAYLOAD,), (PAYLOAD, 12), int, tx_ready),
    ("enable", (True,), (1,), bool, None),
    ("get_enable", (), (), bool, on),
    ("rx_enable", (False,), (0,), bool, None),
    ("rx_get_enable", (), (), bool, None),
    ("get_violation", (True,), (1,), bool, flagged),
    ("sw_event_enable", (True,), (1,), bool, None),
    ("get_sw_event_enable", (), (), bool, on),
    ("send_sw_event", (0x7D,), (0x7D,), word, on),
    ("set_rf_input", (True, 5), (1, 5), none, None),
    ("set_rf_input", (), (-1, -1), none, None),
    ("set_frac_div", (0x8765_4321,), (0x8765_4321,), word, None),
    ("set_ac_input", (True, False, 4, None), (1, 0, 4, -1), none, None),
    ("set_ac_input", (None, True, None, 9), (-1, 1, -1, 9), none, None),
    ("set_ac_map", (3,), (3,), none, None),
    ("set_ac_map", (None,), (-1,), none, None),
    ("set_mxc_prescaler", (15, 1000), (15, 1000), none, None),
    ("set_mxc_trig_map", (2, 15), (2, 15), none, None),
    ("set_mxc_trig_map", (2, None), (2, -1), none, None),
    ("sync_mxc", (), (), none, None),
    ("set_trigger_event", (7, 0x20, True), (7, 0x20, 1), none, None),
    ("set_trigger_event", (1,), (1, -1, -1), none, None),
    ("set_univin_map", (3, 2, 5), (3, 2, 5), none, None),
    ("set_univin_map", (15,), (15, -1, -1), none, None),
    ("set_dbus_map", (4, EvgDBusSource.MXC), (4, 2), none, None),
    ("set_univ_out_map", (31, 0x3F), (31, 0x3F), none, None),
    ("set_seq_ram_event", (1, 2047, 1000, 0x7D), (1, 2047, 1000, 0x7D), none, None),
    ("seq_ram_control", (0, True, True, False, True, 3), (0, 1, 1, 0, 1, 3), none, None),
    ("seq_ram_control", (1, False), (1, 0, -1, -1, 0, -1), none, None),
    ("seq_ram_sw_trig", (1,), (1,), none, None),
    ("evan_enable", (True,), (1,), bool, None),
    ("evan_get_enable", (), (), bool, on),
    ("evan_reset", (), (), none, events_in),
    ("evan_reset_count", (), (), none, None),
    ("evan_get_event", (), evan_event, SKIP, events_in),
]

RECEIVER = [
    ("get_tx_dbuf_status", (), (), word, tx_ready),
    ("set_tx_dbuf_mode", (True,), (1,), word, None),
    ("send_tx_dbuf", (PAYLOAD,), (PAYLOAD, 12), int, tx_ready),
    ("enable", (True,), (1,), bool, None),
    ("get_enable", (), (), bool, on),
    ("get_violation", (), (0,), bool, None),
    ("get_violation", (True,), (1,), bool, None),
    ("enable_event_forwarding", (True,), (1,), bool, None),
    ("get_event_forwarding", (), (), bool, on),
    ("get_form_factor", (), (), int, None),
    ("set_frac_div", (0x8000_0001,), (0x8000_0001,), word, None),
    ("get_frac_div", (), (), word, None),
    ("map_ram_enable", (1, True), (1, 1), word, None),
    ("set_pulse_map", (0, 0x7D, 1, None, 31), (0, 0x7D, 1, -1, 31), none, None),
    ("clear_pulse_map", (1, 255, None, 4), (1, 255, -1, 4, -1), none, None),
    ("set_fifo_event", (1, 0x7D, True), (1, 0x7D, 1), none, None),
    ("set_latch_event", (0, 1, True), (0, 1, 1), none, None),
    ("set_led_event", (0, 2, True), (0, 2, 1), none, None),
    ("set_forward_event", (1, 3, True), (1, 3, 1), none, None),
    ("set_fifo_stop_event", (0, 4, False), (0, 4, 0), none, None),
    ("clear_fifo", (), (), word, events_in),
    ("enable_fifo", (True,), (1,), bool, None),
    ("get_fifo_state", (), (), bool, None),
    ("enable_fifo_stop_event", (True,), (1,), bool, None),
    ("get_fifo_stop_event", (), (), bool, on),
    ("get_fifo_event", (), fifo_event, SKIP, events_in),
    ("set_timestamp_divider", (10,), (10,), word, None),
    ("set_timestamp_dbus", (True,), (1,), word, None),
    ("get_timestamp_counter", (), (), word, events_in),
    ("get_seconds_counter", (), (), word, events_in),
    ("get_timestamp_latch", (), (), word, None),
    ("get_seconds_latch", (), (), word, None),
    ("set_pulse_params", (1, 5, 10, 20), (1, 5, 10, 20), none, None),
    ("set_pulse_properties", (2, True, None, False, True, True), (2, 1, -1, 0, 1, 1), none, None),
    ("set_pulse_properties", (31,), (31, -1, -1, -1, -1, -1), none, None),
    ("set_prescaler", (63, 100), (63, 100), word, None),
    ("set_fp_out_map", (1, 2), (1, 2), none, None),
    ("set_univ_out_map", (31, 5), (31, 5), none, None),
    ("set_tb_out_map", (63, 1), (63, 1), none, None),
    ("irq_enable", (EvrIrqEnable.IRQEN | EvrIrqEnable.EVENT,), (0x8000_0008,), word, None),
    ("get_irq_flags", (), (), word, flagged),
    ("clear_irq_flags", (EvrIrqFlag.VIO,), (1,), word, None),
    ("set_pulse_irq_map", (0x5,), (0x5,), none, None),
    ("set_dbuf_mode", (True,), (1,), word, None),
    ("receive_dbuf", (True,), (1,), word, None),
    ("get_dbuf_status", (), (), word, received),
    ("get_dbuf", (), rx_buffer, SKIP, received),
    ("set_ext_event", (2, 0x30, True), (2, 0x30, 1), none, None),
    ("set_ext_event", (15, None, False), (15, -1, 0), none, None),
    ("set_back_event", (0, 0x31, True), (0, 0x31, 1), none, None),
    ("set_back_dbus", (2, 0x81), (2, 0x81), none, None),
    ("clear_diag_counters", (), (), none, None),
    ("enable_diag_counters", (True,), (1,), none, None),
    ("get_diag_counter", (31,), (31,), int, None),
    ("univ_dly_enable", (1, True), (1, 1), none, None),
    ("univ_dly_set_delay", (0, 100, 200), (0, 100, 200), none, None),
]

ROWS = [("Evg", *row) for row in GENERATOR] + [("Evr", *row) for row in RECEIVER]


def c_name(board: str, method: str) -> str:
    """The operation a method is named after."""
    (name,) = [n for n in _api.FUNCTIONS if n.startswith(board) and _names.method(n) == method]
    return name


def board_of(board, g, r):
    return g if board == "Evg" else r


@pytest.mark.parametrize("board,method,args,c_args,result,prepare", ROWS,
                         ids=[f"{b}.{m}{a}" for b, m, a, *_ in ROWS])
def test_method_makes_the_operations_accesses(board, method, args, c_args, result, prepare):
    erapi = zelt.erapi_debug.value
    zelt.erapi_debug.value = 0
    try:
        got, seen = fresh_run(prepare, lambda g, r: getattr(board_of(board, g, r), method)(*args))
        fn = getattr(lib, c_name(board, method))
        c_args = c_args() if callable(c_args) else c_args
        want, c_seen = fresh_run(prepare, lambda g, r: fn(board_of(board, g, r)._p, *c_args))
    finally:
        zelt.erapi_debug.value = erapi
    assert [a.line() for a in seen] == [a.line() for a in c_seen]
    assert seen, "the operation made no board access"
    if result is not SKIP:
        assert got == result(want)
        assert isinstance(got, bool) == (result is bool)


# Operations tested on their own: opening and closing, arming the
# interrupt, and the dumps (test_dumps.py).
ELSEWHERE = {"open", "close", "irq_assign_handler", "irq_handled"}


def test_every_operation_has_its_method_and_a_row():
    from test_dumps import DUMPS

    tested = {(b, m) for b, m, *_ in ROWS} | {(b, m) for b, m, *_ in DUMPS}
    for name in _api.FUNCTIONS:
        board, method = name[:3], _names.method(name)
        cls = zelt.Generator if board == "Evg" else zelt.Receiver
        assert callable(getattr(cls, method, None)), f"{name}: no {cls.__name__}.{method}"
        assert method in ELSEWHERE or (board, method) in tested, f"{name}: not tested"
