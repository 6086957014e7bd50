"""Output routing: which source drives each FP, universal and TB output."""

from __future__ import annotations

from .. import bits
from .._args import OUT_MAP, index
from .._board import Board
from .._library import lib

_FP = index("output", bits.EVR_FPOUT_COUNT)
_UNIV = index("output", bits.EVR_UNIVOUT_COUNT)
_TB = index("output", bits.EVR_TBOUT_COUNT)


class Outputs(Board):
    def set_fp_out_map(self, output: int, map: int) -> None:
        """map 0..0xffff, which the library would cut to 16 bits."""
        lib.EvrSetFPOutMap(self._p, _FP(output), OUT_MAP(map))

    def set_univ_out_map(self, output: int, map: int) -> None:
        """map 0..0xffff, which the library would cut to 16 bits."""
        lib.EvrSetUnivOutMap(self._p, _UNIV(output), OUT_MAP(map))

    def set_tb_out_map(self, output: int, map: int) -> None:
        """map 0..0xffff, which the library would cut to 16 bits."""
        lib.EvrSetTBOutMap(self._p, _TB(output), OUT_MAP(map))

    def dump_fp_out_map(self, outputs: int = bits.EVR_FPOUT_COUNT) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpFPOutMap, outputs)

    def dump_univ_out_map(self, outputs: int = bits.EVR_UNIVOUT_COUNT) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpUnivOutMap, outputs)

    def dump_tb_out_map(self, outputs: int = bits.EVR_TBOUT_COUNT) -> str:
        """Returns the text it prints."""
        return self._shown(lib.EvrDumpTBOutMap, outputs)
