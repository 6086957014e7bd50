"""Python values into the library's arguments, and the arguments the
library rejects, refused here with a ValueError that names them."""

from __future__ import annotations

from ._cdecl import integer, span

KEEP = -1  # a tri-state or optional value outside every range: the board keeps its bit or field


def flag(name: str, on: bool) -> int:
    """Any truth value as 1 or 0, but text: the truth of a str or bytes
    says nothing ("no" is true), so it is a TypeError naming the argument."""
    if isinstance(on, (str, bytes, bytearray)):
        raise TypeError(f"{name} must be a bool, not {type(on).__name__}")
    return 1 if on else 0


def tristate(name: str, on: bool | None) -> int:
    """True sets, False clears, None keeps the bit as it is."""
    return KEEP if on is None else flag(name, on)


def optional(value: int | None) -> int:
    """A value, or None for the library's "keep" (or "none")."""
    return KEEP if value is None else value


def word(result: int) -> int:
    """A register word the library returned as a C int, as the unsigned value."""
    return result & 0xFFFFFFFF


class Bound:
    """An argument that the library takes only within first..last; with
    first None, any value up to last (a negative one meaning none)."""

    def __init__(self, name: str, first: int | None, last: int) -> None:
        self.name, self.first, self.last = name, first, last

    def __call__(self, value: int | None) -> int:
        if value is None and self.first is None:
            return KEEP
        if value is not None:
            value = integer(self.name, value)
        if value is None or value > self.last or (self.first is not None and value < self.first):
            raise ValueError(f"{self.name} must be {self}, not {value!r}")
        return value

    def __str__(self) -> str:
        if self.first is None:
            return f"{self.last} or less (None for none)"
        return span(self.first, self.last)


def index(name: str, count: int) -> Bound:
    """One of count parts, numbered from 0."""
    return Bound(name, 0, count - 1)


# An output's map code: the library writes its low 16 bits, so Python takes no more.
OUT_MAP = Bound("map", 0, 0xFFFF)


def payload(name: str, data: bytes, largest: int) -> bytes:
    """A data buffer to send: 4 to largest bytes, a multiple of 4."""
    try:
        if isinstance(data, int):  # bytes(n) would be n zero bytes
            raise TypeError
        data = bytes(data)
    except TypeError:
        raise TypeError(f"{name} must be bytes, not {type(data).__name__}") from None
    if not 4 <= len(data) <= largest or len(data) % 4:
        raise ValueError(f"{name} must be 4 to {largest} bytes, a multiple of 4, not {len(data)}")
    return data
