"""zelt.sim: the simulated system driven from Python."""

from __future__ import annotations

import pytest

import zelt
import zelt.sim as sim
from zelt.bits import EvgDBusSource, EvrIrqFlag, EvrPulseControl


def test_reset_makes_a_system_of_n_receivers_at_time_zero():
    sim.reset(3)
    assert sim.now() == 0
    assert [sim.evr_path(n) for n in range(3)] == [f"/dev/zelt-sim/evr{n}" for n in range(3)]
    for n in range(3):
        with zelt.Receiver(sim.evr_path(n)):
            pass
    with pytest.raises(FileNotFoundError):
        zelt.Receiver(sim.evr_path(3)).open()
    sim.advance(sim.TICKS_PER_SECOND + 5)
    assert sim.now() == sim.TICKS_PER_SECOND + 5


def test_the_trace_holds_every_access_in_order(boards):
    g, r = boards
    r.enable(True)
    g.enable(True)
    assert sim.trace.count() == len(sim.trace.list()) == 6
    lines = [a.line() for a in sim.trace.list()]
    assert lines[:3] == ["evr0 R 32 0x0004 0x00000000", "evr0 W 32 0x0004 0x80000000",
                         "evr0 R 32 0x0004 0x80000000"]
    first = sim.trace.list()[0]
    assert (first.board, first.offset, first.width, first.dir, first.value) == \
        ("evr0", 4, 32, "R", 0)
    assert [a.board for a in sim.trace.at(4)] == ["evr0"] * 3 + ["evg0"] * 3
    assert len(sim.trace.at(4, "evg0")) == 3 and sim.trace.at(8) == []
    sim.trace.enable(False)
    r.enable(False)
    assert sim.trace.count() == 6
    sim.trace.enable(True)
    sim.trace.clear()
    assert sim.trace.list() == []


def test_peek_and_poke_pass_by_the_bus(boards):
    _, r = boards
    sim.poke32("evr0", 0x80, 0xDEADBEEF)
    sim.poke16("evr0", 0x402, 0x1234)
    assert r.get_frac_div() == 0xDEADBEEF
    sim.trace.clear()
    assert sim.peek32("evr0", 0x80) == 0xDEADBEEF and sim.peek16("evr0", 0x402) == 0x1234
    assert sim.trace.count() == 0


def test_events_and_inputs_arrive_as_the_hardware_brings_them(boards):
    g, r = boards
    r.enable(True)
    r.map_ram_enable(0, True)
    r.enable_fifo(True)
    for code in (0x21, 0x22):
        r.set_fifo_event(0, code, True)
    r.set_ext_event(3, 0x22, True)
    sim.inject_event(0x21)
    sim.advance(10)
    sim.pulse_input("evr0", "F", 3)
    sim.set_input("evr0", "F", 3, 1)  # high: a rising edge again
    assert [e.code for e in r.events(timeout=0)] == [0x21, 0x22, 0x22]
    sim.set_irq_flag("evr0", EvrIrqFlag.HB)
    assert r.get_irq_flags() & EvrIrqFlag.HB


def test_outputs_follow_the_pulse_generators(boards):
    g, r = boards
    r.enable(True)
    r.map_ram_enable(0, True)
    r.set_pulse_params(0, 1, 10, 20)
    r.set_pulse_properties(0, map_trigger_ena=True, enable=True)
    r.set_pulse_map(0, 0x7D, trig=0)
    r.set_fp_out_map(2, 0)
    r.set_fp_out_map(1, 0x3F)  # no source: low
    sim.inject_event(0x7D)
    sim.advance(10)
    assert sim.output_level(0, "F", 2) == 1 and sim.output_level(0, "F", 1) == 0
    assert sim.peek32("evr0", 0x200) & EvrPulseControl.OUTSTATE
    sim.advance(20)
    assert sim.output_level(0, "F", 2) == 0


def test_the_generators_inputs_the_dbus_and_the_ac_input(boards):
    g, r = boards
    g.set_mxc_prescaler(0, 4)
    g.set_dbus_map(0, EvgDBusSource.MXC)
    g.set_dbus_map(1, EvgDBusSource.EXT)
    g.set_univin_map(5, dbus=1)
    sim.set_input("evg0", "U", 5, 1)
    assert [sim.dbus_level(b) for b in (0, 1, 2)] == [1, 1, 0]
    sim.set_input("evg0", "U", 5, 0)
    sim.advance(2)
    assert [sim.dbus_level(b) for b in (0, 1)] == [0, 0]

    g.enable(True)
    g.evan_enable(True)
    g.set_trigger_event(0, 0x55, True)
    g.set_ac_input(bypass=True)
    g.set_ac_map(0)
    sim.set_ac_frequency(1000.0)
    sim.advance(sim.TICKS_PER_SECOND // 1000)
    assert g.evan_get_event().code == 0x55
    sim.set_ac_frequency(0)
    sim.advance(sim.TICKS_PER_SECOND // 100)
    assert g.evan_get_event() is None


def test_a_delay_module_shows_what_it_latched(boards):
    _, r = boards
    r.univ_dly_enable(1, True)
    r.univ_dly_set_delay(1, 100, 200)
    m = sim.delay_module(0, 1)
    assert (m.dly0, m.dly1, m.enabled, m.latches) == (100, 200, True, 3)
    assert isinstance(m, sim.DelayModule) and sim.delay_module(0, 0).latches == 0


def test_a_waveform_records_the_pulse_and_the_drops_are_counted(boards, tmp_path):
    g, r = boards
    zelt.erapi_debug.value = 0
    path = tmp_path / "pulse.vcd"
    sim.waveform.start(path)
    r.enable(True)
    r.set_pulse_params(0, 1, 10, 100)
    r.set_pulse_properties(0, map_trigger_ena=True, enable=True)
    r.set_pulse_map(0, 0x7D, trig=0)
    r.map_ram_enable(0, True)
    g.enable(True)
    g.sw_event_enable(True)
    g.send_sw_event(0x7D)
    sim.advance(200)
    sim.waveform.stop()
    text = path.read_text()
    assert "$timescale 8 ns $end" in text and "pulse0 $end" in text
    assert "\nb1111101 " in text
    r.set_fifo_event(0, 0x7D, True)
    r.enable_fifo(True)
    for _ in range(sim.FIFO_DEPTH + 3):
        g.send_sw_event(0x7D)
    assert sim.fifo_dropped(0) == 3 and sim.evan_dropped() == 0
