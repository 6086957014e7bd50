"""Shared systems from Python: started here, attached to by this process and
by another one, which see the same boards, then stopped."""

from __future__ import annotations

import os

import pytest

import zelt
import zelt.sim as sim

from conftest import python


# Receivers of the system: two, or more when ZELT_TEST_RECEIVERS says so
# (CTest runs this file again with 8 and with 64).
RECEIVERS = max(2, int(os.environ.get("ZELT_TEST_RECEIVERS", "0")))


@pytest.fixture
def system():
    """A shared system of RECEIVERS receivers with manual time, stopped at the end."""
    name = f"pytest-{os.getpid()}"
    sim.start(name, receivers=RECEIVERS, manual_time=True)
    try:
        yield name
    finally:
        if sim.shared.running(name):
            sim.stop(name)
        sim.reset(1)  # this process's own boards again


def test_processes_attached_to_a_shared_system_see_the_same_boards(system):
    assert sim.shared.running(system)
    assert system in sim.shared.systems()  # beside other tests' systems
    running = f"system {system}: running, {RECEIVERS} receivers"
    assert sim.shared.status(system).startswith(running)
    sim.attach(system)
    with zelt.Receiver(sim.evr_path(1)) as r:
        r.enable(True)
        r.set_fifo_event(1, 0x7D, True)
        other = python("-c", "import zelt\n"
                       "with zelt.Receiver('/dev/zelt-sim/evr1') as r:\n"
                       "    print(r.get_enable(), r.dump_map_ram(1), end='')",
                       env={"ZELT_SIM_SYSTEM": system})
        assert other.returncode == 0, other.stderr
        assert other.stdout.splitlines()[-1] == "True Code 0x7d (125): SAVE "
        sim.shared.advance(system, 1000)
        assert sim.now() == 1000
    sim.stop(system)
    assert not sim.shared.running(system)
    assert system not in sim.shared.systems()


def test_a_system_that_does_not_run_raises_notrunning_saying_so(system):
    sim.stop(system)
    for call, done in [(sim.shared.status, "shown"), (sim.attach, "attached to"),
                       (sim.stop, "stopped"), (lambda n: sim.shared.advance(n, 1), "advanced")]:
        with pytest.raises(sim.NotRunning) as failed:
            call(system)
        assert str(failed.value).startswith(f"the simulated system '{system}' does not run, so "
                                            f"it cannot be {done}")
        assert isinstance(failed.value, OSError)
    with pytest.raises(OSError, match="receivers must be 0..64"):
        sim.start(system, receivers=65)


def test_a_missing_board_of_a_running_system_is_said_so(system):
    sim.attach(system)
    with pytest.raises(FileNotFoundError) as failed:
        zelt.Receiver(sim.evr_path(RECEIVERS)).open()
    assert failed.value.strerror.endswith(f"; no such board on the simulated system '{system}'")
