"""C types of zelt's headers as ctypes types."""

from __future__ import annotations

import ctypes
from typing import Any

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


def prototypes(lib: ctypes.CDLL, functions: dict[str, tuple], structures: dict[str, Any]) -> None:
    """Gives each function of lib the argument and result types declared."""
    for name, (returns, params, *_rest) in functions.items():
        fn = getattr(lib, name)
        fn.restype = ctype(returns, structures)
        fn.argtypes = [ctype(t, structures) for t, _ in params]
