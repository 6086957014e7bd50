"""Python values that do not fit the C side: every integer argument of every
operation and zelt.sim call, found from the declarations, at its C type's
edges; strings with a NUL byte; arguments of the wrong kind. Each is refused
with an error naming the argument before the C function runs, where ctypes
alone would wrap the number or cut the string."""

from __future__ import annotations

import inspect
import os

import pytest

import zelt
import zelt.sim as sim
from zelt import _api, _names
from zelt._library import lib
from zelt.sim import _api as sim_api

from test_dumps import DUMPS
from test_operations import ROWS, board_of


@pytest.fixture(autouse=True)
def quiet(monkeypatch):
    """No read-back lines from set_pulse_params."""
    monkeypatch.setattr(zelt.erapi_debug, "value", 0)


# The integer types of the headers on this platform, and the parameters
# declared int that take a whole register word, unsigned as the getters
# return it.
C_TYPES = {"int": (-2**31, 2**31 - 1), "unsigned int": (0, 2**32 - 1),
           "size_t": (0, 2**64 - 1), "uint16_t": (0, 2**16 - 1),
           "uint32_t": (0, 2**32 - 1), "uint64_t": (0, 2**64 - 1)}
WORDS = {"EvgSetFracDiv.fracdiv", "EvrSetFracDiv.fracdiv", "EvrSetTimestampDivider.div",
         "EvrIrqEnable.mask", "EvrClearIrqFlags.mask", "EvrSetPulseIrqMap.map"}
# What the object or the call supplies itself: descriptors, buffer sizes, trace positions.
SUPPLIED = {"fd", "size", "first", "max"}
# The other types of parameters, which are no numbers.
OTHERS = {"char", "double", "const char *", "void (*)(int)"}

# Arguments the zelt.sim calls are tried with, around the one at its edge.
SIM_ARGS = {"receivers": 1, "receiver": 0, "board": "evr0", "offset": 0, "value": 0, "code": 1,
            "bits": 0, "group": "F", "n": 0, "level": 0, "bit": 0, "module": 0, "fd": 0,
            "ticks": 1, "on": False, "name": f"pytest-{os.getpid()}-none"}


def sim_function(c: str):
    """The zelt.sim function that calls zelt_sim_<c>, or None."""
    name = c.removeprefix("zelt_sim_")
    for prefix, owner in (("shared_", sim.shared), ("trace_", sim.trace), ("vcd_", sim.waveform)):
        if name.startswith(prefix):
            return getattr(owner, name.removeprefix(prefix), None)
    return getattr(sim, name, None)


def python_function(c: str):
    """The method or zelt.sim function that calls c."""
    if c in sim_api.FUNCTIONS:
        return sim_function(c)
    return getattr(zelt.Generator if c.startswith("Evg") else zelt.Receiver, _names.method(c))


def board_args(board: str, method: str):
    """Arguments the method works with, from the operations' tables."""
    return next(args for b, m, args, *_ in ROWS + DUMPS if (b, m) == (board, method))


def cases():
    """(C function, parameter, Python name, first, last) for every integer
    argument that Python takes."""
    for functions in (_api.FUNCTIONS, sim_api.FUNCTIONS):
        for c, (_returns, params, *_rest) in functions.items():
            fn = python_function(c)
            for ctype, param in params:
                if ctype not in C_TYPES:
                    assert ctype in OTHERS or ctype.endswith("*"), f"{c}: {ctype}"
                    continue
                py = _names.parameter(param)
                if fn is None or py not in inspect.signature(fn).parameters:
                    assert param in SUPPLIED or fn is None and c in sim_api.FUNCTIONS, \
                        f"{c}.{param} has no Python argument"
                    continue
                if "bool" in str(inspect.signature(fn).parameters[py].annotation):
                    continue  # a flag: any truth value is 1 or 0
                first, last = (0, 2**32 - 1) if f"{c}.{param}" in WORDS else C_TYPES[ctype]
                yield pytest.param(c, param, py, first, last, id=f"{c}.{param}")


def call_with(boards, c: str, py: str, value):
    """The Python function of c with argument py set to value."""
    if c in sim_api.FUNCTIONS:
        fn = sim_function(c)
        sig = inspect.signature(fn)
        args = {p: SIM_ARGS[p] for p, v in sig.parameters.items() if v.default is v.empty}
        return fn(**{**args, py: value})
    board = c[:3]
    op = getattr(board_of(board, *boards), _names.method(c))
    bound = inspect.signature(op).bind_partial(*board_args(board, _names.method(c)))
    bound.arguments[py] = value
    return op(*bound.args, **bound.kwargs)


CASES = list(cases())


@pytest.mark.parametrize("c,param,py,first,last", CASES)
def test_a_number_outside_the_c_type_is_refused_naming_it(boards, c, param, py, first, last):
    for v in (first - 1, last + 1):
        sim.trace.clear()
        with pytest.raises(ValueError, match=rf"^{py} must be .*, not {v}$"):
            call_with(boards, c, py, v)
        assert sim.trace.count() == 0 and sim.now() == 0
    for v, kind in (("1", "str"), (1.0, "float")):
        with pytest.raises(TypeError, match=rf"^{py} must be an int, not {kind}$"):
            call_with(boards, c, py, v)


BOARD_CASES = [p for p in CASES if p.values[0] in _api.FUNCTIONS]


@pytest.mark.parametrize("c,param,py,first,last", BOARD_CASES)
def test_the_c_types_own_edges_reach_the_operation(boards, c, param, py, first, last):
    board, method = c[:3], _names.method(c)
    c_args = next(a for b, m, _, a, *_ in ROWS + DUMPS if (b, m) == (board, method))
    at = [p for _, p in _api.FUNCTIONS[c][1][1:]].index(param)
    for v in (first, last):  # passed to the operation, which may refuse it itself
        getattr(lib, c)(board_of(board, *boards)._p, *c_args[:at], v, *c_args[at + 1:])


def test_the_numbers_reported_as_wrapped_are_refused(boards):
    g, r = boards
    sim.poke32("evr0", 0x0C, 0x80000001)
    sim.trace.clear()
    for call, message in [
        (lambda: r.set_pulse_params(0, 2**32 + 7, 1, 1),
         "presc must be 0..0xffffffff (C unsigned int), not 4294967303"),
        (lambda: r.irq_enable(2**40),
         "mask must be 0..0xffffffff (a 32-bit register word), not 1099511627776"),
        (lambda: g.send_sw_event(2**32 + 0x7D), "code must be 0..255, not 4294967421"),
        (lambda: g.set_rf_input(div=2**32 + 5),
         "div must be -2147483648..2147483647 (C int), not 4294967301"),
        (lambda: sim.advance(-1), "ticks must be 0..0xffffffffffffffff (C uint64_t), not -1"),
    ]:
        with pytest.raises(ValueError) as refused:
            call()
        assert str(refused.value) == message
    assert sim.trace.count() == 0 and sim.peek32("evr0", 0x0C) == 0x80000001
    r.irq_enable(0xFFFFFFFF)
    r.set_pulse_params(0, 0xFFFFFFFF, 1, 1)
    assert sim.peek32("evr0", 0x0C) == 0xFFFFFFFF and sim.peek32("evr0", 0x204) == 0xFFFFFFFF


@pytest.mark.parametrize("call,name", [
    (lambda: zelt.Receiver("/dev/zelt-sim/evr0\0x").open(), "path"),
    (lambda: zelt.Generator(b"/dev/zelt-sim/evg0\0").open(), "path"),
    (lambda: sim.peek32("evr0\0evg0", 0), "board"),
    (lambda: sim.shared.start("pytest\0x"), "name"),
    (lambda: sim.shared.start("pytest", trace="/tmp/t\0x"), "trace"),
    (lambda: sim.waveform.start("/tmp/w\0x"), "path"),
])
def test_a_string_with_a_nul_byte_is_refused_naming_it(boards, call, name):
    sim.trace.clear()
    with pytest.raises(ValueError, match=rf"^{name} must not contain a NUL byte, not "):
        call()
    assert sim.trace.count() == 0


@pytest.mark.parametrize("call,error,message", [
    (lambda g, r: r.set_fifo_event("0", 1, True), TypeError, "ram must be an int, not str"),
    (lambda g, r: g.send_dbuf("abcd"), TypeError, "dbuf must be bytes, not str"),
    (lambda g, r: g.send_dbuf(8), TypeError, "dbuf must be bytes, not int"),
    (lambda g, r: sim.set_ac_frequency("50"), TypeError, "hz must be a number, not str"),
    (lambda g, r: sim.output_level(0, "FP", 0), ValueError,
     "group must be one character, not 'FP'"),
    (lambda g, r: sim.peek32(4, 0), TypeError, "board must be a str, not int"),
])
def test_an_argument_of_the_wrong_kind_is_refused_naming_it(boards, call, error, message):
    with pytest.raises(error) as refused:
        call(*boards)
    assert str(refused.value) == message
