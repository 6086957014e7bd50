"""C types of zelt's headers as ctypes types, and the one place where Python
values become C arguments: a number that does not fit its C type, a string
with a NUL byte or an argument of the wrong kind is refused here, naming the
argument, before the C function runs (ctypes alone would wrap 2**32 + 7 to 7
and cut a path at its NUL)."""

from __future__ import annotations

import ctypes
import numbers
import operator
import os
from collections.abc import Callable, Collection
from typing import Any

from . import _names

HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_int)  # void (*)(int)

_SCALARS: dict[str, Any] = {
    "void": None,
    "char": ctypes.c_char,
    "int": ctypes.c_int,
    "unsigned int": ctypes.c_uint,
    "double": ctypes.c_double,
    "size_t": ctypes.c_size_t,
    "uint8_t": ctypes.c_uint8,
    "uint16_t": ctypes.c_uint16,
    "uint32_t": ctypes.c_uint32,
    "uint64_t": ctypes.c_uint64,
    "int64_t": ctypes.c_int64,
    "const char *": ctypes.c_char_p,
    "void (*)(int)": HANDLER,
}

_INTEGERS = ("int", "unsigned int", "size_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t",
             "int64_t")
WORD = (0, 0xFFFFFFFF)  # a whole 32-bit register, as Python shows it: unsigned


def limits(declared: str) -> tuple[int, int]:
    """The smallest and largest value of an integer C type."""
    bits = 8 * ctypes.sizeof(_SCALARS[declared])
    if _SCALARS[declared](-1).value < 0:
        return -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return 0, (1 << bits) - 1


def span(first: int, last: int) -> str:
    """A range as the tools write it: a whole word's end in hex."""
    wide = first == 0 and last >= 0xFFFF and last & (last + 1) == 0
    return f"{first}..{last:#x}" if wide else f"{first}..{last}"


def integer(name: str, value: Any) -> int:
    """value as an int (bool and IntFlag are ints); TypeError naming the
    argument for anything else, a str or a float included."""
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None


def fitted(name: str, value: Any, first: int, last: int, what: str) -> int:
    """value as an int within first..last; ValueError naming the argument."""
    v = integer(name, value)
    if not first <= v <= last:
        raise ValueError(f"{name} must be {span(first, last)} ({what}), not {v}")
    return v


def _number(name: str, declared: str) -> Callable[[Any], int]:
    first, last = limits(declared)
    return lambda v: fitted(name, v, first, last, "C " + declared)


def _word(name: str) -> Callable[[Any], int]:
    """A register word declared int: 0..0xFFFFFFFF, handed over as the int of the same bits."""
    def convert(v: Any) -> int:
        v = fitted(name, v, *WORD, "a 32-bit register word")
        return v - (1 << 32) if v >> 31 else v
    return convert


def _string(name: str) -> Callable[[Any], bytes | None]:
    """A NUL-terminated string: str, bytes or a path; None stays NULL."""
    def convert(v: Any) -> bytes | None:
        if v is None:
            return None
        try:
            b = os.fsencode(v)
        except TypeError:
            raise TypeError(f"{name} must be a str, not {type(v).__name__}") from None
        if b"\0" in b:
            raise ValueError(f"{name} must not contain a NUL byte, not {v!r}")
        return b
    return convert


def _char(name: str) -> Callable[[Any], bytes]:
    def convert(v: Any) -> bytes:
        b = _string(name)(v)
        if b is None or len(b) != 1:
            raise ValueError(f"{name} must be one character, not {v!r}")
        return b
    return convert


def _real(name: str) -> Callable[[Any], float]:
    def convert(v: Any) -> float:
        if not isinstance(v, numbers.Real):
            raise TypeError(f"{name} must be a number, not {type(v).__name__}")
        return float(v)
    return convert


def converter(declared: str, name: str, word: bool = False,
              sized: bool = False) -> Callable[[Any], Any] | None:
    """How a Python value for a parameter becomes its C argument (None:
    ctypes takes it as it is: pointers, records, handlers, and a char
    pointer followed by its size, which is a buffer, not a string)."""
    py = _names.parameter(name)
    if word:
        return _word(py)
    if declared in _INTEGERS:
        return _number(py, declared)
    if declared == "const char *" and not sized:
        return _string(py)
    if declared == "char":
        return _char(py)
    if declared == "double":
        return _real(py)
    return None


def records(declared: dict[str, tuple[tuple[str, str, int], ...]]) -> dict[str, Any]:
    """ctypes structures of the generated record table."""
    out = {}
    for name, members in declared.items():
        fields = [(m, _SCALARS[t] * n if n else _SCALARS[t]) for t, m, n in members]
        out[name] = type(name, (ctypes.Structure,), {"_fields_": fields})
    return out


def ctype(declared: str, structures: dict[str, Any]) -> Any:
    """The ctypes type of a declared C type; a register block is an address
    the library hands out and takes back."""
    if declared in _SCALARS:
        return _SCALARS[declared]
    if declared.startswith("volatile Zelt") and declared.endswith("Regs *"):
        return ctypes.c_void_p
    if declared.startswith("volatile Zelt") and declared.endswith("Regs **"):
        return ctypes.POINTER(ctypes.c_void_p)
    pointee = declared.removeprefix("const ").removesuffix(" *")
    if declared.endswith(" *") and pointee in structures:
        return ctypes.POINTER(structures[pointee])
    if declared.endswith(" *") and pointee in _SCALARS:
        return ctypes.POINTER(_SCALARS[pointee] or ctypes.c_char)
    raise TypeError(f"zelt: no Python type for the C type {declared!r}")


def _checked(fn: Any, params: list[str],
             converters: list[Callable[[Any], Any] | None]) -> Callable[..., Any]:
    """fn, with each argument converted first; its .convert maps the
    parameters' Python names to their conversions, for checks made ahead."""
    steps = [(i, c) for i, c in enumerate(converters) if c is not None]

    def call(*args: Any) -> Any:
        if len(args) == len(converters):  # otherwise ctypes says what is missing
            args = list(args)
            for i, convert in steps:
                args[i] = convert(args[i])
        return fn(*args)

    call.__name__ = call.__qualname__ = fn.__name__
    convert = {_names.parameter(p): c for p, c in zip(params, converters) if c}
    setattr(call, "convert", convert)
    return call


def prototypes(lib: ctypes.CDLL, functions: dict[str, tuple], structures: dict[str, Any],
               words: Collection[str] = ()) -> None:
    """Gives each function of lib the argument and result types declared,
    and puts the argument checks before it. words names the parameters
    ("Function.param") declared int that take a whole register word."""
    declared = {f"{name}.{p}" for name, (_, params, *_rest) in functions.items() for _, p in params}
    if set(words) - declared:
        raise TypeError(f"zelt: no such parameters: {sorted(set(words) - declared)}")
    for name, (returns, params, *_rest) in functions.items():
        fn = getattr(lib, name)
        fn.restype = ctype(returns, structures)
        fn.argtypes = [ctype(t, structures) for t, _ in params]
        following = [p for _, p in params[1:]] + [""]
        setattr(lib, name, _checked(fn, [p for _, p in params], [
            converter(t, p, f"{name}.{p}" in words, after == "size")
            for (t, p), after in zip(params, following)]))
