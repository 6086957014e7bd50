"""The sequence RAMs."""

from __future__ import annotations

from collections.abc import Iterable

from .. import bits
from .._args import Bound, flag, index, optional, tristate
from .._board import Board
from .._library import lib

_RAM = index("ram", bits.EVG_SEQRAM_COUNT)
_POS = index("pos", bits.EVG_SEQRAM_ENTRIES)
_CODE = Bound("code", 0, bits.EVG_CODE_LAST)
_TRIG = index("trig", bits.EVG_SEQRAM_COUNT)
_SEQ_CODE = Bound("code", 1, bits.EVG_CODE_LAST)  # in a sequence to load: code 0 ends it


class SeqRam(Board):
    def set_seq_ram_event(self, ram: int, pos: int, timestamp: int, code: int) -> None:
        lib.EvgSetSeqRamEvent(self._p, _RAM(ram), _POS(pos), timestamp, _CODE(code))

    def seq_ram_control(self, ram: int, enable: bool | None = None, single: bool | None = None,
                        recycle: bool | None = None, reset: bool = False,
                        trigsel: int | None = None) -> None:
        """enable True enables, False disables, None does neither; single and
        recycle: True sets, False clears, None leaves; None (or a number out
        of range) leaves the trigger select."""
        lib.EvgSeqRamControl(self._p, _RAM(ram), tristate("enable", enable),
                             tristate("single", single), tristate("recycle", recycle),
                             flag("reset", reset), optional(trigsel))

    def seq_ram_sw_trig(self, trig: int) -> None:
        lib.EvgSeqRamSWTrig(self._p, _TRIG(trig))

    def seq_ram_status(self, ram: int) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgSeqRamStatus, _RAM(ram))

    def seq_ram_dump(self, ram: int) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgSeqRamDump, _RAM(ram))

    def load_seq_ram(self, ram: int, events: Iterable[tuple[int, int]]) -> None:
        """Loads a sequence, a list of (timestamp, code), from position 0 on
        with set_seq_ram_event, and ends it with an entry of code 0 at the
        last timestamp (unless it fills the RAM). Every entry is checked
        before the first is written, as zelt-evg seq load checks a file:
        codes 1..255 (0 would end the sequence there), timestamps that
        rise from entry to entry, at most a RAM's entries."""
        _RAM(ram)
        table = [_entry(i, e) for i, e in enumerate(events)]
        if len(table) > bits.EVG_SEQRAM_ENTRIES:
            raise ValueError(f"events: a sequence RAM holds {bits.EVG_SEQRAM_ENTRIES} entries, "
                             f"not {len(table)}")
        for i in range(1, len(table)):
            if table[i][0] <= table[i - 1][0]:
                raise ValueError(f"events[{i}]: timestamps must rise from entry to entry, got "
                                 f"{table[i][0]} after {table[i - 1][0]}")
        if len(table) < bits.EVG_SEQRAM_ENTRIES:
            table.append((table[-1][0] if table else 0, 0))
        for pos, (timestamp, code) in enumerate(table):
            self.set_seq_ram_event(ram, pos, timestamp, code)


def _entry(i: int, entry: tuple[int, int]) -> tuple[int, int]:
    """events[i] of a sequence to load, checked: (timestamp, code)."""
    try:
        timestamp, code = entry
    except (TypeError, ValueError):
        raise ValueError(f"events[{i}] must be (timestamp, code), not {entry!r}") from None
    try:
        return lib.EvgSetSeqRamEvent.convert["timestamp"](timestamp), _SEQ_CODE(code)
    except (TypeError, ValueError) as e:
        raise type(e)(f"events[{i}]: {e}") from None
