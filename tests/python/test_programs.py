"""Programs in their own process, on the simulated boards with the wall
clock as a user runs them: the example script and python3 -m zelt."""

from __future__ import annotations

import pathlib

import pytest

import zelt
import zelt.sim

from conftest import python

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"


def test_the_road_example_gets_every_event_through_the_interrupt():
    run = python(str(EXAMPLES / "road.py"))
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[-1] == "5 of 5 events received"
    assert sum(line.startswith("Event 0x7d") for line in lines) == 5
    assert sum(" Output 1 MAPTRIG ENA" in line for line in lines) == 5
    latches = [line for line in lines if line.startswith("Latch")]
    events = [line for line in lines if line.startswith("Event")]
    assert [e.split("seconds")[1] for e in events] == [a.split("seconds")[1] for a in latches]


def test_python_m_zelt_shows_the_version_and_the_boards():
    run = python("-m", "zelt", "/dev/zelt-sim/evr1", "/dev/null",
                 env={"ZELT_SIM_RECEIVERS": "2"})
    assert run.returncode == 1, run.stderr  # /dev/null is no board
    assert run.stdout.splitlines() == [
        f"zelt {zelt.__version__}, library {zelt._library.path()}",
        "  /dev/zelt-sim/evg0: generator",
        "  /dev/zelt-sim/evr0: receiver, form factor 1",
        "  /dev/zelt-sim/evr1: receiver, form factor 1",
        "  /dev/zelt-sim/evr1: receiver, form factor 1",
        "  /dev/null: No such device: not a board's device node",
    ]


# (arguments, environment, exit status, a line of its output, on stdout or stderr)
RUNS = [
    (["--help"], {}, 0, "usage: python3 -m zelt [-h] [NODE ...]", "stdout"),
    (["-h", "/nonexist"], {}, 0, "  NODE        a board's device node, such as /dev/zelt-sim/evr0",
     "stdout"),
    (["/dev/zelt-sim/evr0"], {}, 0, "  /dev/zelt-sim/evr0: receiver, form factor 1", "stdout"),
    (["-x"], {}, 2, "python3 -m zelt: error: unrecognized arguments: -x", "stderr"),
    (["--verbose", "/dev/zelt-sim/evr0"], {}, 2,
     "python3 -m zelt: error: unrecognized arguments: --verbose", "stderr"),
    (["--", "-x"], {}, 1, "  -x: No such file or directory", "stdout"),
    (["/nonexist"], {}, 1, "  /nonexist: No such file or directory", "stdout"),
    (["/dev/zelt-sim/evr0", "evr1"], {}, 1,
     "  evr1: No such file or directory; did you mean /dev/zelt-sim/evr1?", "stdout"),
    ([], {"ZELT_SIM_SYSTEM": "pytest-none"}, 1,
     "  /dev/zelt-sim/evg0: No such file or directory; the simulated system 'pytest-none' "
     "does not run (zelt-sim start --name pytest-none)", "stdout"),
]


@pytest.mark.parametrize("args,env,status,line,stream", RUNS,
                         ids=[" ".join(a) or str(e) for a, e, *_ in RUNS])
def test_python_m_zelt_options_and_exit_status(args, env, status, line, stream):
    run = python("-m", "zelt", *args, env={"ZELT_SIM_RECEIVERS": "2", **env})
    assert run.returncode == status, run.stdout + run.stderr
    assert line in getattr(run, stream).splitlines()
    if status == 2:
        assert run.stdout == ""  # nothing looked at


def test_python_m_zelt_without_boards_says_how_to_see_them():
    run = python("-m", "zelt", env={"LD_PRELOAD": ""})
    assert run.returncode == 0, run.stderr
    assert "no boards given" in run.stdout
    assert f"LD_PRELOAD={zelt.sim.library_path()} python3 -m zelt" in run.stdout
