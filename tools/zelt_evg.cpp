// zelt-evg: bench work on an event generator, one command per group of operations.
#include <egapi.h>
#include <egbits.h>

#include <cstdint>
#include <cstdio>

#include "cli.h"
#include "dbuf.h"
#include "seq_file.h"

using namespace zelt::tools;

namespace {

// Filled in by the open function in main(). The commands' lambdas read this global when they run
// instead of capturing its value, because it is set by the time a command runs but need not be
// when the command is added.
volatile ZeltEgRegs *eg;

// Ranges of the generator's parts.
constexpr std::uint32_t LAST_RAM = EVG_SEQRAM_COUNT - 1;
constexpr std::uint32_t LAST_TRIGGER = EVG_TRIGGER_EVENTS - 1;
constexpr std::uint32_t LAST_BIT = EVG_DBUS_BITS - 1;
// CODES starts at 0, for software and trigger events; a sequence file starts at 1, since code 0
// ends a sequence on the board.
const std::string RAMS = range(0, LAST_RAM), TRIGGERS = range(0, LAST_TRIGGER),
                  BITS = range(0, LAST_BIT), CODES = range(0, EVG_CODE_LAST);

const char *on_off(int bit) { return bit ? "on" : "off"; }

// The value as a number within lo..hi if given, otherwise -1: the board's
// "leave it as it is".
int number_or_keep(const Command *c, const Value *v, std::uint32_t lo, std::uint32_t hi) {
  // Suits only ranges that end below 0x80000000: a larger number would turn negative in the cast
  // and pass for "leave it as it is". The MXC prescaler, with its full 32-bit range, is handled
  // without this function.
  return v->given() ? static_cast<int>(c->number(v, lo, hi)) : -1;
}

void add_status(Command &root) {
  root.command("status", "Print the generator's switches, violation flag and data-buffer word")
      ->on_run([] {
        // The argument 0 reads the violation flag without asking to clear it. The getters are all
        // arguments of one call, so the order of the register reads is not fixed.
        std::printf("Enable %s\nReceive %s\nViolation %d\nSWEvent %s\nEvan %s\nTX %08x\n",
                    on_off(EvgGetEnable(eg)), on_off(EvgRxGetEnable(eg)), EvgGetViolation(eg, 0),
                    on_off(EvgGetSWEventEnable(eg)), on_off(EvgEvanGetEnable(eg)),
                    static_cast<unsigned>(EvgGetDBufStatus(eg)));
      });
}

void add_control(Command &root) {
  add_switch(
      &root, "enable", "Switch the generator on or off (master enable)",
      [](int s) { EvgEnable(eg, s); }, [] { return EvgGetEnable(eg) != 0; });
  add_switch(
      &root, "rx", "Switch the generator's receive function on or off",
      [](int s) { EvgRxEnable(eg, s); }, [] { return EvgRxGetEnable(eg) != 0; });

  Command *vio = root.command("violation", "Print the violation flag: 1 set, 0 clear");
  const bool *clear = vio->flag("--clear", "clear the flag after reading it");
  vio->on_parse([=]() -> Step {
    // The flag pointer is filled in by parsing, so it is read here and not when the command is
    // added. The step carries its own copy, and c = 1 asks the library to clear the flag with the
    // same call that reads it.
    int c = *clear;
    return [c] { std::printf("%d\n", EvgGetViolation(eg, c)); };
  });

  Command *frac = root.command("fracdiv", "Write the fractional divider's control word");
  const Value *word = frac->arg("WORD", "the word, 0..0xffffffff, passed to the board unchanged");
  frac->on_parse([=]() -> Step {
    // The range covers all 32 bits, so the upper half turns negative in the int: 0xffffffff
    // becomes -1, with the same bit pattern.
    int w = static_cast<int>(frac->number(word, 0, 0xFFFFFFFF));
    return changing([w] { EvgSetFracDiv(eg, w); });
  });

  Command *rf = root.command("rf", "Select the RF input and its divider");
  const Value *use =
      rf->optional_arg("STATE", "on: the RF input is in use; off: it is not", "on|off");
  const Value *div = rf->option("--div", "RF divider, " + range(0, EVG_RFDIV_LAST));
  rf->on_parse([=]() -> Step {
    // Both parts are optional to the parser, so a command with neither is refused here. With one
    // given, the other is passed as "leave it as it is": 'rf on' gives d = -1 and keeps the
    // divider.
    if (!use->given() && !div->given()) rf->fail("give STATE, --div or both");
    int s = rf->state_or_keep(use);
    int d = number_or_keep(rf, div, 0, EVG_RFDIV_LAST);
    return changing([s, d] { EvgSetRFInput(eg, s, d); });
  });
}

void add_swevent(Command &root) {
  Command *sw = root.group("swevent", "Software events");
  add_switch(
      sw, "enable", "Switch software events on or off", [](int s) { EvgSWEventEnable(eg, s); },
      [] { return EvgGetSWEventEnable(eg) != 0; });
  Command *send = sw->command("send", "Send event codes from software, in the order given");
  const std::vector<std::string> *texts = send->args("CODE", "event codes, " + CODES + " each");
  send->on_parse([=]() -> Step {
    std::vector<int> codes;
    // args() hands over plain texts, so the range is checked here. The whole list is gone through
    // before the step exists: 'send 0x10 300' sends neither code.
    for (const std::string &t : *texts) {
      std::uint32_t c;
      if (!parse_number(t, c) || c > EVG_CODE_LAST)
        send->fail(out_of_range("CODE", 0, EVG_CODE_LAST, t));
      codes.push_back(static_cast<int>(c));
    }
    // The switch is looked at when the step runs, not while parsing, so that a 'swevent enable on'
    // chained before it counts.
    return changing([codes] {
      // The board drops codes written while software events are off.
      if (!EvgGetSWEventEnable(eg))
        throw BoardError("swevent send: software events are off; 'swevent enable on' first");
      for (int c : codes) EvgSendSWEvent(eg, c);
    });
  });
}

void add_seq(Command &root) {
  Command *seq = root.group("seq", "Sequence RAMs " + RAMS);

  Command *load = seq->command(
      "load", "Load a sequence file into RAM from position 0 and clear the entry after it");
  const Value *ram = load->arg("RAM", "sequence RAM, " + RAMS);
  const Value *file = load->arg(
      "FILE", "lines of 'TIMESTAMP CODE', # starts a comment; - for standard input", "FILE");
  load->app()->footer(
      "\nTIMESTAMP is in event-clock ticks from the trigger (0..0xffffffff), rising from line to\n"
      "line; CODE is " +
      range(1, EVG_CODE_LAST) + ". At most " + std::to_string(EVG_SEQRAM_ENTRIES) +
      " entries in at most " + std::to_string(SEQ_FILE_BYTES) +
      " bytes. Every line is checked before\n"
      "anything is written; bad lines are reported as FILE:LINE. To play the sequence in the\n"
      "same run (needed on simulated boards of the process's own, whose registers live only\n"
      "as long as it), chain:\n"
      "  zelt-evg DEV enable on + evan enable on + seq load 0 FILE + seq control 0 --enable\n"
      "    --single on + seq trigger 0 + evan dump --count N");
  load->on_parse([=]() -> Step {
    // The file is read and checked while the step is being made, so a bad line ends the command
    // before any write to the RAM. Standard input is used up at this point too.
    int r = static_cast<int>(load->number(ram, 0, LAST_RAM));
    std::vector<SeqEntry> entries = read_seq_file("seq load", file->text);
    return changing([r, entries] {
      int pos = 0;
      for (const SeqEntry &e : entries) EvgSetSeqRamEvent(eg, r, pos++, e.timestamp, e.code);
      // Three entries take positions 0 to 2, and position 3 gets code 0, which ends the sequence
      // there; otherwise entries left by a longer, earlier load could play on. A full RAM has no
      // position left for it.
      if (pos < EVG_SEQRAM_ENTRIES) EvgSetSeqRamEvent(eg, r, pos, 0, 0);
    });
  });

  Command *ctl = seq->command("control", "Enable, disable, reset a RAM and set its mode");
  const Value *cram = ctl->arg("RAM", "sequence RAM, " + RAMS);
  const bool *enable = ctl->flag("--enable", "enable the RAM");
  const bool *disable = ctl->flag("--disable", "disable the RAM");
  const Value *single = ctl->option("--single", "on: disable after one run", "on|off");
  const Value *recycle = ctl->option("--recycle", "on: start again after each run", "on|off");
  const bool *reset = ctl->flag("--reset", "reset the RAM");
  // The field's mask shifted down to bit 0 is the largest value the field can hold.
  const std::uint32_t last_trigsel = EVG_SEQRAMCONTROL_TRIGSEL >> EVG_SEQRAMCONTROL_TRIGSEL_SHIFT;
  const Value *trigsel = ctl->option(
      "--trigsel", "trigger select, " + range(0, last_trigsel) + ", passed to the board");
  ctl->on_parse([=]() -> Step {
    int r = static_cast<int>(ctl->number(cram, 0, LAST_RAM));
    if (*enable && *disable) ctl->fail("give --enable or --disable, not both");
    // Two flags make three states: 1 enables, 0 disables, -1 leaves the RAM as it is.
    int en = *enable ? 1 : *disable ? 0 : -1;
    int s = ctl->state_or_keep(single);
    int rc = ctl->state_or_keep(recycle);
    int t = number_or_keep(ctl, trigsel, 0, last_trigsel);
    // RAM alone asks for no change and is refused. The reset flag is tested on its own because it
    // has no "leave it" value: 0 simply means no reset.
    if (en < 0 && s < 0 && rc < 0 && !*reset && t < 0)
      ctl->fail("give --enable, --disable, --single, --recycle, --reset or --trigsel");
    int rs = *reset;
    // 'control 0 --enable --single on' arrives here with en = 1 and rs = 0, while rc and t are
    // negative and leave their settings alone.
    return changing([=] { EvgSeqRamControl(eg, r, en, s, rc, rs, t); });
  });

  Command *trig = seq->command("trigger", "Start a RAM from software");
  const Value *tram = trig->arg("RAM", "sequence RAM, " + RAMS);
  trig->on_parse([=]() -> Step {
    int r = static_cast<int>(trig->number(tram, 0, LAST_RAM));
    return changing([r] { EvgSeqRamSWTrig(eg, r); });
  });

  // status and dump: one RAM, or both.
  struct Printer {
    const char *name, *about;
    void (*print)(volatile ZeltEgRegs *, int);
  };
  // The two commands differ only in name, help text and library function, so one loop adds them. p
  // is the loop's own variable, so the lambdas have to copy it with [=]; a reference would dangle
  // by the time a step runs.
  for (Printer p : {Printer{"status", "Print a RAM's control state", EvgSeqRamStatus},
                    Printer{"dump", "Print a RAM's non-empty entries", EvgSeqRamDump}}) {
    Command *c = seq->command(p.name, std::string(p.about) + " (every RAM without RAM)");
    const Value *r = c->optional_arg("RAM", "sequence RAM, " + RAMS);
    c->on_parse([=]() -> Step {
      int first = r->given() ? static_cast<int>(c->number(r, 0, LAST_RAM)) : 0;
      int last = r->given() ? first : static_cast<int>(LAST_RAM);
      return [=] {
        for (int i = first; i <= last; ++i) p.print(eg, i);
      };
    });
  }
}

// "none" or a number within lo..hi; none is -1.
int number_or_none(const Command *c, const Value *v, std::uint32_t lo, std::uint32_t hi) {
  // -1 means "none" here but "leave it as it is" in number_or_keep(). A caller therefore has to
  // ask given() whether the option was there at all before it uses the result.
  if (v->text == "none") return -1;
  std::uint32_t n;
  if (!parse_number(v->text, n) || n < lo || n > hi)
    c->fail(out_of_range(v->name, lo, hi, v->text) + " or none");
  return static_cast<int>(n);
}

void add_mapping(Command &root) {
  const std::string settable = range(0, EVG_TRIGGER_SETTABLE - 1);
  Command *trigger = root.group("trigger", "Trigger events " + settable);
  Command *tset = trigger->command("set", "Set a trigger event's code and enable");
  const Value *tnum = tset->arg("TRIG", "trigger event, " + settable);
  const Value *code = tset->option("--code", "event code to send, " + CODES);
  const Value *ten = tset->option("--enable", "switch the trigger event on or off", "on|off");
  tset->on_parse([=]() -> Step {
    int t = static_cast<int>(tset->number(tnum, 0, EVG_TRIGGER_SETTABLE - 1));
    if (!code->given() && !ten->given()) tset->fail("give --code, --enable or both");
    int c = number_or_keep(tset, code, 0, EVG_CODE_LAST);
    int e = tset->state_or_keep(ten);
    return changing([=] { EvgSetTriggerEvent(eg, t, c, e); });
  });
  trigger->command("dump", "Print trigger events " + settable)->on_run([] {
    EvgTriggerEventDump(eg);
  });

  const std::string inputs = range(0, EVG_UNIVIN_COUNT - 1);
  Command *univin = root.group("univin", "Universal inputs " + inputs);
  Command *uset =
      univin->command("set",
                      "Map an input to one trigger event and one DBus bit (replaces its mapping; "
                      "neither option disconnects it)");
  const Value *unum = uset->arg("UNIV", "universal input, " + inputs);
  const Value *utrig = uset->option("--trig", "trigger event, " + TRIGGERS);
  const Value *udbus = uset->option("--dbus", "DBus bit, " + BITS);
  uset->on_parse([=]() -> Step {
    int u = static_cast<int>(uset->number(unum, 0, EVG_UNIVIN_COUNT - 1));
    // Here -1 keeps nothing: the call replaces the whole mapping, so an option left out
    // disconnects that side. 'set 0 --trig 1' drops an earlier DBus bit, and 'set 0' drops both.
    int t = number_or_keep(uset, utrig, 0, LAST_TRIGGER);
    int d = number_or_keep(uset, udbus, 0, LAST_BIT);
    return changing([=] { EvgSetUnivinMap(eg, u, t, d); });
  });
  univin->command("dump", "Print the mapping of inputs " + range(0, EVG_UNIVIN_DUMPED - 1))
      ->on_run([] { EvgUnivinDump(eg); });

  Command *dbus = root.group("dbus", "DBus bits " + BITS);
  Command *dset = dbus->command("set", "Select the source of a DBus bit");
  const Value *bit = dset->arg("BIT", "DBus bit, " + BITS);
  const std::string numbers = range(EVG_DBUSSOURCE_OFF, EVG_DBUSSOURCE_FWD);
  const Value *source = dset->arg("SOURCE", "off, ext, mxc or fwd (or " + numbers + ")");
  dset->on_parse([=]() -> Step {
    int b = static_cast<int>(dset->number(bit, 0, LAST_BIT));
    static const struct {
      const char *name;
      int value;
    } sources[] = {{"off", EVG_DBUSSOURCE_OFF},
                   {"ext", EVG_DBUSSOURCE_EXT},
                   {"mxc", EVG_DBUSSOURCE_MXC},
                   {"fwd", EVG_DBUSSOURCE_FWD}};
    int s = -1;
    // A number is compared as decimal text, so a form such as 0x1 is refused even where 1 would
    // match. s stays -1 if nothing matches.
    for (const auto &src : sources)
      if (source->text == src.name || source->text == std::to_string(src.value)) s = src.value;
    if (s < 0)
      dset->fail("SOURCE must be off, ext, mxc, fwd or " + numbers + ", got " +
                 shown(source->text));
    return changing([=] { EvgSetDBusMap(eg, b, s); });
  });
  dbus->command("dump", "Print the source of DBus bits " + BITS)->on_run([] { EvgDBusDump(eg); });

  Command *univout = root.command("univout", "Select the signal of a universal output");
  const Value *out = univout->arg("OUTPUT", "universal output, " + range(0, EVG_UNIVOUT_COUNT - 1));
  const Value *map = univout->arg("MAP", "map code, 0..0xffff, passed to the board");
  univout->on_parse([=]() -> Step {
    int o = static_cast<int>(univout->number(out, 0, EVG_UNIVOUT_COUNT - 1));
    int m = static_cast<int>(univout->number(map, 0, 0xFFFF));
    return changing([=] { EvgSetUnivOutMap(eg, o, m); });
  });
}

void add_mxc(Command &root) {
  const std::string counters = range(0, EVG_MXC_COUNT - 1);
  Command *mxc = root.group("mxc", "MXC counters " + counters);
  Command *set = mxc->command("set", "Set a counter's prescaler or trigger event");
  const Value *num = set->arg("MXC", "counter, " + counters);
  const Value *presc = set->option("--presc", "prescaler, 0..0xffffffff");
  const Value *trig = set->option("--trig", "trigger event, " + TRIGGERS + ", or none", "N|none");
  set->on_parse([=]() -> Step {
    int m = static_cast<int>(set->number(num, 0, EVG_MXC_COUNT - 1));
    if (!presc->given() && !trig->given()) set->fail("give --presc, --trig or both");
    // Presence is kept apart in p and t because no value is free to mean "not given": the
    // prescaler uses all 32 bits, and a tv of -1 stands for none. Without t, a command with only
    // --presc would also disconnect the trigger event.
    bool p = presc->given(), t = trig->given();
    std::uint32_t pv = p ? set->number(presc, 0, 0xFFFFFFFF) : 0;
    int tv = t ? number_or_none(set, trig, 0, LAST_TRIGGER) : -1;
    return changing([=] {
      if (p) EvgSetMXCPrescaler(eg, m, pv);
      if (t) EvgSetMxcTrigMap(eg, m, tv);
    });
  });
  mxc->command("sync", "Synchronise all counters")->on_run(changing([] { EvgSyncMxc(eg); }));
  mxc->command("dump", "Print counters " + range(0, EVG_MXC_DUMPED - 1))->on_run([] {
    EvgMXCDump(eg);
  });
}

void add_ac(Command &root) {
  Command *ac = root.group("ac", "AC input");
  Command *set = ac->command("set", "Set the AC input's divider, delay, modes and trigger event");
  const std::string fields = range(1, EVG_ACCONTROL_FIELD_LAST);
  const Value *div = set->option("--div", "divider, " + fields);
  const Value *delay = set->option("--delay", "delay, " + fields);
  const Value *bypass = set->option("--bypass", "bypass the AC input", "on|off");
  const Value *sync = set->option("--sync", "synchronise with MXC counter 7", "on|off");
  const Value *map =
      set->option("--map", "trigger event, " + range(0, EVG_ACMAP_LAST) + ", or none", "N|none");
  set->on_parse([=]() -> Step {
    if (!div->given() && !delay->given() && !bypass->given() && !sync->given() && !map->given())
      set->fail("give --div, --delay, --bypass, --sync or --map");
    // 0 is outside the board's range and leaves the field as it is.
    int d = div->given() ? static_cast<int>(set->number(div, 1, EVG_ACCONTROL_FIELD_LAST)) : 0;
    int dl = delay->given() ? static_cast<int>(set->number(delay, 1, EVG_ACCONTROL_FIELD_LAST)) : 0;
    int b = set->state_or_keep(bypass), s = set->state_or_keep(sync);
    bool m = map->given();
    int mv = m ? number_or_none(set, map, 0, EVG_ACMAP_LAST) : -1;
    // Divider, delay, bypass and sync share one library call and the trigger map has another, so
    // each is made only if asked for. 'ac set --map none' gives input = false, m = true and mv =
    // -1, and only EvgSetACMap() runs.
    bool input = div->given() || delay->given() || bypass->given() || sync->given();
    return changing([=] {
      if (input) EvgSetACInput(eg, b, s, d, dl);
      if (m) EvgSetACMap(eg, mv);
    });
  });
  ac->command("dump", "Print the AC input settings")->on_run([] { EvgACDump(eg); });
}

void add_evan(Command &root) {
  Command *evan = root.group("evan", "Evan event capture");
  add_switch(
      evan, "enable", "Switch event capture on or off", [](int s) { EvgEvanEnable(eg, s); },
      [] { return EvgEvanGetEnable(eg) != 0; });
  evan->command("reset", "Reset the capture unit")->on_run(changing([] { EvgEvanReset(eg); }));
  evan->command("reset-count", "Reset the capture unit's count")->on_run(changing([] {
    EvgEvanResetCount(eg);
  }));

  Command *dump = evan->command(
      "dump", "Take out and print captured events as 'Code CODE, HIGH:LOW' (timestamp words)");
  const Value *count = dump->option("--count", "wait until N events have been printed, 1..65536");
  const Value *timeout = dump->option("--timeout", "milliseconds to wait, default 5000", "MS");
  dump->on_parse([=]() -> Step {
    // 0 stands for no --count; the lower limit of 1 keeps a given count from meaning the same.
    std::uint32_t n = count->given() ? dump->number(count, 1, 65536) : 0;
    std::uint32_t ms = timeout->given() ? dump->number(timeout, 0, 600000) : 5000;
    return [n, ms] {
      // Kept outside take so that it adds up over repeated calls: with --count 3, two events in
      // one pass and one in a later pass complete the count.
      std::uint32_t printed = 0;
      // Everything there now; with --count, until N have come.
      auto take = [&printed, n] {
        EvanStruct ev;
        while (EvgEvanGetEvent(eg, &ev) == 0) {
          if (ev.EventCode > EVG_CODE_LAST) check_board();  // a board that reads all ones
          std::printf("Code %08x, %08x:%08x\n", ev.EventCode, ev.TimestampHigh, ev.TimestampLow);
          // Stops at exactly N, without taking out any event after it. For n = 0 the first
          // comparison is already 1 with 0, so the loop goes on until no event is left.
          if (++printed == n) return true;
        }
        return n == 0;
      };
      // Without --count the first pass returns true, so nothing is waited for. With it, events
      // that came before the limit are already printed, and the error tells how many, such as 2 of
      // 3.
      if (!wait_for(ms, take))
        throw BoardError("evan dump: " + std::to_string(printed) + " of " + std::to_string(n) +
                         " events within " + std::to_string(ms) + " ms");
    };
  });
}

void add_dbuf(Command &root) {
  Command *dbuf = root.group("dbuf", "Data-buffer transmitter");
  // The transmitter commands reach the generator only through these three lambdas, for status,
  // mode and sending; the masks say which status bits mean transmit mode and ready, and the last
  // value is the buffer's size in bytes.
  add_transmitter(
      dbuf, {[] { return EvgGetDBufStatus(eg); }, [](int on) { return EvgSetDBufMode(eg, on); },
             [](const char *b, int n) { return EvgSendDBuf(eg, b, n); }, EVG_DATABUFCONTROL_TXMODE,
             EVG_DATABUFCONTROL_TXREADY, EVG_DBUF_BYTES});
}

void commands(Command &root) {
  add_status(root);
  add_control(root);
  add_swevent(root);
  add_seq(root);
  add_mapping(root);
  add_mxc(root);
  add_ac(root);
  add_evan(root);
  add_dbuf(root);
}

}  // namespace

int main(int argc, char **argv) {
  // The open function fills in eg on the side and returns the descriptor that the close function
  // takes as fd. The version is compared without a byte-order conversion, since all ones reads the
  // same either way round.
  Tool tool{"zelt-evg", "zelt-evg: configure and operate an event generator board.",
            "zelt-evg /dev/zelt-sim/evg0 enable on + swevent enable on + swevent send 0x7d",
            ZELT_BOARD_GENERATOR, commands, [](const char *path) { return EvgOpen(&eg, path); },
            [](int fd) { EvgClose(fd); },
            // A removed board reads all ones; no firmware version is.
            [] { return eg->FPGAVersion == 0xFFFFFFFFu; }};
  return run(tool, argc, argv);
}
