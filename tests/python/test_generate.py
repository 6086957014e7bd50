"""The modules generated from the headers: what the header reader takes
from declarations, comments and bit groups, and what becomes of it."""

from __future__ import annotations

import enum
import pathlib
import sys

import pytest

import zelt
from zelt import _docs, bits

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "python" / "gen"))
import cheader  # noqa: E402
import generate  # noqa: E402

HEADER = """
#ifdef __cplusplus
extern "C" {
#endif

/* A group's comment, then a blank line. */

int EvrFirst(volatile ZeltErRegs *pEr);

/**
 * @brief Sets a thing.
 *
 * Uses @p useRF, and @p width
 * when it is not 0.
 * @param pEr the register block
 * @param useRF 1: the RF input
 * @param width how long; a long
 *        description
 * @return 0, or -1 for a bad thing
 */
int EvrSecond(volatile ZeltErRegs *pEr, int useRF,
              unsigned int width);
void EvrThird(volatile ZeltErRegs *pEr, int fd, void (*handler)(int));

typedef struct Rec {
  unsigned int A; /* first */
  char Name[16];
  unsigned int B, C;
} Rec;

#ifdef __cplusplus
}
#endif
"""


def test_declarations_keep_the_comment_right_before_them():
    first, second, third = cheader.functions(HEADER)
    assert (first.name, first.comment) == ("EvrFirst", "")  # a blank line stood between
    assert second.params == (("volatile ZeltErRegs *", "pEr"), ("int", "useRF"),
                             ("unsigned int", "width"))
    assert second.prototype == ("int EvrSecond(volatile ZeltErRegs *pEr, int useRF, "
                                "unsigned int width)")
    assert third.returns == "void" and third.params[2] == ("void (*)(int)", "handler")
    python_has = {"use_rf", "width"}.__contains__  # the register block is the object's
    assert _docs.render(second.comment, python_has) == (
        "Sets a thing.\n\nUses use_rf, and width\nwhen it is not 0.\nuse_rf: 1: the RF input\n"
        "width: how long; a long\n  description\nReturns: 0, or -1 for a bad thing")
    assert cheader.records(HEADER) == {"Rec": (("unsigned int", "A", 0), ("char", "Name", 16),
                                               ("unsigned int", "B", 0), ("unsigned int", "C", 0))}


BITS = """
/** @name Counts
 * @{
 */
#define EVR_THING_COUNT 12 /**< Things. */
/** @} */

/** @name Control (0x0004)
 * Control.
 * @{
 */
#define EVR_CONTROL_ON 0x80000000u /**< On. */
#define EVR_CONTROL_FIELD \\
  0x00000F00u /**< A field, on two lines. */
#define EVR_CONTROL_FIELD_SHIFT 8
/** @} */
"""


def generated_bits(tmp_path, text):
    header = tmp_path / "xbits.h"
    header.write_text(text)
    namespace: dict = {}
    exec(generate.bits([str(header)]), namespace)
    return namespace


def test_a_bit_group_becomes_an_intflag_and_every_define_a_constant(tmp_path):
    ns = generated_bits(tmp_path, BITS)
    control = ns["EvrControl"]
    assert issubclass(control, enum.IntFlag)
    assert {m.name: m.value for m in control.__members__.values()} == {
        "ON": 0x80000000, "FIELD": 0xF00}
    assert "ON: On." in control.__doc__ and "FIELD: A field, on two lines." in control.__doc__
    assert (ns["EVR_THING_COUNT"], ns["EVR_CONTROL_FIELD_SHIFT"]) == (12, 8)
    assert "EvrCounts" not in ns


def test_a_define_outside_its_groups_names_stops_the_build(tmp_path):
    with pytest.raises(SystemExit, match="EVR_STATUS_ON stands in group Control"):
        generated_bits(tmp_path, BITS.replace("EVR_CONTROL_ON", "EVR_STATUS_ON"))


def test_the_package_has_the_headers_bits_and_docs():
    assert bits.EvrControl.MSEN == bits.EVR_CONTROL_MSEN == 0x80000000
    assert bits.EvrIrqFlag.VIO == 1 and bits.EvgControl.MASTEREN == 0x80000000
    assert bits.EVR_PULSE_COUNT == 32 and bits.EVG_SEQRAM_ENTRIES == 2048
    doc = zelt.Receiver.set_pulse_params.__doc__
    assert doc.endswith("C: int EvrSetPulseParams(volatile ZeltErRegs *pEr, int pulse, "
                        "unsigned int presc, unsigned int delay, unsigned int width)")
