"""Arguments: those the library rejects raise ValueError naming the
argument and its range, before any board access, at exactly the values the
library rejects, and so do those it would cut to fit a field; flags are
bool; None keeps a tri-state bit or a field."""

from __future__ import annotations

import re

import pytest

import zelt.sim as sim
from zelt._library import lib
from zelt.bits import EvgACControl, EvrControl, EvrIrqEnable, EvrPulseControl

from conftest import fresh_run
from test_operations import board_of, c_name

# (board, method, valid arguments, which one is tested, its name, first and
# last value taken; first None: any value up to last)
BOUNDS = [
    ("Evg", "set_ac_map", (0,), 0, "map", None, 16),
    ("Evg", "set_mxc_prescaler", (0, 1), 0, "mxc", 0, 15),
    ("Evg", "set_mxc_trig_map", (0, 0), 0, "mxc", 0, 15),
    ("Evg", "set_mxc_trig_map", (0, 0), 1, "map", -1, 15),
    ("Evg", "set_trigger_event", (0, 1, 1), 0, "trigger", 0, 7),
    ("Evg", "set_univin_map", (0, 0, 0), 0, "univ", 0, 15),
    ("Evg", "set_univin_map", (0, 0, 0), 1, "trig", None, 15),
    ("Evg", "set_univin_map", (0, 0, 0), 2, "dbus", None, 7),
    ("Evg", "set_dbus_map", (0, 1), 0, "dbus", 0, 7),
    ("Evg", "set_dbus_map", (0, 1), 1, "map", 0, 3),
    ("Evg", "set_univ_out_map", (0, 1), 0, "output", 0, 31),
    ("Evg", "set_seq_ram_event", (0, 0, 0, 1), 0, "ram", 0, 1),
    ("Evg", "set_seq_ram_event", (0, 0, 0, 1), 1, "pos", 0, 2047),
    ("Evg", "set_seq_ram_event", (0, 0, 0, 1), 3, "code", 0, 255),
    ("Evg", "seq_ram_control", (0, 1, 1, 0, 0, 1), 0, "ram", 0, 1),
    ("Evg", "seq_ram_sw_trig", (0,), 0, "trig", 0, 1),
    ("Evg", "seq_ram_status", (0,), 0, "ram", 0, 1),
    ("Evg", "seq_ram_dump", (0,), 0, "ram", 0, 1),
    ("Evr", "map_ram_enable", (0, 1), 0, "ram", 0, 1),
    ("Evr", "set_pulse_map", (0, 1, 0, 0, 0), 0, "ram", 0, 1),
    ("Evr", "set_pulse_map", (0, 1, 0, 0, 0), 1, "code", 1, 255),
    ("Evr", "clear_pulse_map", (0, 1, 0, 0, 0), 0, "ram", 0, 1),
    ("Evr", "clear_pulse_map", (0, 1, 0, 0, 0), 1, "code", 1, 255),
    ("Evr", "set_fifo_event", (0, 1, 1), 0, "ram", 0, 1),
    ("Evr", "set_fifo_event", (0, 1, 1), 1, "code", 1, 255),
    ("Evr", "set_latch_event", (0, 1, 1), 0, "ram", 0, 1),
    ("Evr", "set_latch_event", (0, 1, 1), 1, "code", 1, 255),
    ("Evr", "set_led_event", (0, 1, 1), 0, "ram", 0, 1),
    ("Evr", "set_led_event", (0, 1, 1), 1, "code", 1, 255),
    ("Evr", "set_forward_event", (0, 1, 1), 0, "ram", 0, 1),
    ("Evr", "set_forward_event", (0, 1, 1), 1, "code", 1, 255),
    ("Evr", "set_fifo_stop_event", (0, 1, 1), 0, "ram", 0, 1),
    ("Evr", "set_fifo_stop_event", (0, 1, 1), 1, "code", 1, 255),
    ("Evr", "dump_map_ram", (0,), 0, "ram", 0, 1),
    ("Evr", "set_pulse_params", (0, 0, 1, 1), 0, "pulse", 0, 31),
    ("Evr", "set_pulse_properties", (0, 0, 0, 0, 1, 1), 0, "pulse", 0, 31),
    ("Evr", "set_prescaler", (0, 7), 0, "presc", 0, 63),
    ("Evr", "set_fp_out_map", (0, 1), 0, "output", 0, 31),
    ("Evr", "set_univ_out_map", (0, 1), 0, "output", 0, 31),
    ("Evr", "set_tb_out_map", (0, 1), 0, "output", 0, 63),
    ("Evr", "set_ext_event", (0, 1, 1), 0, "ttlin", 0, 15),
    ("Evr", "set_back_event", (0, 1, 1), 0, "ttlin", 0, 15),
    ("Evr", "set_back_dbus", (0, 1), 0, "ttlin", 0, 15),
    ("Evr", "set_back_dbus", (0, 1), 1, "dbus", 0, 255),
    ("Evr", "get_diag_counter", (0,), 0, "idx", 0, 31),
    ("Evr", "univ_dly_enable", (0, 1), 0, "dlymod", 0, 1),
    ("Evr", "univ_dly_set_delay", (0, 1, 2), 0, "dlymod", 0, 1),
]
# Arguments the library does not reject but cuts to the bits of their field,
# so that another value reaches the board: refused all the same (as BOUNDS).
CUT = [
    ("Evg", "send_sw_event", (1,), 0, "code", 0, 255),
    ("Evg", "set_univ_out_map", (0, 1), 1, "map", 0, 0xFFFF),
    ("Evr", "set_fp_out_map", (0, 1), 1, "map", 0, 0xFFFF),
    ("Evr", "set_univ_out_map", (0, 1), 1, "map", 0, 0xFFFF),
    ("Evr", "set_tb_out_map", (0, 1), 1, "map", 0, 0xFFFF),
    ("Evr", "univ_dly_set_delay", (0, 1, 2), 1, "dly0", 0, 1023),
    ("Evr", "univ_dly_set_delay", (0, 1, 2), 2, "dly1", 0, 1023),
]
IDS = [f"{b}.{m}.{name}" for b, m, _, _, name, *_ in BOUNDS]
CUT_IDS = [f"{b}.{m}.{name}" for b, m, _, _, name, *_ in CUT]


def with_value(args, at, v):
    return args[:at] + (v,) + args[at + 1:]


def outside(first, last):
    return ([] if first is None else [first - 1, -2**31]) + [last + 1, 2**31 - 1]


def shown(first, last):
    """A range as the message gives it: a 16-bit field's end in hex."""
    if first is None:
        return f"{last} or less"
    return f"{first}..{last:#x}" if last == 0xFFFF else f"{first}..{last}"


@pytest.mark.parametrize("board,method,args,at,name,first,last", BOUNDS + CUT, ids=IDS + CUT_IDS)
def test_rejected_argument_raises_before_any_access(boards, board, method, args, at, name, first,
                                                    last):
    op = getattr(board_of(board, *boards), method)
    span = shown(first, last)
    for v in outside(first, last):
        sim.trace.clear()
        with pytest.raises(ValueError, match=rf"^{name} must be {re.escape(span)}.*, not {v}$"):
            op(*with_value(args, at, v))
        assert sim.trace.count() == 0


@pytest.mark.parametrize("board,method,args,at,name,first,last", BOUNDS, ids=IDS)
def test_the_library_rejects_exactly_there(board, method, args, at, name, first, last):
    fn = getattr(lib, c_name(board, method))

    def accesses(v):
        act = lambda g, r: fn(board_of(board, g, r)._p, *with_value(args, at, v))  # noqa: E731
        return len(fresh_run(None, act)[1])

    assert all(accesses(v) == 0 for v in outside(first, last))
    assert all(accesses(v) > 0 for v in ([last] if first is None else [first, last]))


@pytest.mark.parametrize("board,method,args,at,name,first,last", CUT, ids=CUT_IDS)
def test_the_library_would_cut_what_is_refused(board, method, args, at, name, first, last):
    """Called directly, the library writes last + 1 as it writes 0; the
    method takes the edges and makes the operation's accesses with them."""
    fn = getattr(lib, c_name(board, method))

    def accesses(v, direct=True):
        def act(g, r):
            b = board_of(board, g, r)
            call = (lambda *a: fn(b._p, *a)) if direct else getattr(b, method)
            call(*with_value(args, at, v))
        return fresh_run(None, act)[1]

    assert accesses(last + 1) == accesses(0) != accesses(last)
    assert all(accesses(v, direct=False) == accesses(v) for v in (first, last))


@pytest.mark.parametrize("size", [0, 3, 6, 2049, 2052])
def test_data_buffers_of_a_size_the_library_rejects(boards, size):
    g, r = boards
    g.set_dbuf_mode(True)
    r.set_tx_dbuf_mode(True)
    for send in (g.send_dbuf, r.send_tx_dbuf):
        sim.trace.clear()
        with pytest.raises(ValueError, match=rf"^dbuf must be 4 to 2048 bytes, .*not {size}$"):
            send(bytes(size))
        assert sim.trace.count() == 0
    assert lib.EvgSendDBuf(g._p, bytes(size), size) == -1


def test_flags_are_bool(boards):
    g, r = boards
    assert r.map_ram_enable(0, 2) & EvrControl.MAPENA  # the library itself takes only 1
    assert r.enable(EvrIrqEnable.IRQEN) is True and r.get_enable() is True
    assert r.enable(0) is False and r.get_enable() is False


# Flags of both boards and of zelt.sim, plain and tri-state (None keeps),
# with the argument's name.
FLAGS = [
    ("Evr.enable", "state", False, lambda g, r, v: r.enable(v)),
    ("Evg.sw_event_enable", "state", False, lambda g, r, v: g.sw_event_enable(v)),
    ("Evg.get_violation", "clear", False, lambda g, r, v: g.get_violation(v)),
    ("Evr.map_ram_enable", "enable", False, lambda g, r, v: r.map_ram_enable(0, v)),
    ("Evr.set_fifo_event", "enable", False, lambda g, r, v: r.set_fifo_event(0, 1, v)),
    ("Evr.set_ext_event", "enable", False, lambda g, r, v: r.set_ext_event(0, 1, v)),
    ("Evg.seq_ram_control", "reset", False, lambda g, r, v: g.seq_ram_control(0, reset=v)),
    ("Evg.set_rf_input", "use_rf", True, lambda g, r, v: g.set_rf_input(use_rf=v)),
    ("Evg.seq_ram_control", "single", True, lambda g, r, v: g.seq_ram_control(0, single=v)),
    ("Evr.set_pulse_properties", "map_set_ena", True,
     lambda g, r, v: r.set_pulse_properties(0, map_set_ena=v)),
    ("sim.set_rx_error", "on", False, lambda g, r, v: sim.set_rx_error(0, v)),
]


@pytest.mark.parametrize("name,tri,call", [f[1:] for f in FLAGS],
                         ids=[f"{f[0]}.{f[1]}" for f in FLAGS])
def test_a_flag_takes_any_truth_value_but_text(boards, name, tri, call):
    for v in ["yes", "no", "", b"1"]:
        sim.trace.clear()
        with pytest.raises(TypeError) as refused:
            call(*boards, v)
        assert str(refused.value) == f"{name} must be a bool, not {type(v).__name__}"
        assert sim.trace.count() == 0

    def accesses(v):
        return fresh_run(None, lambda g, r: call(g, r, v))[1]

    assert accesses(2) == accesses(EvrIrqEnable.IRQEN) == accesses(1.0) == accesses(True)
    assert accesses(0) == accesses(0.0) == accesses(False)
    if not tri:
        assert accesses(None) == accesses(False)


def test_none_keeps_the_bit_or_field(boards):
    g, r = boards
    r.set_pulse_properties(0, polarity=True)
    r.set_pulse_properties(0, enable=True)
    r.set_pulse_properties(0, map_trigger_ena=True, polarity=False)
    pulse0 = sim.peek32("evr0", 0x200)
    assert pulse0 == EvrPulseControl.ENA | EvrPulseControl.MAPTRIG

    g.set_ac_input(bypass=True, div=5, delay=9)
    g.set_ac_input(sync=True, div=6)
    ac = EvgACControl(sim.peek32("evg0", 0x10))
    assert ac & (EvgACControl.BYPASS | EvgACControl.SYNCMXC7) == EvgACControl.BYPASS | \
        EvgACControl.SYNCMXC7
    assert (ac & EvgACControl.DIVIDER) >> 8 == 6 and ac & EvgACControl.DELAY == 9


@pytest.mark.parametrize("events,error", [
    ([(t, 1) for t in range(2049)], "events: a sequence RAM holds 2048 entries, not 2049"),
    ([(1000, 1), (500, 2), (2000, 3)],
     "events[1]: timestamps must rise from entry to entry, got 500 after 1000"),
    ([(0, 1), (7, 2), (7, 3)],
     "events[2]: timestamps must rise from entry to entry, got 7 after 7"),
    ([(0, 1), (5, 0)], "events[1]: code must be 1..255, not 0"),
    ([(0, 1), (5, 256)], "events[1]: code must be 1..255, not 256"),
    ([(0, 1), (2**32, 2)], "events[1]: timestamp must be 0..0xffffffff (C unsigned int), not "
                           "4294967296"),
    ([(0, 1), (-1, 2)], "events[1]: timestamp must be 0..0xffffffff (C unsigned int), not -1"),
    ([(0, 1), (5, "2")], "events[1]: code must be an int, not str"),
    ([(0, 1), (5,)], "events[1] must be (timestamp, code), not (5,)"),
])
def test_a_sequence_is_checked_whole_before_it_is_written(boards, events, error):
    g, _ = boards
    sim.trace.clear()
    with pytest.raises((ValueError, TypeError)) as failed:
        g.load_seq_ram(0, events)
    assert str(failed.value) == error
    assert sim.trace.count() == 0
