/*
 * Builds the starting inputs for the fuzzer, each a string of bytes that decodes into a series of
 * calls. For the operations below kFirstSimId, seeds() has shape_of() run each one on zeros to
 * learn what it draws, and args() then fills that shape with edge values. Longer scripts written
 * by hand follow, in which earlier calls set up the state that later ones need. Both kinds go
 * through Script, which appends ids, board picks and arguments to a Writer. The bytes carry no
 * field names, so they must be written in the order in which the operations draw them.
 */
#include "seeds.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "session.h"

namespace zfuzz {

namespace {

// Path picks of EvgOpen and EvrOpen (ops_boards.cpp).
enum Path : std::uint8_t { kEvg0, kEvr0, kEvr1, kEvr2, kEvg1, kDevNull, kMissing };
// Register picks of poke32 on a receiver (ops_boards.cpp).
constexpr std::uint8_t kPokeDBufCtrl = 4, kPokeFPIn0 = 10;
constexpr std::uint8_t kEvr0Board = 1;
// Bits 31 and 3 set. The value does not fit a positive int, so the cast turns it into the negative
// int with the same bits, as script arguments are ints.
constexpr int kIrqMasterEvent = static_cast<int>(0x80000008u);

// Throws when the name is unknown, so renaming an operation stops seed generation instead of
// quietly leaving a call out.
const Op &find(const char *name) {
  for (const Op &op : operations())
    if (std::strcmp(op.name, name) == 0) return op;
  throw std::invalid_argument(name);
}

const Op &find(int id) {
  for (const Op &op : operations())
    if (op.id == id) return op;
  throw std::invalid_argument(std::to_string(id));
}

// A seed written as calls: each call's id, its board pick for operations on
// a board, then its arguments.
class Script {
 public:
  explicit Script(std::string name) : name_(std::move(name)) {}
  // Writes the id, then the board pick, then the arguments. The id is cut to a byte, so it must
  // not exceed 255. Returning the script lets calls be chained.
  Script &call(const Op &op, std::initializer_list<int> args = {}, std::uint8_t board = 0) {
    w_.byte(static_cast<std::uint8_t>(op.id));
    // An operation on no particular board draws no pick; a stray byte here would shift all that
    // follows it.
    if (op.target != Op::Any) w_.byte(board);
    for (int v : args) w_.arg(v);
    return *this;
  }
  // Uses board 0. Another board needs call() with an explicit pick, as the open-close seed does.
  Script &operator()(const char *name, std::initializer_list<int> args = {}) {
    return call(find(name), args);
  }
  // For values that an operation draws as a single byte, such as the pick in irq_fd(), where an
  // int argument would be encoded differently.
  Script &byte(std::uint8_t b) {
    w_.byte(b);
    return *this;
  }
  Seed seed() const { return {name_, w_.bytes()}; }

 private:
  std::string name_;
  Writer w_;
};

// The arguments an operation takes, found by calling it once on a fresh
// system with zeros: 'a' for an argument, 'b' for a byte.
std::string shape_of(const Op &op) {
  const std::vector<std::uint8_t> zeros(64, 0);
  // A session of its own for each probe, so one operation's effects do not reach the next.
  Session s;
  Input in(zeros.data(), zeros.size());
  Board *b =
      op.target == Op::Any ? nullptr : s.pick(op.target == Op::Evg ? Kind::Evg : Kind::Evr, 0);
  Call c(s, in, op.name, b);
  op.run(c);
  return c.shape();
}

// Every argument at once at these values, and then each argument alone at
// the edges, the others 0.
constexpr int kAll[] = {0, 1, -1, 7, 15, 31, 63, 255, 2047, INT_MAX, INT_MIN};
// Several of these are the first value past a range: 2 for a RAM or delay module, 16 for an input,
// 32 for a pulse generator, 64 for a prescaler, 256 for an event code. With the other arguments at
// 0, a refusal can be traced to the one being varied.
constexpr int kEdgesAlone[] = {-1, 2, 8, 16, 32, 64, 256, 2048, INT_MIN};
constexpr int kFirstSimId = 200;  // their arguments are not fixed in number

// With at set to npos, v goes to all positions; otherwise it goes to one and others to the rest.
// For shape "aaa", at 1 and v -1 the values are 0, -1, 0. A 'b' keeps the low byte, so -1 becomes
// 255 and 256 becomes 0.
Script &args(Script &s, const std::string &shape, std::size_t at, int v, int others) {
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const int x = at == std::string::npos || i == at ? v : others;
    if (shape[i] == 'b') {
      s.byte(static_cast<std::uint8_t>(x));
    } else {
      // A scratch Writer encodes the int as call() would, and its bytes are then copied into the
      // script.
      Writer w;
      w.arg(x);
      for (std::uint8_t b : w.bytes()) s.byte(b);
    }
  }
  return s;
}

}  // namespace

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  for (const Op &op : operations()) {
    if (op.id >= kFirstSimId) continue;
    const std::string shape = shape_of(op);
    const std::string name = "op-" + std::to_string(op.id) + "-" + op.name;
    Script all(name);
    // All eleven calls share one seed, so later ones run on the state that earlier ones left.
    // call() adds no arguments here; args() supplies them.
    for (int v : kAll) args(all.call(op), shape, std::string::npos, v, 0);
    out.push_back(all.seed());
    // Without an int argument the edges seed would hold no call. With three of them it holds 3 * 9
    // = 27.
    if (shape.find('a') == std::string::npos) continue;
    Script alone(name + "-edges");
    for (std::size_t at = 0; at < shape.size(); ++at)
      if (shape[at] == 'a')
        for (int v : kEdgesAlone) args(alone.call(op), shape, at, v, 0);
    out.push_back(alone.seed());
  }

  Script fifo("fifo");
  fifo("EvrEnable", {1})("EvrMapRamEnable", {0, 1})("EvrSetFIFOEvent", {0, 0x7D, 1});
  fifo("EvrSetLatchEvent", {0, 0x7D, 1})("EvrEnableFIFO", {1});
  for (int i = 0; i < 3; ++i) fifo("inject_event").byte(0x7D)("advance").byte(5);
  // One event is fetched by itself and the dump takes what is left, so the last EvrGetFIFOEvent
  // meets an empty FIFO.
  fifo("EvrGetFIFOEvent")("EvrGetSecondsLatch")("EvrGetTimestampLatch")("EvrDumpFIFO")(
      "EvrGetFIFOEvent");
  fifo("EvrSetFIFOStopEvent", {0, 0x7E, 1})("EvrEnableFIFOStopEvent", {1});
  fifo("EvrSetFIFOEvent", {0, 0x7E, 1})("inject_event")
      .byte(0x7E)("EvrGetFIFOState")("EvrClearFIFO");
  out.push_back(fifo.seed());

  for (const char *board : {"evg", "evr"}) {
    const bool g = board[2] == 'g';
    Script s(std::string("dbuf-send-") + board);
    s(g ? "EvgSetDBufMode" : "EvrSetTxDBufMode",
      {1})(g ? "EvgGetDBufStatus" : "EvrGetTxDBufStatus");
    // Besides ordinary sizes there are 2052, one word past 2048, and 6, which is no multiple of
    // four, as well as zero, a negative size and INT_MAX.
    for (int size : {16, 2048, 2052, 6, -4, 4, 0, INT_MAX})
      s(g ? "EvgSendDBuf" : "EvrSendTxDBuf", {size}).byte(0x5A)("advance").byte(6);
    out.push_back(s.seed());
  }

  Script rx("dbuf-receive");
  // Reception is armed before the generator sends, so that the 64 bytes find a receiver waiting.
  rx("EvrSetDBufMode", {1})("EvrReceiveDBuf", {1})("EvgSetDBufMode", {1})("EvgSendDBuf", {64})
      .byte(3);
  // The same data is asked for with room for 64 bytes, then one byte short, then with a negative
  // size.
  rx("advance").byte(5)("EvrGetDBufStatus")("EvrGetDBuf", {64})("EvrGetDBuf", {63})("EvrGetDBuf",
                                                                                    {-1});
  rx("set_rx_error").byte(0).byte(1)("EvrReceiveDBuf", {1})("EvgSendDBuf", {2048}).byte(9);
  rx("advance").byte(6)("EvrGetDBuf", {2048})("EvrReceiveDBuf", {0})("EvrGetDBuf", {INT_MAX});
  out.push_back(rx.seed());

  // Receive states poked into the control word: a size past the window,
  // a full buffer, 16 bytes, nothing received.
  Script poked("dbuf-status-poked");
  // The low twelve bits are the size: 0xFFF is 4095, 0x800 is 2048, 0x010 is 16. Beside each state
  // stand buffer sizes around that number, such as 16, 15 and 0.
  const std::pair<int, std::vector<int>> states[] = {{0x00006FFF, {INT_MAX, 4095}},
                                                     {0x00005800, {2048, 2047}},
                                                     {0x00005010, {16, 15, 0}},
                                                     {0x00005000, {0, -1}}};
  for (const auto &[status, sizes] : states) {
    poked("poke32").byte(kEvr0Board).byte(kPokeDBufCtrl);
    Writer value;
    value.arg(status);
    for (std::uint8_t b : value.bytes()) poked.byte(b);
    for (int size : sizes) poked("EvrGetDBuf", {size});
  }
  out.push_back(poked.seed());

  Script seq("sequence");
  seq("EvgEnable", {1})("EvgEvanEnable", {1})("EvgSetSeqRamEvent", {0, 0, 10, 0x20});
  // Position 2047 is set here and 2048, one higher, is tried on the other RAM in the next
  // statement.
  seq("EvgSetSeqRamEvent", {0, 1, 20, 0x21})("EvgSetSeqRamEvent", {0, 2047, 30, 255});
  seq("EvgSetSeqRamEvent", {1, 2048, 0, 1})("EvgSeqRamControl", {0, 1, 1, 0, 0, 0})(
      "EvgSeqRamSWTrig", {0});
  seq("advance").byte(5)("EvgSeqRamStatus", {0})("EvgSeqRamDump",
                                                 {0})("EvgEvanGetEvent")("EvgEvanGetEvent");
  seq("EvgEvanGetEvent")("EvgEvanReset")("EvgEvanResetCount")("EvgSeqRamDump", {1})(
      "EvgSeqRamStatus", {2});
  out.push_back(seq.seed());

  Script sw("software-events");
  sw("EvgEnable", {1})("EvgSWEventEnable", {1})("EvrEnable", {1})("EvrMapRamEnable", {0, 1});
  // 0x110 is past the highest code, 255, but its low byte is 0x10. If it were cut to a byte, it
  // would look like a second 0x10 event.
  sw("EvrSetFIFOEvent", {0, 0x10, 1})("EvrEnableFIFO", {1})("EvgSendSWEvent", {0x10})(
      "EvgSendSWEvent", {0x110});
  sw("EvrGetFIFOEvent")("EvrGetFIFOEvent")("EvrGetFIFOEvent")("EvgGetViolation", {1})(
      "EvrGetViolation", {1});
  out.push_back(sw.seed());

  Script oc("open-close");
  // Opens paths of the wrong kind too, a receiver's through EvgOpen and, two lines on, a
  // generator's through EvrOpen.
  oc("EvrOpen").byte(kEvr1)("EvgOpen").byte(kEvr0)("EvrOpen").byte(kDevNull)("EvrOpen").byte(
      kMissing);
  oc("EvgOpen").byte(kEvg1)("EvrOpen").byte(kEvr2)("EvrOpen").byte(kEvg0);
  oc.call(find("EvrClose"), {}, 1).call(find(5)).byte(4).call(find("EvgClose"), {}, 0);
  oc.call(find(4)).byte(4)("EvgOpen").byte(kEvg0)("EvgGetEnable")("EvrGetEnable");
  out.push_back(oc.seed());

  Script irq("interrupts");
  irq("EvrIrqEnable", {kIrqMasterEvent})("EvrEnable", {1})("EvrMapRamEnable", {0, 1});
  // The byte is the pick of irq_fd(): 1 gives the board's descriptor, and further down 0 gives
  // INT_MAX and 4 gives -1. The handler is in place before the event is injected.
  irq("EvrSetFIFOEvent", {0, 0x7D, 1})("EvrEnableFIFO", {1})("EvrIrqAssignHandler").byte(1);
  irq("inject_event").byte(0x7D)("EvrGetIrqFlags")("EvrIrqHandled").byte(1)("EvrDumpFIFO");
  irq("EvrClearIrqFlags", {-1})("EvrSetPulseIrqMap", {1})("EvrIrqAssignHandler")
      .byte(0)("EvrIrqHandled")
      .byte(4);
  out.push_back(irq.seed());

  Script pulses("pulses");
  pulses("erapiDebug", {1})("EvrSetPulseParams", {0, 5, 100, 10})("EvrSetPulseParams",
                                                                  {2, 0, 1, 1});
  // Names generator 1 as trigger and, with -1 twice, no set or clear, so one word of the entry
  // changes.
  pulses("EvrSetPulseProperties", {1, 0, 0, 0, 1, 1})("EvrSetPulseMap", {0, 0x22, 1, -1, -1});
  pulses("EvrEnable", {1})("EvrMapRamEnable", {0, 1})("inject_event").byte(0x22)("advance").byte(5);
  pulses("EvrDumpPulses", {33})("EvrDumpPulses", {INT_MAX})("EvrSetPrescaler", {63, -1});
  pulses("EvrClearPulseMap", {0, 0x22, 1, 32, 31})("EvrDumpMapRam", {0})("EvrDumpMapRam", {-1});
  out.push_back(pulses.seed());

  Script outs("outputs");
  // 31 and 63 are the last outputs of their arrays, while 32 is the first that EvrSetUnivOutMap
  // refuses.
  outs("EvrSetFPOutMap", {31, 0x12345})("EvrSetTBOutMap", {63, -1})("EvrSetUnivOutMap", {32, 0});
  outs("EvrDumpTBOutMap", {INT_MAX})("EvrDumpFPOutMap", {2})("EvrDumpUnivOutMap", {-5});
  outs("EvgSetUnivOutMap", {31, 0x12345})("EvrDumpHex")("EvrDumpStatus");
  out.push_back(outs.seed());

  Script dly("delay-modules");
  dly("EvrUnivDlyEnable", {0, 1})("EvrUnivDlySetDelay", {0, 709, 419})("EvrUnivDlySetDelay",
                                                                       {1, 0x3FF, 0xC00});
  // Module 1 is the last, so 2 and -1 are both refused.
  dly("EvrUnivDlyEnable", {1, 0})("EvrUnivDlyEnable", {2, 1})("EvrUnivDlySetDelay", {-1, 0, 0});
  out.push_back(dly.seed());

  Script in("inputs");
  // Ends on dbus 255, the highest accepted; the next statement tries input 16 and dbus 256, each
  // refused for one argument alone.
  in("EvrSetExtEvent", {15, 300, 1})("EvrSetBackEvent", {0, 0x40, 1})("EvrSetBackDBus", {3, 255});
  in("EvrSetBackDBus", {16, 0})("EvrSetBackDBus", {0, 256})("EvrGetDiagCounter", {31})(
      "EvrGetDiagCounter", {32});
  in("EvrClearDiagCounters")("EvrEnableDiagCounters", {1})("poke32")
      .byte(kEvr0Board)
      .byte(kPokeFPIn0)
      .byte(0x40);
  in("EvrSetExtEvent", {0, -1, 2});
  out.push_back(in.seed());

  Script maps("generator-maps");
  maps("EvgSetTriggerEvent", {7, 0x10, 1})("EvgSetTriggerEvent", {8, 0x10, 1})("EvgSetUnivinMap",
                                                                               {3, 15, 7});
  maps("EvgSetDBusMap", {7, 3})("EvgSetMxcTrigMap", {15, -1})("EvgSetMXCPrescaler",
                                                              {15, -1})("EvgMXCDump");
  // The dumps come after the setters, so they have changed registers to print.
  maps("EvgDBusDump")("EvgUnivinDump")("EvgTriggerEventDump")("EvgSetACInput", {1, 0, 255, 1});
  maps("EvgSetACMap", {16})("EvgACDump")("EvgSetRFInput", {1, 63})("EvgSyncMxc")("EvgSetFracDiv",
                                                                                 {-1});
  out.push_back(maps.seed());
  return out;
}

}  // namespace zfuzz
