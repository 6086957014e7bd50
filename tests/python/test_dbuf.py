"""Data buffers as bytes: from the generator into a receiver, and out of a
receiver's own transmitter, whole at both ends of the sizes."""

from __future__ import annotations

import pytest

import zelt.sim as sim
from zelt.bits import EvrDataBufControl

SIZES = [4, 2048]


def payload(size):
    return bytes((7 * i + 3) % 256 for i in range(size))


def receiving(r):
    r.set_dbuf_mode(True)
    r.receive_dbuf(True)


@pytest.mark.parametrize("size", SIZES)
def test_a_buffer_reaches_the_receiver_as_sent(boards, size):
    g, r = boards
    receiving(r)
    assert r.get_dbuf() is None  # nothing received yet
    g.set_dbuf_mode(True)
    assert g.send_dbuf(payload(size)) == size
    sim.advance(size + 1)
    status = r.get_dbuf_status()
    assert status & EvrDataBufControl.RXSTOP and status & EvrDataBufControl.RXSIZE == size
    assert r.get_dbuf() == payload(size)


@pytest.mark.parametrize("size", SIZES)
def test_the_receivers_own_transmitter_sends_the_bytes(boards, size):
    _, r = boards
    r.set_tx_dbuf_mode(True)
    assert r.send_tx_dbuf(bytearray(payload(size))) == size
    sim.advance(size + 1)
    assert sim.tx_buffer(0) == payload(size) and sim.tx_count(0) == 1


def test_a_buffer_received_with_an_error_is_none(boards):
    g, r = boards
    receiving(r)
    sim.set_rx_error(0, True)
    g.set_dbuf_mode(True)
    g.send_dbuf(payload(16))
    sim.advance(17)
    assert r.get_dbuf_status() & EvrDataBufControl.RXERR
    assert r.get_dbuf() is None


def test_a_transmitter_not_ready_refuses_the_buffer(boards):
    g, r = boards
    with pytest.raises(BlockingIOError, match="EvgSendDBuf: the transmitter is not in"):
        g.send_dbuf(payload(8))  # not in data-buffer mode
    g.set_dbuf_mode(True)
    g.send_dbuf(payload(2048))
    with pytest.raises(BlockingIOError):
        g.send_dbuf(payload(8))  # still sending the first
    sim.advance(2049)
    assert g.send_dbuf(payload(8)) == 8
