// zelt-evr: bench work on an event receiver, one command per group of operations.
#include <erapi.h>
#include <erbits.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli.h"
#include "dbuf.h"
#include "monitor.h"

using namespace zelt::tools;

namespace {

// Register block of the board, null until the open callback in main passes &er to EvrOpen. The
// lambdas below don't capture it, because it has namespace scope; they read it when they run, so
// the command tree can be built before a board is open. Volatile keeps the compiler from dropping
// or merging register accesses made through it.
volatile ZeltErRegs *er;
// Stays -1 until the open callback in main stores what EvrOpen returns; add_monitor is handed it
// together with er.
int fd = -1;

// Ranges of the receiver's parts.
constexpr std::uint32_t LAST_RAM = EVR_MAPRAM_COUNT - 1;
// The LAST_ values are inclusive, so they serve directly as the upper bound of number() and of the
// ranges in help texts. A new limit should likewise be a count minus one.
constexpr std::uint32_t LAST_GEN = EVR_PULSE_COUNT - 1;
constexpr std::uint32_t LAST_INPUT = EVR_FPIN_COUNT - 1;
// Built once at start-up from the same limits the parsers check, so help and checks can't drift
// apart. CODES starts at 1, as the map commands refuse code 0; the input commands build their own
// range from 0.
const std::string RAMS = range(0, LAST_RAM), GENS = range(0, LAST_GEN),
                  CODES = range(1, EVR_CODE_LAST), INPUTS = range(0, LAST_INPUT);
// The back DBus bits of an input.
constexpr std::uint32_t BACK_DBUS = EVR_FPINMAP_BACKDBUS >> EVR_FPINMAP_BACKDBUS_SHIFT;

// Shows the two ways a command gets its work. on_run takes the action directly where there is
// nothing to check; on_parse takes a lambda that checks the arguments and returns the Step to run
// later. Register writes here go through changing(), plain prints do not.
void add_control(Command &root) {
  root.command("status", "Print the decoded status, the form factor and the fractional divider")
      ->on_run([] {
        EvrDumpStatus(er);
        std::printf("FormFactor %d\nFracDiv %08x\n", EvrGetFormFactor(er),
                    static_cast<unsigned>(EvrGetFracDiv(er)));
      });
  // The end offset and the position of FIFOEvent are computed from the header, so this help text
  // follows a change of the register layout.
  root.command("hexdump", "Print register offsets 0x000.." + hex(EVR_HEXDUMP_BYTES - 1, 3) +
                              " as 32-bit words; FIFOEvent (" +
                              hex(offsetof(ZeltErRegs, FIFOEvent), 3) +
                              ") shows as --------, since reading it "
                              "would take an event out of the FIFO")
      ->on_run([] { EvrDumpHex(er); });
  add_switch(
      &root, "enable", "Switch the receiver on or off", [](int s) { EvrEnable(er, s); },
      [] { return EvrGetEnable(er) != 0; });
  add_switch(
      &root, "forward", "Switch event forwarding on or off",
      [](int s) { EvrEnableEventForwarding(er, s); },
      [] { return EvrGetEventForwarding(er) != 0; });

  Command *vio = root.command("violation", "Print the violation flag: 1 set, 0 clear");
  const bool *clear = vio->flag("--clear", "clear the flag after reading it");
  // The flag is read through its pointer here, when parsing has filled it in, and copied to c. The
  // returned Step then holds a plain value. Printing alone is a bare Step; with --clear the same
  // Step also alters the board and is wrapped in changing().
  vio->on_parse([=]() -> Step {
    int c = *clear;
    Step step = [c] { std::printf("%d\n", EvrGetViolation(er, c)); };
    return c ? changing(step) : step;
  });

  Command *frac =
      root.command("fracdiv", "Write the fractional divider's word; without WORD, print it");
  const Value *word = frac->optional_arg("WORD", "the word, 0..0xffffffff, passed to the board");
  frac->on_parse([=]() -> Step {
    // A missing WORD has to be told apart by given(), since every 32-bit value, 0 included, is a
    // legal word to write.
    if (!word->given())
      return [] { std::printf("%08x\n", static_cast<unsigned>(EvrGetFracDiv(er))); };
    // The range check is done on the unsigned value, then the cast keeps the bit pattern:
    // 0xffffffff becomes -1 as an int and still has all 32 bits set.
    int w = static_cast<int>(frac->number(word, 0, 0xFFFFFFFF));
    return changing([w] { EvrSetFracDiv(er, w); });
  });
}

// One bit of a mapping RAM entry's internal event word.
struct MapFlag {
  const char *option, *help;
  // One function serves both directions: add_map_edit passes enable 1 for "map set" and 0 for "map
  // clear".
  int (*edit)(volatile ZeltErRegs *, int ram, int code, int enable);
};

// The order of this table matters only in that add_map_edit matches options to rows by index. A
// new row gets its option on both map commands, but the message for a command without actions
// lists the options by hand and needs the new name too.
const MapFlag map_flags[] = {
    {"--fifo", "save the event in the event FIFO", EvrSetFIFOEvent},
    {"--latch", "latch the timestamp", EvrSetLatchEvent},
    {"--led", "show the event on the event LED", EvrSetLedEvent},
    {"--forward", "forward the event", EvrSetForwardEvent},
    {"--stop-fifo", "stop the event FIFO (with fifo stop-event on)", EvrSetFIFOStopEvent},
};

// "map set" adds the actions named to an entry; "map clear" removes them.
void add_map_edit(Command *map, const char *name, const char *about, int enable,
                  int (*pulse)(volatile ZeltErRegs *, int, int, int, int, int)) {
  Command *c = map->command(name, about);
  const Value *ram = c->arg("RAM", "mapping RAM, " + RAMS);
  const Value *code = c->arg("CODE", "event code, " + CODES);
  const Value *trig = c->option("--trig", "pulse generator triggered, " + GENS, "GEN");
  const Value *set = c->option("--set", "pulse generator set, " + GENS, "GEN");
  const Value *clear = c->option("--clear", "pulse generator cleared, " + GENS, "GEN");
  // Runs parallel to map_flags: flags[i] tells whether the option of map_flags[i] was given. The
  // vector is copied into the parse lambda, as this function has returned by the time that runs.
  std::vector<const bool *> flags;
  for (const MapFlag &f : map_flags) flags.push_back(c->flag(f.option, f.help));
  c->on_parse([=]() -> Step {
    int r = static_cast<int>(c->number(ram, 0, LAST_RAM));
    int k = static_cast<int>(c->number(code, 1, EVR_CODE_LAST));
    // Generator 0 is valid, so an option left out is marked by -1 instead. With just --trig 3, the
    // three values become t = 3, s = -1 and cl = -1.
    auto gen = [c](const Value *v) {
      return v->given() ? static_cast<int>(c->number(v, 0, LAST_GEN)) : -1;
    };
    int t = gen(trig), s = gen(set), cl = gen(clear);
    // Holds pointers into the static map_flags table, so they are still valid when the Step runs
    // after parsing.
    std::vector<const MapFlag *> edits;
    for (std::size_t i = 0; i < flags.size(); ++i)
      if (*flags[i]) edits.push_back(&map_flags[i]);
    bool pulses = t >= 0 || s >= 0 || cl >= 0;
    // A command with only RAM and CODE would do nothing, so it is refused while parsing, before
    // any register is touched.
    if (!pulses && edits.empty())
      c->fail("give --trig, --set, --clear, --fifo, --latch, --led, --forward or --stop-fifo");
    // The flag edits go out one call each, then the generators in a single call that carries -1
    // for those not named. For "map set 0 0x7d --fifo", edits holds one row and pulses is false,
    // so the only call is EvrSetFIFOEvent(er, 0, 125, 1).
    return changing([=] {
      for (const MapFlag *f : edits) f->edit(er, r, k, enable);
      if (pulses) pulse(er, r, k, t, s, cl);
    });
  });
}

void add_map(Command &root) {
  Command *map = root.group("map", "Event mapping RAMs " + RAMS + ", one entry per event code");
  // The enable value and the pulse function must agree: 1 goes with EvrSetPulseMap and 0 with
  // EvrClearPulseMap. A mismatch would make one command add flags while removing generators.
  add_map_edit(map, "set", "Add actions to the entry of CODE", 1, EvrSetPulseMap);
  add_map_edit(map, "clear", "Remove actions from the entry of CODE", 0, EvrClearPulseMap);

  Command *en =
      map->command("enable", "Select the RAM the board uses and switch mapping on or off");
  const Value *ram = en->arg("RAM", "mapping RAM, " + RAMS);
  const Value *state = en->optional_arg("STATE", "on (default) or off", "on|off");
  en->on_parse([=]() -> Step {
    int r = static_cast<int>(en->number(ram, 0, LAST_RAM));
    // A missing STATE means on, so "map enable 0" calls EvrMapRamEnable(er, 0, 1). Switching off
    // still needs a RAM number.
    int s = state->given() ? en->state(state) : 1;
    return changing([=] { EvrMapRamEnable(er, r, s); });
  });

  Command *dump = map->command("dump", "Print the non-empty entries of a RAM");
  const Value *dram = dump->arg("RAM", "mapping RAM, " + RAMS);
  dump->on_parse([=]() -> Step {
    int r = static_cast<int>(dump->number(dram, 0, LAST_RAM));
    return [r] { EvrDumpMapRam(er, r); };
  });
}

void add_fifo(Command &root) {
  Command *fifo = root.group("fifo", "Event FIFO");
  fifo->command("read", "Take out one event and print it as 'Code CODE, SECONDS:TIMESTAMP'")
      ->on_run([] {
        // fe is read only after a return of 0, which means an event was taken out; other results
        // print "FIFO empty". A second "fifo read" therefore shows the next event, not the same
        // one.
        FIFOEvent fe;
        if (EvrGetFIFOEvent(er, &fe) == 0)
          std::printf("Code %08x, %08x:%08x\n", fe.EventCode, fe.TimestampHigh, fe.TimestampLow);
        else
          std::puts("FIFO empty");
      });
  fifo->command("dump", "Take out and print every event")->on_run([] { EvrDumpFIFO(er); });
  fifo->command("reset", "Empty the FIFO")->on_run(changing([] { EvrClearFIFO(er); }));
  // The test is the reverse of the other switches: a FIFO state of 0 counts as on.
  add_switch(
      fifo, "enable", "Start or stop the FIFO", [](int s) { EvrEnableFIFO(er, s); },
      [] { return EvrGetFIFOState(er) == 0; });
  add_switch(
      fifo, "stop-event", "Let mapped events stop the FIFO, or not",
      [](int s) { EvrEnableFIFOStopEvent(er, s); }, [] { return EvrGetFIFOStopEvent(er) != 0; });

  Command *time = root.command(
      "time", "Print the seconds:timestamp counters and latch, after setting what is given");
  const Value *div = time->option("--divider", "timestamp divider, 0..0xffffffff");
  const Value *dbus = time->option("--dbus", "timestamp from the DBus", "on|off");
  time->on_parse([=]() -> Step {
    // Divider 0 is within the allowed range, so whether to write it is kept in d and not read from
    // the value. For the DBus choice, a negative b from state_or_keep means the option was left
    // out.
    bool d = div->given();
    int dv = d ? static_cast<int>(time->number(div, 0, 0xFFFFFFFF)) : 0;
    int b = time->state_or_keep(dbus);
    // The settings are written before the counters are read, so the printed lines reflect the
    // state after the change. With neither option the Step only prints, and it is returned without
    // changing().
    Step step = [=] {
      if (d) EvrSetTimestampDivider(er, dv);
      if (b >= 0) EvrSetTimestampDBus(er, b);
      std::printf("Counter %08x:%08x\nLatch %08x:%08x\n",
                  static_cast<unsigned>(EvrGetSecondsCounter(er)),
                  static_cast<unsigned>(EvrGetTimestampCounter(er)),
                  static_cast<unsigned>(EvrGetSecondsLatch(er)),
                  static_cast<unsigned>(EvrGetTimestampLatch(er)));
    };
    return d || b >= 0 ? changing(step) : step;
  });
}

void add_pulse(Command &root) {
  Command *pulse = root.group("pulse", "Pulse generators " + GENS);
  Command *set = pulse->command("set", "Program a pulse generator's timing and control bits");
  const Value *gen = set->arg("GEN", "pulse generator, " + GENS);
  const Value *presc = set->option("--presc", "prescaler, 0..0xffffffff (with --delay, --width)");
  const Value *delay = set->option("--delay", "delay, 0..0xffffffff");
  const Value *width = set->option("--width", "width, 0..0xffffffff");
  const Value *polarity = set->option("--polarity", "pos or neg", "pos|neg");
  const Value *trig =
      set->option("--map-trig", "accept trigger requests of the mapping RAM", "on|off");
  const Value *mset = set->option("--map-set", "accept set requests", "on|off");
  const Value *reset = set->option("--map-reset", "accept reset requests", "on|off");
  const Value *enable = set->option("--enable", "switch the generator on or off", "on|off");
  set->on_parse([=]() -> Step {
    int g = static_cast<int>(set->number(gen, 0, LAST_GEN));
    // Counts how many of the three options were given. EvrSetPulseParams takes all three values at
    // once, so only 0 or 3 is accepted: --delay with --width gives 2 and is refused, as there
    // would be no prescaler to write.
    int timing = presc->given() + delay->given() + width->given();
    if (timing != 0 && timing != 3) set->fail("--presc, --delay and --width go together");
    std::uint32_t p = timing ? set->number(presc, 0, 0xFFFFFFFF) : 0;
    std::uint32_t d = timing ? set->number(delay, 0, 0xFFFFFFFF) : 0;
    std::uint32_t w = timing ? set->number(width, 0, 0xFFFFFFFF) : 0;
    // Three states: -1 leaves the polarity out of the request, 0 is pos and 1 is neg.
    int neg = -1;
    if (polarity->given()) {
      if (polarity->text != "pos" && polarity->text != "neg")
        set->fail("--polarity must be pos or neg, got " + shown(polarity->text));
      neg = polarity->text == "neg";
    }
    // Negative results mean "not given" and are passed on as they are, so "off" (0) remains
    // distinct from an option that was left out.
    int t = set->state_or_keep(trig), s = set->state_or_keep(mset), r = set->state_or_keep(reset);
    int e = set->state_or_keep(enable);
    bool props = neg >= 0 || t >= 0 || s >= 0 || r >= 0 || e >= 0;
    if (!timing && !props)
      set->fail(
          "give --presc/--delay/--width, --polarity, --map-trig, --map-set, --map-reset "
          "or --enable");
    // Timing is written before the control bits, so a generator switched on by the same command
    // already has its new timing. EvrSetPulseProperties takes its arguments in the order polarity,
    // reset, set, trigger, enable, which differs from the order of the options; all are ints, so
    // the compiler won't notice a swap.
    return changing([=] {
      if (timing) EvrSetPulseParams(er, g, p, d, w);
      if (props) EvrSetPulseProperties(er, g, neg, r, s, t, e);
    });
  });

  Command *dump = pulse->command("dump", "Print pulse generators 0..COUNT-1");
  const Value *count =
      dump->optional_arg("COUNT", "how many, " + range(1, EVR_PULSE_COUNT) + ", default " +
                                      std::to_string(EVR_PULSE_COUNT));
  // COUNT is a number of generators, not an index: 1 prints generator 0 alone, and 0 is refused.
  dump->on_parse([=]() -> Step {
    int n = count->given() ? static_cast<int>(dump->number(count, 1, EVR_PULSE_COUNT))
                           : EVR_PULSE_COUNT;
    return [n] { EvrDumpPulses(er, n); };
  });
}

void add_prescaler(Command &root) {
  Command *presc = root.command("prescaler", "Set the divider of a stand-alone prescaler");
  const Value *num = presc->arg("PRESC", "prescaler, " + range(0, EVR_PRESCALER_COUNT - 1));
  const Value *div = presc->arg("DIV", "divider, 0..0xffffffff");
  presc->on_parse([=]() -> Step {
    int n = static_cast<int>(presc->number(num, 0, EVR_PRESCALER_COUNT - 1));
    std::uint32_t d = presc->number(div, 0, 0xFFFFFFFF);
    return changing([=] {
      // The setter's result is taken as the value read back and compared with the full 32-bit
      // divider. Writing 0x12345 and getting 0x2345 back would raise the error, so a divider the
      // board can't hold is reported instead of being silently cut.
      unsigned got = static_cast<unsigned>(EvrSetPrescaler(er, n, d));
      if (got != d)
        throw BoardError("prescaler: " + std::to_string(n) + " reads back " + hex(got) +
                         " after writing " + hex(d));
    });
  });
}

// One group of outputs and its map array.
struct OutGroup {
  const char *name, *about;
  // Number of outputs, used as the largest COUNT of "dump"; the highest OUTPUT index is one less.
  int count;
  int (*set)(volatile ZeltErRegs *, int, int);
  void (*dump)(volatile ZeltErRegs *, int);
};

void add_out(Command &root) {
  Command *out = root.group("out", "Output maps: the signal each output carries");
  // Each row yields a subgroup with its own "set" and "dump". g is a loop variable that is gone
  // when the commands run, so the lambdas must copy it with [=]; capturing by reference would
  // leave them with a dangling g.
  for (OutGroup g :
       {OutGroup{"fp", "FP outputs", EVR_FPOUT_COUNT, EvrSetFPOutMap, EvrDumpFPOutMap},
        OutGroup{"univ", "Universal outputs", EVR_UNIVOUT_COUNT, EvrSetUnivOutMap,
                 EvrDumpUnivOutMap},
        OutGroup{"tb", "TB outputs", EVR_TBOUT_COUNT, EvrSetTBOutMap, EvrDumpTBOutMap}}) {
    const std::string outputs = range(0, g.count - 1);
    Command *group = out->group(g.name, std::string(g.about) + " " + outputs);
    Command *set = group->command("set", "Store the map code of an output");
    const Value *output = set->arg("OUTPUT", "output, " + outputs);
    const Value *map = set->arg("MAP", "map code, 0..0xffff, passed to the board");
    set->on_parse([=]() -> Step {
      int o = static_cast<int>(set->number(output, 0, g.count - 1));
      int m = static_cast<int>(set->number(map, 0, 0xFFFF));
      return changing([=] { g.set(er, o, m); });
    });
    Command *dump = group->command("dump", "Print the map codes of outputs 0..COUNT-1");
    const Value *count =
        dump->optional_arg("COUNT", "how many, " + range(1, g.count) + ", default all");
    dump->on_parse([=]() -> Step {
      int n = count->given() ? static_cast<int>(dump->number(count, 1, g.count)) : g.count;
      return [=] { g.dump(er, n); };
    });
  }
}

void add_irq(Command &root) {
  Command *irq = root.group("irq", "Interrupt flags, enables and the pulse interrupt map");
  irq->command("flags", "Print the interrupt flag word")->on_run([] {
    std::printf("%08x\n", static_cast<unsigned>(EvrGetIrqFlags(er)));
  });
  // Describes a command that takes one 32-bit word and hands it to one function. arg is the name
  // shown for that word, and a further command of this shape needs only a new row below.
  struct Writer {
    const char *name, *about, *arg;
    int (*write)(volatile ZeltErRegs *, int);
  };
  for (Writer w :
       {Writer{"enable", "Write the interrupt enable mask", "MASK", EvrIrqEnable},
        Writer{"clear", "Clear the flags whose bits are 1 in MASK", "MASK", EvrClearIrqFlags},
        Writer{"pulse-map", "Write the pulse interrupt map", "MAP", EvrSetPulseIrqMap}}) {
    Command *c = irq->command(w.name, w.about);
    const Value *v = c->arg(w.arg, "0..0xffffffff, passed to the board");
    // The word is checked as unsigned and then cast, so a mask with bit 31 set becomes a negative
    // int with the same bits. w is copied, as the row is gone when the lambda runs.
    c->on_parse([=]() -> Step {
      int m = static_cast<int>(c->number(v, 0, 0xFFFFFFFF));
      return changing([=] { w.write(er, m); });
    });
  }
}

void add_dbuf(Command &root) {
  Command *dbuf = root.group("dbuf", "Data buffers: sending and receiving");
  // Hands the shared sending commands this board's functions for reading the status, setting the
  // mode and sending, then the mode and ready bits of its control register and the buffer size.
  // The two masks must belong to the word the first lambda returns.
  add_transmitter(
      dbuf, {[] { return EvrGetTxDBufStatus(er); }, [](int on) { return EvrSetTxDBufMode(er, on); },
             [](const char *b, int n) { return EvrSendTxDBuf(er, b, n); },
             EVR_TXDATABUFCONTROL_TXMODE, EVR_TXDATABUFCONTROL_TXREADY, EVR_DBUF_BYTES});
  // Receiving: mode on and reception started, until a buffer has arrived.
  add_switch(
      dbuf, "receive", "Start receiving a buffer (mode on, reception started), or stop",
      [](int s) {
        // Mode is switched on before reception is started. Stopping ends the reception only and
        // does not call EvrSetDBufMode, so the mode is not switched back here.
        if (s) {
          EvrSetDBufMode(er, 1);
          EvrReceiveDBuf(er, 1);
        } else {
          EvrReceiveDBuf(er, 0);
        }
      },
      [] {
        // Reports on only if the mode bit is set and the stop bit is clear. Both are tested in one
        // copy of the status word, so they belong to the same moment; comparing with RXMODE alone
        // is what makes a set RXSTOP count as off.
        const std::uint32_t rx = EvrGetDBufStatus(er);
        return (rx & (EVR_DATABUFCONTROL_RXMODE | EVR_DATABUFCONTROL_RXSTOP)) ==
               EVR_DATABUFCONTROL_RXMODE;
      });

  Command *get = dbuf->command("get", "Copy out the received buffer: hex bytes, or raw to --out");
  const Value *file = get->option("--out", "write the bytes to FILE", "FILE");
  get->on_parse([=]() -> Step {
    // "-" stands for no file, so giving --out - has the same effect as leaving the option out.
    std::string out = file->given() ? file->text : "-";
    return [out] {
      // The buffer starts at the largest size the board can deliver and is cut to the n bytes
      // received, so no padding is written. A negative n has to be caught before resize(), where
      // it would turn into a huge unsigned size.
      std::vector<char> bytes(EVR_DBUF_BYTES);
      int n = EvrGetDBuf(er, bytes.data(), static_cast<int>(bytes.size()));
      if (n < 0)
        throw BoardError("dbuf get: no good buffer received, control word " +
                         hex(static_cast<unsigned>(EvrGetDBufStatus(er))));
      bytes.resize(n);
      write_payload(bytes, out);
    };
  });
}

// "input ext" and "input back": an event code sent on an input edge.
struct InputEvent {
  const char *name, *about;
  // Takes input, event code and on/off in that order, with -1 as the code for "keep the present
  // one". A negative result is reported as a failed write.
  int (*set)(volatile ZeltErRegs *, int, int, int);
};

void add_input(Command &root) {
  Command *input = root.group("input", "Inputs " + INPUTS + ": event codes and back DBus bits");
  for (InputEvent ie : {InputEvent{"ext", "Switch an input's external event", EvrSetExtEvent},
                        InputEvent{"back", "Switch an input's back event", EvrSetBackEvent}}) {
    Command *c = input->command(ie.name, ie.about);
    const Value *ttl = c->arg("INPUT", "input, " + INPUTS);
    const Value *state = c->arg("STATE", "on or off", "on|off");
    const Value *code =
        c->option("--code", "event code, " + range(0, EVR_CODE_LAST) + " (kept if not given)");
    c->on_parse([=]() -> Step {
      int t = static_cast<int>(c->number(ttl, 0, LAST_INPUT));
      int s = c->state(state);
      // Code 0 can be set here, unlike in the mapping RAMs, so -1 marks a missing --code. "input
      // ext 0 on" thus calls EvrSetExtEvent(er, 0, -1, 1).
      int k = code->given() ? static_cast<int>(c->number(code, 0, EVR_CODE_LAST)) : -1;
      std::string what = std::string("input ") + ie.name;
      return changing([=] {
        // The state comes first on the command line but last in this call; both are ints, so a
        // swap would compile.
        if (ie.set(er, t, k, s) < 0)
          throw BoardError(what + ": input " + std::to_string(t) +
                           " did not keep the word written");
      });
    });
  }
  Command *dbus = input->command("dbus", "Set an input's back DBus bits");
  const Value *ttl = dbus->arg("INPUT", "input, " + INPUTS);
  const Value *mask = dbus->arg("MASK", "DBus bits, " + range(0, BACK_DBUS));
  dbus->on_parse([=]() -> Step {
    int t = static_cast<int>(dbus->number(ttl, 0, LAST_INPUT));
    // MASK is counted from bit 0, not from the field's place in the register. BACK_DBUS is the
    // field mask shifted down, so it is both the largest value accepted and the one with all DBus
    // bits set.
    int m = static_cast<int>(dbus->number(mask, 0, BACK_DBUS));
    return changing([=] {
      if (EvrSetBackDBus(er, t, m) < 0)
        throw BoardError("input dbus: input " + std::to_string(t) +
                         " did not keep the word written");
    });
  });
}

void add_diag(Command &root) {
  Command *diag = root.group("diag", "Diagnostic counters " + range(0, EVR_DIAG_COUNT - 1));
  diag->command("clear", "Reset every counter")->on_run(changing([] { EvrClearDiagCounters(er); }));
  Command *en = diag->command("enable", "Switch every counter on or off");
  const Value *state = en->arg("STATE", "on or off", "on|off");
  en->on_parse([=]() -> Step {
    int s = en->state(state);
    return changing([s] { EvrEnableDiagCounters(er, s); });
  });
  Command *read = diag->command("read", "Print counter IDX, or all");
  const Value *idx = read->optional_arg("IDX", "counter, " + range(0, EVR_DIAG_COUNT - 1));
  read->on_parse([=]() -> Step {
    // One loop serves both forms. IDX 2 gives first = last = 2 and a single pass; without IDX it
    // runs from 0 to EVR_DIAG_COUNT - 1.
    int first = idx->given() ? static_cast<int>(read->number(idx, 0, EVR_DIAG_COUNT - 1)) : 0;
    int last = idx->given() ? first : EVR_DIAG_COUNT - 1;
    return [=] {
      for (int i = first; i <= last; ++i)
        std::printf("DiagCounter[%d] %08x\n", i, EvrGetDiagCounter(er, i));
    };
  });
}

void add_delay(Command &root) {
  // EVR_UDMWORD_DELAY is used as the largest delay, both in this help text and in the checks of
  // "delay set".
  const std::string modules = range(0, EVR_DELAY_MODULES - 1), delays = range(0, EVR_UDMWORD_DELAY);
  Command *delay = root.group("delay", "Universal delay modules " + modules);
  Command *en = delay->command("enable", "Switch a module's enable line");
  const Value *mod = en->arg("MODULE", "delay module, " + modules);
  const Value *state = en->arg("STATE", "on or off", "on|off");
  en->on_parse([=]() -> Step {
    int m = static_cast<int>(en->number(mod, 0, EVR_DELAY_MODULES - 1));
    int s = en->state(state);
    return changing([=] { EvrUnivDlyEnable(er, m, s); });
  });
  Command *set = delay->command("set", "Load a module's two delays");
  const Value *smod = set->arg("MODULE", "delay module, " + modules);
  const Value *d0 = set->arg("DLY0", "first delay, " + delays);
  const Value *d1 = set->arg("DLY1", "second delay, " + delays);
  // Both delays are required, since EvrUnivDlySetDelay takes the pair in one call; to change one,
  // the other must be given again.
  set->on_parse([=]() -> Step {
    int m = static_cast<int>(set->number(smod, 0, EVR_DELAY_MODULES - 1));
    std::uint32_t a = set->number(d0, 0, EVR_UDMWORD_DELAY),
                  b = set->number(d1, 0, EVR_UDMWORD_DELAY);
    return changing([=] { EvrUnivDlySetDelay(er, m, a, b); });
  });
}

// Called through the Tool in main to fill the command tree. The add_ functions defined above only
// register commands and don't touch the board; their register accesses sit in the Steps and
// callbacks. A new group needs a call here to become reachable.
void commands(Command &root) {
  add_control(root);
  add_map(root);
  add_fifo(root);
  add_pulse(root);
  add_prescaler(root);
  add_out(root);
  add_irq(root);
  add_dbuf(root);
  add_input(root);
  add_diag(root);
  add_delay(root);
  add_monitor(root, er, fd);
}

}  // namespace

int main(int argc, char **argv) {
  // Ties the receiver to the shared runner. The open callback fills both er and fd, so it must
  // have succeeded before a Step touches a register. The usage example chains several commands
  // with "+" in one call, and its order ends with "status" to show the outcome.
  Tool tool{"zelt-evr", "zelt-evr: configure and operate an event receiver board.",
            "zelt-evr /dev/zelt-sim/evr0 enable on + map set 0 0x7d --fifo + map enable 0 + "
            "fifo enable on + status",
            ZELT_BOARD_RECEIVER, commands, [](const char *path) { return fd = EvrOpen(&er, path); },
            [](int d) { EvrClose(d); },
            // A removed board reads all ones; no firmware version is.
            [] { return er->FPGAVersion == 0xFFFFFFFFu; }, [](bool on) { erapiDebug = on; }};
  return run(tool, argc, argv);
}
