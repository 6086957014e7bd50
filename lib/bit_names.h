// The names the dumps print for the bits of a register, one table per
// register: for the library's dumps and for the simulator's web view, which
// shows the same words.
#ifndef ZELT_BIT_NAMES_H
#define ZELT_BIT_NAMES_H

#include "egbits.h"
#include "erbits.h"
#include "print_bits.h"

namespace zelt::bit_names {

// Pairs register bit masks with the short labels printed for them, as compile-time constant arrays
// that hold no state and need no set-up. A label is unique only within its own table, so a
// register word must be decoded with the table of that register. The masks come from the register
// headers, so a moved bit is followed here without an edit, while a new bit stays unnamed until it
// gets a row. Array lengths are deduced from the rows, so no count needs updating, and inline lets
// several source files include the tables without duplicate definitions.
inline constexpr BitName EVR_STATUS[] = {{EVR_STATUS_LEGVIO, "LEGVIO"},
                                         {EVR_STATUS_FIFOSTOP, "FIFOSTOP"}};
inline constexpr BitName EVR_CONTROL[] = {
    {EVR_CONTROL_MSEN, "MSEN"},    {EVR_CONTROL_FWD, "FWD"},       {EVR_CONTROL_TXLP, "TXLP"},
    {EVR_CONTROL_RXLP, "RXLP"},    {EVR_CONTROL_DSDBUS, "DSDBUS"}, {EVR_CONTROL_MAPENA, "MAPENA"},
    {EVR_CONTROL_MAPSEL, "MAPSEL"}};
// HB is also a label in EVR_INTEVENT, with a mask of its own, so the two tables are not
// interchangeable.
inline constexpr BitName EVR_IRQFLAG[] = {
    {EVR_IRQFLAG_IRQEN, "IRQEN"}, {EVR_IRQFLAG_DBUF, "DBUF"}, {EVR_IRQFLAG_PULSE, "PULSE"},
    {EVR_IRQFLAG_EVENT, "EVENT"}, {EVR_IRQFLAG_HB, "HB"},     {EVR_IRQFLAG_FF, "FF"},
    {EVR_IRQFLAG_VIO, "VIO"}};
// FWD here is EVR_INTEVENT_FWD, a separate constant from the EVR_CONTROL_FWD that prints the same
// label.
inline constexpr BitName EVR_INTEVENT[] = {
    {EVR_INTEVENT_SAVE, "SAVE"},         {EVR_INTEVENT_LTS, "LTS"},
    {EVR_INTEVENT_LED, "LED"},           {EVR_INTEVENT_FWD, "FWD"},
    {EVR_INTEVENT_STOPFIFO, "STOPFIFO"}, {EVR_INTEVENT_HB, "HB"},
    {EVR_INTEVENT_RESPRSC, "RESPRSC"},   {EVR_INTEVENT_RESTS, "RESTS"},
    {EVR_INTEVENT_TSCLK, "TSCLK"},       {EVR_INTEVENT_SEC1, "SEC1"},
    {EVR_INTEVENT_SEC0, "SEC0"}};
inline constexpr BitName EVR_PULSE_CONTROL[] = {{EVR_PULSECONTROL_NEG, "NEG"},
                                                {EVR_PULSECONTROL_MAPRES, "MAPRES"},
                                                {EVR_PULSECONTROL_MAPSET, "MAPSET"},
                                                {EVR_PULSECONTROL_MAPTRIG, "MAPTRIG"},
                                                {EVR_PULSECONTROL_ENA, "ENA"}};
// The one table built from generator (EVG) masks; its ENA label also occurs in EVR_PULSE_CONTROL.
inline constexpr BitName EVG_SEQRAM_CONTROL[] = {{EVG_SEQRAMCONTROL_RUN, "RUN"},
                                                 {EVG_SEQRAMCONTROL_ENA, "ENA"},
                                                 {EVG_SEQRAMCONTROL_SINGLE, "SINGLE"},
                                                 {EVG_SEQRAMCONTROL_RECYCLE, "RECYCLE"}};

}  // namespace zelt::bit_names

#endif
