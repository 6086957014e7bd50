"""Trigger events, the universal inputs, the DBus and the universal outputs."""

from __future__ import annotations

from .. import bits
from .._args import OUT_MAP, Bound, index, optional, tristate
from .._board import Board
from .._library import lib

_TRIGGER = index("trigger", bits.EVG_TRIGGER_SETTABLE)
_UNIV = index("univ", bits.EVG_UNIVIN_COUNT)
_UNIV_TRIG = Bound("trig", None, bits.EVG_TRIGGER_EVENTS - 1)
_UNIV_DBUS = Bound("dbus", None, bits.EVG_DBUS_BITS - 1)
_DBUS = index("dbus", bits.EVG_DBUS_BITS)
_SOURCE = Bound("map", 0, bits.EVG_DBUSMAP_SOURCE)
_OUTPUT = index("output", bits.EVG_UNIVOUT_COUNT)


class Mapping(Board):
    def set_trigger_event(self, trigger: int, code: int | None = None,
                          enable: bool | None = None) -> None:
        """None (or a number that is no event code) leaves that setting."""
        lib.EvgSetTriggerEvent(self._p, _TRIGGER(trigger), optional(code),
                               tristate("enable", enable))

    def trigger_event_dump(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgTriggerEventDump)

    def set_univin_map(self, univ: int, trig: int | None = None, dbus: int | None = None) -> None:
        """None maps the input onto no trigger event, or no bus bit."""
        lib.EvgSetUnivinMap(self._p, _UNIV(univ), _UNIV_TRIG(trig), _UNIV_DBUS(dbus))

    def univin_dump(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgUnivinDump)

    def set_dbus_map(self, dbus: int, map: int) -> None:
        """map is a source of bits.EvgDBusSource."""
        lib.EvgSetDBusMap(self._p, _DBUS(dbus), _SOURCE(map))

    def dbus_dump(self) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvgDBusDump)

    def set_univ_out_map(self, output: int, map: int) -> None:
        """map 0..0xffff, which the library would cut to 16 bits."""
        lib.EvgSetUnivOutMap(self._p, _OUTPUT(output), OUT_MAP(map))
