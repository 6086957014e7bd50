"""Failures: Open with the errno, a board used while closed, the
simulator's refusals, and a simulator that is not in the process."""

from __future__ import annotations

import errno

import pytest

import zelt
import zelt.sim as sim

from conftest import python


NO_ENTRY = "No such file or directory"
SMALL = "a file of 100 bytes, smaller than an event receiver's register window (32768 bytes)"


@pytest.mark.parametrize("board,path,code,why", [
    (zelt.Receiver, "/dev/zelt-sim/evr1", errno.ENOENT,  # the system has one receiver
     f"{NO_ENTRY}; no such board among the simulated boards of this process"),
    (zelt.Receiver, b"/dev/zelt-sim/evr1", errno.ENOENT,
     f"{NO_ENTRY}; no such board among the simulated boards of this process"),
    (zelt.Generator, "/dev/zelt-sim/evr0", errno.EINVAL,  # a receiver's window is smaller
     "not a generator: it opens as an event receiver"),
    (zelt.Receiver, "/dev/zelt-sim/evg0", errno.EINVAL,
     "not a receiver: it opens as an event generator"),
    (zelt.Receiver, "/dev/null", errno.ENODEV, "No such device: not a board's device node"),
    (zelt.Generator, "/no/such/node", errno.ENOENT, NO_ENTRY),
    (zelt.Receiver, "evr0", errno.ENOENT, f"{NO_ENTRY}; did you mean /dev/zelt-sim/evr0?"),
    (zelt.Generator, "evr0", errno.ENOENT, NO_ENTRY),  # the node of the other board
    (zelt.Receiver, "small", errno.EINVAL, SMALL),
])
def test_open_failures_raise_the_errnos_oserror_saying_why(tmp_path, monkeypatch, board, path,
                                                           code, why):
    sim.reset(1)
    (tmp_path / "small").write_bytes(bytes(100))
    monkeypatch.chdir(tmp_path)
    b = board(path)
    with pytest.raises(OSError) as failed:
        with b:
            pytest.fail("opened")
    assert type(failed.value) is type(OSError(code, ""))  # FileNotFoundError for ENOENT
    assert (failed.value.errno, failed.value.strerror, failed.value.filename) == (code, why, path)
    assert b.fd == -1


@pytest.mark.parametrize("env,why", [
    ({"LD_PRELOAD": ""}, "the simulated boards need the simulator preloaded: LD_PRELOAD={lib}"),
    ({"ZELT_SIM_SYSTEM": "pytest-none"}, "the simulated system 'pytest-none' does not run "
                                         "(zelt-sim start --name pytest-none)"),
])
def test_a_simulated_node_that_is_not_served_says_why(env, why):
    code = ("import zelt\n"
            "try:\n    zelt.Receiver('/dev/zelt-sim/evr0').open()\n"
            "except FileNotFoundError as e:\n    print(e.strerror)\n")
    run = python("-c", code, env=env)
    assert run.returncode == 0, run.stderr
    assert run.stdout == f"{NO_ENTRY}; {why.format(lib=sim.library_path())}\n"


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
