"""Failures: Open with the errno, a board used while closed, the
simulator's refusals, and a simulator that is not in the process."""

from __future__ import annotations

import errno

import pytest

import zelt
import zelt.sim as sim

from conftest import python


@pytest.mark.parametrize("board,path,code", [
    (zelt.Receiver, "/dev/zelt-sim/evr1", errno.ENOENT),  # the system has one receiver
    (zelt.Generator, "/dev/zelt-sim/evr0", errno.EINVAL),  # a receiver's window is smaller
    (zelt.Receiver, "/dev/null", errno.ENODEV),
    (zelt.Generator, "/no/such/node", errno.ENOENT),
])
def test_open_failures_raise_oserror_with_the_errno(board, path, code):
    sim.reset(1)
    b = board(path)
    with pytest.raises(OSError) as failed:
        with b:
            pytest.fail("opened")
    assert failed.value.errno == code and failed.value.filename == path
    assert b.fd == -1


def test_a_board_is_open_inside_its_with_block_only(boards):
    g, r = boards
    with pytest.raises(RuntimeError):
        with zelt.Receiver(sim.evr_path(0)) as other:
            assert other.fd >= 0 and repr(other) == "zelt.Receiver('/dev/zelt-sim/evr0')"
            raise RuntimeError
    assert other.fd == -1 and repr(other).endswith(", closed)")
    for call in (other.get_enable, other.irq_handled, other.dump_status, other.events().__next__):
        with pytest.raises(ValueError, match=r"zelt.Receiver\('/dev/zelt-sim/evr0', closed\) is "
                                             "not open"):
            call()
    other.close()  # again: nothing to do
    assert other.open() is other and other.get_enable() is False
    with pytest.raises(ValueError, match="is open already"):
        other.open()
    other.close()


@pytest.mark.parametrize("call,error", [
    (lambda: sim.reset(65), "receivers must be 0..64"),
    (lambda: sim.peek32("evr7", 0), "no board named evr7"),
    (lambda: sim.peek32("evr0", 0x8000), "offset"),
    (lambda: sim.poke16("evg0", 3, 1), "offset"),
    (lambda: sim.inject_event(256), "event codes are 0..255"),
    (lambda: sim.output_level(0, "F", 99), "no such output"),
    (lambda: sim.output_level(3, "F", 0), "no receiver 3"),
    (lambda: sim.dbus_level(8), "DBus bits are 0..7"),
    (lambda: sim.delay_module(0, 2), "no delay module 2"),
    (lambda: sim.irq_acks(0), "not an open board descriptor"),
    (lambda: sim.evr_path(-1), "receiver numbers start at 0"),
])
def test_the_simulator_refuses_with_valueerror(call, error):
    sim.reset(1)
    with pytest.raises(ValueError, match=error):
        call()


def test_without_the_simulator_zelt_sim_names_the_library_to_preload():
    code = ("import zelt, zelt.sim\n"
            "assert not zelt.sim.loaded()\n"
            "try:\n    zelt.sim.reset(1)\nexcept zelt.sim.NotLoaded as e:\n    print(e)\n")
    run = python("-c", code, env={"LD_PRELOAD": ""})
    assert run.returncode == 0, run.stderr
    assert "the simulator is not loaded in this process" in run.stdout
    assert f"LD_PRELOAD={sim.library_path()}" in run.stdout
