"""Dumps return the text the C operation prints, and show it on
sys.stdout; what the operation does besides (a FIFO drained) it still does."""

from __future__ import annotations

import ctypes

import pytest

import zelt.sim as sim
from zelt._library import lib

from conftest import fresh_run
from test_operations import c_name, events_in

_libc = ctypes.CDLL(None)


def loaded(g, r):
    """Something in each part that a dump shows."""
    g.set_ac_input(True, None, 3, 7)
    g.set_mxc_prescaler(1, 12345)
    g.set_mxc_trig_map(1, 4)
    g.set_trigger_event(2, 0x42, True)
    g.set_univin_map(1, 3, 6)
    g.set_dbus_map(2, 3)
    g.load_seq_ram(0, [(10, 0x01), (20, 0x7D)])
    g.seq_ram_control(0, True, True)
    r.set_pulse_params(1, 4, 5, 6)
    r.set_pulse_properties(1, enable=True, map_trigger_ena=True)
    r.set_fp_out_map(1, 1)
    r.set_univ_out_map(0, 3)
    r.set_tb_out_map(2, 0x3F)
    events_in(g, r)


# (board, method, arguments, the operation's arguments)
DUMPS = [
    ("Evg", "ac_dump", (), ()),
    ("Evg", "mxc_dump", (), ()),
    ("Evg", "trigger_event_dump", (), ()),
    ("Evg", "univin_dump", (), ()),
    ("Evg", "dbus_dump", (), ()),
    ("Evg", "seq_ram_status", (0,), (0,)),
    ("Evg", "seq_ram_dump", (0,), (0,)),
    ("Evr", "dump_status", (), ()),
    ("Evr", "dump_hex", (), ()),
    ("Evr", "dump_map_ram", (0,), (0,)),
    ("Evr", "dump_fifo", (), ()),
    ("Evr", "dump_pulses", (), (32,)),
    ("Evr", "dump_pulses", (3,), (3,)),
    ("Evr", "dump_fp_out_map", (), (32,)),
    ("Evr", "dump_univ_out_map", (2,), (2,)),
    ("Evr", "dump_tb_out_map", (), (64,)),
]


@pytest.mark.parametrize("board,method,args,c_args", DUMPS,
                         ids=[f"{b}.{m}{a}" for b, m, a, _ in DUMPS])
def test_dump_returns_and_shows_what_the_operation_prints(capfd, board, method, args, c_args):
    pick = (lambda g, r: g) if board == "Evg" else (lambda g, r: r)
    text, seen = fresh_run(loaded, lambda g, r: getattr(pick(g, r), method)(*args))
    assert capfd.readouterr().out.endswith(text)  # after what loading printed

    fn = getattr(lib, c_name(board, method))

    def printed(g, r):
        capfd.readouterr()
        fn(pick(g, r)._p, *c_args)
        _libc.fflush(None)
        return capfd.readouterr().out

    c_text, c_seen = fresh_run(loaded, printed)
    assert text == c_text and text
    assert seen == c_seen


def test_dump_fifo_takes_the_events_out(boards):
    g, r = boards
    events_in(g, r)
    assert r.dump_fifo().count("Code 0000007d") == 2
    assert r.get_fifo_event() is None
    assert sim.trace.count() > 0
