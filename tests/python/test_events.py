"""The FIFO's events as an iterator, and the receiver's interrupt: every
event exactly once and in order, whether the iterator looks by itself or
the interrupt wakes it, and whatever point of the iteration events arrive
at."""

from __future__ import annotations

import os
import signal
import threading

import pytest

import zelt.sim as sim
from zelt.bits import EvrIrqEnable
from zelt.evr import events as events_module
from zelt.records import FIFOEvent

CODES = range(1, 201)


def saving(r):
    """The receiver saves codes 1..200 in its running FIFO."""
    r.enable(True)
    r.map_ram_enable(0, True)
    r.enable_fifo(True)
    for code in CODES:
        r.set_fifo_event(0, code, True)


def arm(r, handler=None):
    r.irq_enable(EvrIrqEnable.IRQEN | EvrIrqEnable.EVENT)
    r.irq_assign_handler(handler)


def burst(n, first=0):
    """Events 1 + i % 200 for i in first..first + n - 1, three ticks apart."""
    for i in range(first, first + n):
        sim.inject_event(CODES[i % len(CODES)])
        sim.advance(3)


def blocking_sigio(block):
    """SIGIO blocked in the calling thread, or not; the mask before."""
    return signal.pthread_sigmask(signal.SIG_BLOCK if block else signal.SIG_UNBLOCK, {signal.SIGIO})


def expected(n):
    return [CODES[i % len(CODES)] for i in range(n)]


def check_order(got):
    """Codes as sent, each once; board times strictly increasing."""
    assert [e.code for e in got] == expected(len(got))
    times = [e.seconds * sim.TICKS_PER_SECOND + e.timestamp for e in got]
    assert all(a < b for a, b in zip(times, times[1:]))


@pytest.mark.parametrize("armed", [False, True])
def test_events_there_are_taken_once_in_order_and_the_rest_stays(boards, armed):
    _, r = boards
    saving(r)
    if armed:
        arm(r)
    burst(50)
    got = []
    for event in r.events(timeout=0):
        assert isinstance(event, FIFOEvent)
        got.append(event)
        if len(got) == 20:
            break
    assert [e.code for e in got] == expected(20)
    rest = list(r.events(timeout=0))  # what the first iteration left in the FIFO
    check_order(got + rest)
    assert len(got + rest) == 50
    assert r.get_fifo_event() is None and list(r.events(timeout=0)) == []


def test_events_arriving_while_it_iterates_are_taken(boards):
    _, r = boards
    saving(r)
    arm(r)
    burst(1)
    sent, got = 1, []
    for event in r.events(timeout=0):
        got.append(event)
        if len(got) % 7 == 1 and sent < 361:
            burst(9, first=sent)  # more for every 7 taken: the FIFO never runs dry
            sent += 9
    assert len(got) == sent == 361
    check_order(got)


@pytest.mark.parametrize("blocked_in", ["sender", "iterator"])
def test_an_interrupt_burst_wakes_the_iterator(boards, monkeypatch, blocked_in):
    """A second thread sends rounds of events, each once this thread has
    taken the last one; only the interrupt can wake the iterator in time.
    SIGIO is blocked in one of the two threads, so that it lands in the
    other: in this one, where it may come just as the wait begins, or in
    the sender, while this one sleeps without running Python."""
    _, r = boards
    saving(r)
    arm(r)
    monkeypatch.setattr(events_module, "FALLBACK", 3600.0)
    wait = events_module._Wakeup.wait

    def woken_only(self, seconds):
        assert wait(self, min(seconds, 10.0)), "it waited for an interrupt that did not come"
        return True

    monkeypatch.setattr(events_module._Wakeup, "wait", woken_only)
    rounds, per_round = 30, 10
    taken = threading.Semaphore(0)

    def sender():
        blocking_sigio(blocked_in == "sender")
        for k in range(rounds):
            taken.acquire()
            burst(per_round, first=k * per_round)
        taken.acquire()  # alive until the iterator is done: SIGIO always has a thread to land in

    thread = threading.Thread(target=sender)
    thread.start()
    mask = blocking_sigio(blocked_in == "iterator")
    got = []
    try:
        taken.release()
        for event in r.events(timeout=30):
            got.append(event)
            if len(got) % per_round == 0:
                taken.release()
                if len(got) == rounds * per_round:
                    break
    finally:
        for _ in range(rounds):
            taken.release()
        thread.join()
        signal.pthread_sigmask(signal.SIG_SETMASK, mask)
    assert len(got) == rounds * per_round
    check_order(got)
    assert r.get_fifo_event() is None


def test_a_wakeup_fd_set_before_gets_the_signals_of_the_wait(boards, monkeypatch):
    """While the iterator looks and waits, Python's signal wakeup fd is its
    own pipe; the one set before gets the signals that came meanwhile and is
    set again after."""
    _, r = boards
    saving(r)
    arm(r)
    wait = events_module._Wakeup.wait

    def with_a_signal(self, seconds):
        signal.raise_signal(signal.SIGUSR1)
        sim.inject_event(5)
        return wait(self, seconds)

    monkeypatch.setattr(events_module._Wakeup, "wait", with_a_signal)
    theirs_r, theirs_w = os.pipe2(os.O_NONBLOCK)
    handler = signal.signal(signal.SIGUSR1, lambda *_: None)
    before = signal.set_wakeup_fd(theirs_w)
    try:
        assert next(r.events()).code == 5
        assert signal.set_wakeup_fd(before) == theirs_w
        assert signal.SIGUSR1 in os.read(theirs_r, 64)
    finally:
        signal.set_wakeup_fd(before)
        signal.signal(signal.SIGUSR1, handler)
        os.close(theirs_r)
        os.close(theirs_w)


def test_a_handler_runs_for_each_interrupt_and_acknowledges_it(boards, capsys):
    _, r = boards
    saving(r)
    seen = []

    def handler(signum):
        seen.append(signum)
        while (event := r.get_fifo_event()) is not None:
            seen.append(event.code)
        r.irq_handled()

    arm(r, handler)
    assert "sigaction returned 0" in capsys.readouterr().out
    acks = sim.irq_acks(r.fd)
    for code in (5, 6, 7):
        sim.inject_event(code)
    assert seen == [signal.SIGIO, 5, signal.SIGIO, 6, signal.SIGIO, 7]
    assert sim.irq_acks(r.fd) - acks == seen.count(signal.SIGIO)

    r.irq_assign_handler(lambda signum: seen.append("second"))  # replaces the first
    sim.inject_event(8)
    assert seen[-1] == "second"
    r.close()
    sim.inject_event(9)  # no descriptor left to signal, no handler left to run
    assert seen[-1] == "second"


def test_without_the_interrupt_the_iterator_ends_when_nothing_comes(boards):
    _, r = boards
    saving(r)
    assert list(r.events(timeout=0.01)) == []
    assert sim.irq_acks(r.fd) == 0  # not armed: nothing to acknowledge


def test_arming_is_for_the_main_thread(boards):
    _, r = boards
    failed = []
    thread = threading.Thread(target=lambda: failed.append(pytest.raises(ValueError,
                                                                         r.irq_assign_handler)))
    thread.start()
    thread.join()
    assert failed and "main thread" in str(failed[0].value)
