"""A sequence RAM loaded from a list of (timestamp, code) plays that list."""

from __future__ import annotations

import zelt.sim as sim
from zelt.bits import EvgSeqRamControl

TABLE = [(0, 0x01), (12_500, 0x02), (125_000, 0x7D), (1_250_000, 0x03)]


def test_a_loaded_sequence_plays_as_listed(boards):
    g, r = boards
    g.enable(True)
    r.enable(True)
    r.map_ram_enable(0, True)
    r.enable_fifo(True)
    for _, code in TABLE:
        r.set_fifo_event(0, code, True)

    g.load_seq_ram(1, TABLE)
    assert g.seq_ram_dump(1).splitlines() == [
        f"Ram1: Timestamp {t:08x} Code {c:02x}" for t, c in TABLE]
    g.seq_ram_control(1, enable=True, single=True, reset=True)
    g.seq_ram_sw_trig(1)
    sim.advance(TABLE[-1][0] + 1)

    got = list(r.events(timeout=0))
    assert [e.code for e in got] == [c for _, c in TABLE]
    start = got[0].timestamp
    assert [e.timestamp - start for e in got] == [t for t, _ in TABLE]
    assert not sim.peek32("evg0", 0x74) & EvgSeqRamControl.ENA  # a single run is over


def test_the_entry_after_the_list_ends_the_run(boards):
    g, _ = boards
    g.load_seq_ram(0, [(5, 0x10), (6, 0x10), (8, 0x10)])
    g.load_seq_ram(0, [(7, 0x11)])  # shorter: the old entries after it no longer play
    assert g.seq_ram_dump(0).splitlines() == ["Ram0: Timestamp 00000007 Code 11",
                                              "Ram0: Timestamp 00000008 Code 10"]
    assert sim.peek32("evg0", 0x8000 + 8 + 4) == 0  # position 1: code 0 at timestamp 7
    assert sim.peek32("evg0", 0x8000 + 8) == 7
