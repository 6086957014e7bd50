// The names of the bits the web view decodes: the words the library's
// dumps print for the same registers (status, control, interrupt flags,
// mapping RAM entries, pulse generators, sequence RAMs), and the header's
// names where no dump shows a register.
#ifndef ZELT_SIM_WEB_BITS_H
#define ZELT_SIM_WEB_BITS_H

#include <cstdint>
#include <string>
#include <vector>

#include "egbits.h"
#include "erbits.h"

namespace zelt::sim::web {

struct BitName {
  std::uint32_t mask;
  const char *name;
};

inline constexpr BitName EVR_STATUS_NAMES[] = {{EVR_STATUS_LEGVIO, "LEGVIO"},
                                               {EVR_STATUS_FIFOSTOP, "FIFOSTOP"}};
inline constexpr BitName EVR_CONTROL_NAMES[] = {
    {EVR_CONTROL_MSEN, "MSEN"},     {EVR_CONTROL_FWD, "FWD"},
    {EVR_CONTROL_TXLP, "TXLP"},     {EVR_CONTROL_RXLP, "RXLP"},
    {EVR_CONTROL_DSDBUS, "DSDBUS"}, {EVR_CONTROL_MAPENA, "MAPENA"},
    {EVR_CONTROL_MAPSEL, "MAPSEL"}, {EVR_CONTROL_FIFOSTOPEN, "FIFOSTOPEN"}};
inline constexpr BitName EVR_IRQFLAG_NAMES[] = {
    {EVR_IRQFLAG_IRQEN, "IRQEN"}, {EVR_IRQFLAG_DBUF, "DBUF"}, {EVR_IRQFLAG_PULSE, "PULSE"},
    {EVR_IRQFLAG_EVENT, "EVENT"}, {EVR_IRQFLAG_HB, "HB"},     {EVR_IRQFLAG_FF, "FF"},
    {EVR_IRQFLAG_VIO, "VIO"}};
inline constexpr BitName EVR_IRQENABLE_NAMES[] = {
    {EVR_IRQENABLE_IRQEN, "IRQEN"}, {EVR_IRQENABLE_DBUF, "DBUF"}, {EVR_IRQENABLE_PULSE, "PULSE"},
    {EVR_IRQENABLE_EVENT, "EVENT"}, {EVR_IRQENABLE_HB, "HB"},     {EVR_IRQENABLE_FF, "FF"},
    {EVR_IRQENABLE_VIO, "VIO"}};
inline constexpr BitName EVR_INTEVENT_NAMES[] = {
    {EVR_INTEVENT_SAVE, "SAVE"},         {EVR_INTEVENT_LTS, "LTS"},
    {EVR_INTEVENT_LED, "LED"},           {EVR_INTEVENT_FWD, "FWD"},
    {EVR_INTEVENT_STOPFIFO, "STOPFIFO"}, {EVR_INTEVENT_HB, "HB"},
    {EVR_INTEVENT_RESPRSC, "RESPRSC"},   {EVR_INTEVENT_RESTS, "RESTS"},
    {EVR_INTEVENT_TSCLK, "TSCLK"},       {EVR_INTEVENT_SEC1, "SEC1"},
    {EVR_INTEVENT_SEC0, "SEC0"}};
inline constexpr BitName EVR_PULSE_NAMES[] = {{EVR_PULSECONTROL_NEG, "NEG"},
                                              {EVR_PULSECONTROL_MAPRES, "MAPRES"},
                                              {EVR_PULSECONTROL_MAPSET, "MAPSET"},
                                              {EVR_PULSECONTROL_MAPTRIG, "MAPTRIG"},
                                              {EVR_PULSECONTROL_ENA, "ENA"}};
inline constexpr BitName EVG_CONTROL_NAMES[] = {{EVG_CONTROL_MASTEREN, "MASTEREN"},
                                                {EVG_CONTROL_RXDIS, "RXDIS"}};
inline constexpr BitName EVG_IRQFLAG_NAMES[] = {{EVG_IRQFLAG_VIOFLAG, "VIOFLAG"}};
inline constexpr BitName EVG_SEQRAM_NAMES[] = {{EVG_SEQRAMCONTROL_RUN, "RUN"},
                                               {EVG_SEQRAMCONTROL_ENA, "ENA"},
                                               {EVG_SEQRAMCONTROL_SINGLE, "SINGLE"},
                                               {EVG_SEQRAMCONTROL_RECYCLE, "RECYCLE"}};

// The names of the bits of v that are set, in table order.
template <std::size_t N>
std::vector<std::string> bit_names(std::uint32_t v, const BitName (&names)[N]) {
  std::vector<std::string> out;
  for (const BitName &b : names)
    if (v & b.mask) out.emplace_back(b.name);
  return out;
}

}  // namespace zelt::sim::web

#endif
