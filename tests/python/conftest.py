"""Fixtures of the Python package's tests. They run with the simulator
preloaded and a fresh deterministic system for each test (time moves only
with zelt.sim.advance)."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

import zelt
import zelt.sim as sim


@pytest.fixture
def boards():
    """The generator and receiver 0 of a fresh system, open."""
    sim.reset(1)
    with zelt.Generator(sim.evg_path()) as g, zelt.Receiver(sim.evr_path(0)) as r:
        yield g, r


def fresh_run(prepare, act):
    """act(g, r) on a fresh system after prepare(g, r): its result and the
    board accesses it made."""
    sim.reset(1)
    with zelt.Generator(sim.evg_path()) as g, zelt.Receiver(sim.evr_path(0)) as r:
        if prepare:
            prepare(g, r)
        sim.trace.clear()
        result = act(g, r)
        return result, sim.trace.list()


def python(*args: str, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    """A Python process with this one's environment (the package's path and
    the preloaded simulator) and env on top."""
    return subprocess.run([sys.executable, *args], env={**os.environ, **(env or {})},
                          capture_output=True, text=True, timeout=60)
