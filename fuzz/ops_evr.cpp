// Every receiver operation (ids 80 to 199), with the registers it may touch
// and the results it may give.
#include <signal.h>

#include <climits>

#include "checks.h"
#include "erbits.h"

namespace zfuzz {

namespace {

// Byte offset of a register inside ZeltErRegs, in the 32-bit form used for spans and read-back
// checks. It has to be a macro because it takes a member name, which a function could not.
#define OFF(field) static_cast<std::uint32_t>(offsetof(ZeltErRegs, field))

constexpr Span kStatus = ZF_ER(Status);
constexpr Span kControl = ZF_ER(Control);
constexpr Span kIrqFlag = ZF_ER(IrqFlag);
constexpr Span kDBufCtrl = ZF_ER(DataBufControl);
constexpr Span kTxCtrl = ZF_ER(TxDataBufControl);
constexpr Span kMapRam = ZF_ER(MapRam);
constexpr Span kPulses = ZF_ER(Pulse);
constexpr Span kFPIn = ZF_ER(FPInMap);
// Spans are half open, so the + 4 takes in the whole FIFOEvent word. One span can cover the FIFO
// registers because the layout runs upward from FIFOSeconds to FIFOEvent; if that order changed,
// the range would no longer hold them.
constexpr Span kFifo = {OFF(FIFOSeconds), OFF(FIFOEvent) + 4};
// These are counts, while within() is given the highest value allowed, so the range checks pass
// the count less one: kInputs - 1 accepts 0..15. kCodes also cuts a RAM into entries, so code 0
// has an entry although code_ok() refuses it.
constexpr int kRams = 2, kCodes = 256, kPulseCount = 32, kPrescalers = 64, kInputs = 16, kDiag = 32;

// Callers build this span in the argument list of their check, so it is worked out even for a RAM
// number that is refused. For ram -1 the cast gives 4294967295, and the span means nothing unless
// the range test passed as well.
Span map_ram(int ram) { return element(kMapRam, kRams, static_cast<std::uint32_t>(ram)); }
// Narrows twice, first to one RAM and then to one of its 256 equal entries. An entry is four
// words: word 0 belongs to the flag editors, words 1 to 3 to the pulse editors.
Span entry(int ram, int code) {
  return element(map_ram(ram), kCodes, static_cast<std::uint32_t>(code));
}
Span int_event(int ram, int code) { return element(entry(ram, code), 4, 0); }
Span pulse(int n) { return element(kPulses, kPulseCount, static_cast<std::uint32_t>(n)); }
// One unsigned comparison accepts 1..255. Code 0 wraps to 4294967295 and fails, 1 becomes 0 and
// passes, 255 becomes 254 and passes, 256 becomes 255 and fails. A negative code stays far above
// 254 and fails too.
bool code_ok(int code) { return static_cast<unsigned>(code) - 1u <= 254u; }

// The mapping RAM editors share their checks and registers.
using FlagEditor = int (*)(volatile ZeltErRegs *, int, int, int);
// The three draws are separate initialisers because C++ fixes their order there, but not between
// the arguments of one call; otherwise the same input bytes could mean different calls under
// another compiler. An accepted call may touch word 0 of one entry, and enable has no say in the
// acceptance.
void flag_editor(Call &c, FlagEditor edit) {
  const int ram = c.arg(), code = c.arg(), enable = c.arg();
  const int r = edit(c.er(), ram, code, enable);
  c.setter(within(ram, kRams - 1) && code_ok(code), r, {int_event(ram, code)});
}

using PulseEditor = int (*)(volatile ZeltErRegs *, int, int, int, int, int);
// Acceptance depends on ram and code alone. A generator number out of range does not refuse the
// call, it only leaves its word out, so -1 for trig, set and clear is an accepted call that makes
// no access.
void pulse_editor(Call &c, PulseEditor edit) {
  const int ram = c.arg(), code = c.arg(), trig = c.arg(), set = c.arg(), clear = c.arg();
  const int r = edit(c.er(), ram, code, trig, set, clear);
  const bool ok = within(ram, kRams - 1) && code_ok(code);
  c.setter(ok, r,
           {element(entry(ram, code), 4, 1), element(entry(ram, code), 4, 2),
            element(entry(ram, code), 4, 3)});
  // A word whose generator number is out of range is neither read nor written.
  if (ok) {
    // Each within() counts as 0 or 1, and a read-modify-write is two accesses. With trig 1, set 32
    // and clear 31 the sum is 1 + 0 + 1, so four accesses are expected.
    const std::size_t touched = 2u * (within(trig, 31) + within(set, 31) + within(clear, 31));
    c.expect(c.accesses().size() == touched, "one read-modify-write per word named");
  }
}

using OutSetter = int (*)(volatile ZeltErRegs *, int, int);
// n is both the number of outputs and the number of equal parts that maps is cut into. A wrong n
// would shift the span being checked as well as the limit on output.
void out_setter(Call &c, OutSetter set, Span maps, unsigned n) {
  const int output = c.arg(), map = c.arg();
  const int r = set(c.er(), output, map);
  c.setter(within(output, n - 1), r, {element(maps, n, static_cast<unsigned>(output))});
  // No map value is refused; its upper half is dropped. A map of 0x12345 must reach the board as
  // 0x2345, and -1 as 0xFFFF. The count of one also rules out a read before the write.
  if (within(output, n - 1))
    c.expect(
        c.accesses().size() == 1 && c.accesses()[0].value == (static_cast<unsigned>(map) & 0xFFFF),
        "one 16-bit write of the low half of map");
}

using OutDump = void (*)(volatile ZeltErRegs *, int);
// outputs is a count drawn from the input, so it may be negative or INT_MAX. Zero or less must
// leave the board alone, and a count beyond the array must still stay inside maps.
void out_dump(Call &c, OutDump dump, Span maps) {
  const int outputs = c.arg();
  dump(c.er(), outputs);
  if (outputs <= 0) c.none();
  c.only({maps});
}

using InputEditor = int (*)(volatile ZeltErRegs *, int, int, int);
// An input word written and read back: 0 when the board kept it, else -1.
void input_checked(Call &c, bool accepted, int r, int ttlin) {
  c.checked(accepted, r, {element(kFPIn, kInputs, static_cast<unsigned>(ttlin))});
  // The checks below index three accesses, which a refused call does not make.
  if (!accepted) return;
  const std::vector<sim::Access> &a = c.accesses();
  c.expect(a.size() == 3 && a[1].dir == sim::Dir::Write && a[2].dir == sim::Dir::Read,
           "read, write, read back");
  // The comparison uses what the board gave back, not the value asked for: if 0x40 was written and
  // 0 was read, the result must be -1.
  c.expect(r == (a[2].value == a[1].value ? 0 : -1),
           "0 exactly when the word read back is the word written");
}
// ttlin alone decides acceptance, while code and enable are passed on at any value. So ttlin 15
// with code 300 has to be accepted, and ttlin 16 refused.
void input_editor(Call &c, InputEditor edit) {
  const int ttlin = c.arg(), code = c.arg(), enable = c.arg();
  input_checked(c, within(ttlin, kInputs - 1), edit(c.er(), ttlin, code, enable), ttlin);
}

// A signal can arrive between any two instructions, and volatile sig_atomic_t is a type the
// language lets a handler write in that case.
volatile sig_atomic_t sigio_count = 0;
void count_sigio(int) { sigio_count = sigio_count + 1; }

// The receiver's own descriptor, or one that holds no board.
int irq_fd(Call &c) {
  // One pick in four gives a bad descriptor, and bit 2 then chooses which: 0 gives INT_MAX, 4
  // gives -1, 8 gives INT_MAX again. Other picks, such as 1, give the board's own.
  const std::uint8_t pick = c.byte();
  return pick % 4 == 0 ? (pick & 4 ? -1 : INT_MAX) : c.board().fd;
}

}  // namespace

// A row joins an id, the API name, the kind of board and a function that draws the arguments,
// makes the call and then judges the recorded accesses. Inputs store the id as a byte, so
// renumbering a row changes what saved inputs run. The seeds look rows up by name and --covers
// compares names with the headers, so a name must be spelled as it is declared.
const Op kEvrOps[] = {
    // Data buffer transmitter.
    {80, "EvrGetTxDBufStatus", Op::Evr,
     [](Call &c) {
       const int r = EvrGetTxDBufStatus(c.er());
       c.only({kTxCtrl});
       c.read_back(r, kTxCtrl.begin);
     }},
    {81, "EvrSetTxDBufMode", Op::Evr,
     [](Call &c) {
       // The mode has no range check here: any int is a valid call, and the result has to agree
       // with the TxDataBufControl word.
       const int r = EvrSetTxDBufMode(c.er(), c.arg());
       c.only({kTxCtrl});
       c.read_back(r, kTxCtrl.begin);
     }},
    {82, "EvrSendTxDBuf", Op::Evr,
     [](Call &c) {
       // send_checked() hands the registers over as void *, so the lambda casts them back to the
       // receiver's type. It captures nothing; the buffer and its length come from the checker.
       send_checked(c, kTxCtrl.begin, OFF(TxDatabuf), [](void *regs, const char *b, int n) {
         return EvrSendTxDBuf(static_cast<volatile ZeltErRegs *>(regs), b, n);
       });
     }},

    // Control and status.
    {83, "EvrEnable", Op::Evr,
     [](Call &c) {
       const int r = EvrEnable(c.er(), c.arg());
       c.only({kControl});
       // The result answers for the MSEN bit alone and not for the whole Control word, hence the
       // mask.
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_MSEN);
     }},
    {84, "EvrGetEnable", Op::Evr,
     [](Call &c) {
       const int r = EvrGetEnable(c.er());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_MSEN);
     }},
    {85, "EvrGetViolation", Op::Evr,
     [](Call &c) {
       const int clear = c.arg();
       const int r = EvrGetViolation(c.er(), clear);
       c.only({kIrqFlag});
       c.expect(r == 0 || r == 1, "the violation flag reads 0 or 1");
       // The read is one access. With clear 0, or with the flag down, it must be the only one;
       // with clear nonzero and r 1, a write follows it.
       c.expect(c.accesses().size() == (clear && r ? 2u : 1u), "a write only to clear a set flag");
       // Writing a flag to IrqFlag clears it, so any other bit in this word would also drop an
       // interrupt that is still pending.
       if (c.accesses().size() == 2)
         c.expect(c.accesses()[1].value == EVR_IRQFLAG_VIO, "the clear writes VIO alone");
     }},
    {86, "EvrEnableEventForwarding", Op::Evr,
     [](Call &c) {
       const int r = EvrEnableEventForwarding(c.er(), c.arg());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_FWD);
     }},
    {87, "EvrGetEventForwarding", Op::Evr,
     [](Call &c) {
       const int r = EvrGetEventForwarding(c.er());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_FWD);
     }},
    {88, "EvrGetFormFactor", Op::Evr,
     [](Call &c) {
       const int r = EvrGetFormFactor(c.er());
       c.only({ZF_ER(FPGAVersion)});
       c.expect(r >= 0 && r <= 15, "the form factor is 0..15");
       // The shift binds tighter than the mask, so a word of 0x12345678 gives 0x12 and then 2.
       c.expect(c.accesses().size() == 1 &&
                    static_cast<unsigned>(r) == (c.accesses()[0].value >> 24 & 0xF),
                "the form factor is bits 27..24 of one read");
     }},
    {89, "EvrSetFracDiv", Op::Evr,
     [](Call &c) {
       const int r = EvrSetFracDiv(c.er(), c.arg());
       c.only({ZF_ER(FracDiv)});
       c.read_back(r, OFF(FracDiv));
     }},
    {90, "EvrGetFracDiv", Op::Evr,
     [](Call &c) {
       const int r = EvrGetFracDiv(c.er());
       c.only({ZF_ER(FracDiv)});
       c.read_back(r, OFF(FracDiv));
     }},
    {91, "EvrDumpStatus", Op::Evr,
     [](Call &c) {
       EvrDumpStatus(c.er());
       c.only({kStatus, kControl, kIrqFlag, kDBufCtrl});
       c.expect(c.accesses().size() == 4, "four registers, each read once");
     }},
    {92, "EvrDumpHex", Op::Evr,
     [](Call &c) {
       EvrDumpHex(c.er());
       // The two spans leave a four-byte hole, so a read of FIFOEvent fails the check. The 0x600
       // bytes hold 384 words, and without that one the count below comes to 383.
       c.only({{0, offsetof(ZeltErRegs, FIFOEvent)},
               {offsetof(ZeltErRegs, FIFOEvent) + 4, EVR_HEXDUMP_BYTES}});
       c.expect(c.accesses().size() == EVR_HEXDUMP_BYTES / 4 - 1,
                "every word of 0x000..0x5FF but FIFOEvent read once");
     }},

    // Event mapping RAM.
    {93, "EvrMapRamEnable", Op::Evr,
     [](Call &c) {
       const int ram = c.arg(), enable = c.arg();
       const int r = EvrMapRamEnable(c.er(), ram, enable);
       // A refused RAM number ends here with no span allowed, since the checks below need a write
       // to Control to look at.
       if (!within(ram, kRams - 1)) {
         c.checked(false, r, {});
         return;
       }
       c.only({kControl});
       const std::vector<sim::Access> &a = c.accesses();
       c.expect(a.size() == 2 && a[1].dir == sim::Dir::Write, "one read-modify-write of Control");
       // No read back follows the write, so the result can only be compared with the word that was
       // sent.
       c.expect(r == static_cast<int>(a[1].value), "the result is the Control word written");
       // Each bit is tested both ways, so one left over from an earlier call fails too. ram 0 with
       // enable 2 must leave both bits clear; ram 1 with enable 1 must set both.
       c.expect(!!(a[1].value & EVR_CONTROL_MAPSEL) == (ram == 1) &&
                    !!(a[1].value & EVR_CONTROL_MAPENA) == (enable == 1),
                "MAPSEL selects the RAM, MAPENA only for enable 1");
     }},
    {94, "EvrSetPulseMap", Op::Evr, [](Call &c) { pulse_editor(c, EvrSetPulseMap); }},
    {95, "EvrClearPulseMap", Op::Evr, [](Call &c) { pulse_editor(c, EvrClearPulseMap); }},
    {96, "EvrSetFIFOEvent", Op::Evr, [](Call &c) { flag_editor(c, EvrSetFIFOEvent); }},
    {97, "EvrSetLatchEvent", Op::Evr, [](Call &c) { flag_editor(c, EvrSetLatchEvent); }},
    {98, "EvrSetLedEvent", Op::Evr, [](Call &c) { flag_editor(c, EvrSetLedEvent); }},
    {99, "EvrSetForwardEvent", Op::Evr, [](Call &c) { flag_editor(c, EvrSetForwardEvent); }},
    {100, "EvrSetFIFOStopEvent", Op::Evr, [](Call &c) { flag_editor(c, EvrSetFIFOStopEvent); }},
    {101, "EvrDumpMapRam", Op::Evr,
     [](Call &c) {
       const int ram = c.arg();
       const int r = EvrDumpMapRam(c.er(), ram);
       // The dump may touch the whole of the RAM it was asked for, and an access to the other one
       // fails.
       c.setter(within(ram, kRams - 1), r, {map_ram(ram)});
     }},

    // Event FIFO and timestamping.
    {102, "EvrClearFIFO", Op::Evr,
     [](Call &c) {
       const int r = EvrClearFIFO(c.er());
       c.only({kControl});
       c.read_back(r, kControl.begin);
     }},
    {103, "EvrEnableFIFO", Op::Evr,
     [](Call &c) {
       const int r = EvrEnableFIFO(c.er(), c.arg());
       c.only({kControl, kStatus});
       // The request goes to Control, but the answer is the FIFOSTOP bit of Status, so both
       // registers are allowed and the result is tied to the second.
       c.bit_read_back(r, kStatus.begin, EVR_STATUS_FIFOSTOP);
     }},
    {104, "EvrGetFIFOState", Op::Evr,
     [](Call &c) {
       const int r = EvrGetFIFOState(c.er());
       c.only({kStatus});
       c.bit_read_back(r, kStatus.begin, EVR_STATUS_FIFOSTOP);
     }},
    {105, "EvrEnableFIFOStopEvent", Op::Evr,
     [](Call &c) {
       const int r = EvrEnableFIFOStopEvent(c.er(), c.arg());
       c.only({kControl});
       // This is the enable bit in Control, not the FIFOSTOP state in Status that EvrGetFIFOState
       // reports.
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_FIFOSTOPEN);
     }},
    {106, "EvrGetFIFOStopEvent", Op::Evr,
     [](Call &c) {
       const int r = EvrGetFIFOStopEvent(c.er());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVR_CONTROL_FIFOSTOPEN);
     }},
    {107, "EvrGetFIFOEvent", Op::Evr,
     [](Call &c) {
       volatile ZeltErRegs *er = c.er();
       // The braces name the flag register, its event bit, and the offsets of the event, seconds
       // and timestamp registers. The lambda takes just the record to fill, so it carries er with
       // it.
       record_checked<FIFOEvent>(c,
                                 {kIrqFlag.begin, EVR_IRQFLAG_EVENT, OFF(FIFOEvent),
                                  OFF(FIFOSeconds), OFF(FIFOTimestamp)},
                                 [er](FIFOEvent *fe) { return EvrGetFIFOEvent(er, fe); });
     }},
    {108, "EvrDumpFIFO", Op::Evr,
     [](Call &c) {
       const int r = EvrDumpFIFO(c.er());
       c.only({kIrqFlag, kFifo});
       c.expect(r == 0, "EvrDumpFIFO returns 0");
       const std::vector<sim::Access> &a = c.accesses();
       // The last access must be a flag read with EVENT clear. A dump that gave up after a fixed
       // number of events would end on another register or on a set flag.
       c.expect(
           !a.empty() && a.back().offset == kIrqFlag.begin && !(a.back().value & EVR_IRQFLAG_EVENT),
           "the dump ends on an empty FIFO");
       // Three queued events give 3 * 4 + 1 = 13 accesses and an empty FIFO gives 1; both leave 1
       // when divided by 4.
       c.expect(a.size() % 4 == 1, "four reads per event, one flag read to end");
     }},
    {109, "EvrSetTimestampDivider", Op::Evr,
     [](Call &c) {
       const int r = EvrSetTimestampDivider(c.er(), c.arg());
       c.only({ZF_ER(EvCntPresc)});
       c.read_back(r, OFF(EvCntPresc));
     }},
    {110, "EvrSetTimestampDBus", Op::Evr,
     [](Call &c) {
       const int r = EvrSetTimestampDBus(c.er(), c.arg());
       c.only({kControl});
       c.read_back(r, kControl.begin);
     }},
    {111, "EvrGetTimestampCounter", Op::Evr,
     [](Call &c) {
       const int r = EvrGetTimestampCounter(c.er());
       c.only({ZF_ER(TimestampEventCounter)});
       c.read_back(r, OFF(TimestampEventCounter));
     }},
    {112, "EvrGetSecondsCounter", Op::Evr,
     [](Call &c) {
       const int r = EvrGetSecondsCounter(c.er());
       c.only({ZF_ER(SecondsCounter)});
       c.read_back(r, OFF(SecondsCounter));
     }},
    {113, "EvrGetTimestampLatch", Op::Evr,
     [](Call &c) {
       const int r = EvrGetTimestampLatch(c.er());
       c.only({ZF_ER(TimestampLatch)});
       c.read_back(r, OFF(TimestampLatch));
     }},
    {114, "EvrGetSecondsLatch", Op::Evr,
     [](Call &c) {
       const int r = EvrGetSecondsLatch(c.er());
       c.only({ZF_ER(SecondsLatch)});
       c.read_back(r, OFF(SecondsLatch));
     }},

    // Pulse generators and prescalers.
    {115, "EvrSetPulseParams", Op::Evr,
     [](Call &c) {
       const int n = c.arg();
       const unsigned presc = c.word(), delay = c.word(), width = c.word();
       // The operation runs while the arguments of setter() are evaluated, so its accesses are on
       // record before setter() starts. pulse(n) touches no register, so the order between the two
       // does not matter.
       c.setter(within(n, kPulseCount - 1), EvrSetPulseParams(c.er(), n, presc, delay, width),
                {pulse(n)});
     }},
    {116, "EvrSetPulseProperties", Op::Evr,
     [](Call &c) {
       const int n = c.arg(), polarity = c.arg(), reset = c.arg(), set = c.arg(), trig = c.arg(),
                 enable = c.arg();
       const int r = EvrSetPulseProperties(c.er(), n, polarity, reset, set, trig, enable);
       // Of the generator's four words the first alone may be touched; the other three are off
       // limits to this call.
       c.setter(within(n, kPulseCount - 1), r, {element(pulse(n), 4, 0)});
     }},
    {117, "EvrDumpPulses", Op::Evr,
     [](Call &c) {
       const int n = c.arg();
       EvrDumpPulses(c.er(), n);
       // n is a count here and not an index. Values such as 33 or INT_MAX are valid calls, and
       // kPulses below makes sure that they stop at the last generator.
       if (n <= 0) c.none();
       c.only({kPulses});
     }},
    {118, "EvrSetPrescaler", Op::Evr,
     [](Call &c) {
       const int presc = c.arg();
       const unsigned div = c.word();
       const int r = EvrSetPrescaler(c.er(), presc, div);
       const Span reg = element(ZF_ER(Prescaler), kPrescalers, static_cast<unsigned>(presc));
       // An accepted call returns the register's word, so it is judged in two steps: the range and
       // the span here, the value by read_back() below. After a refusal there is no word to
       // compare.
       c.checked(within(presc, kPrescalers - 1), r, {reg});
       if (within(presc, kPrescalers - 1)) c.read_back(r, reg.begin);
     }},

    // Output routing.
    {119, "EvrSetFPOutMap", Op::Evr,
     [](Call &c) { out_setter(c, EvrSetFPOutMap, ZF_ER(FPOutMap), 32); }},
    {120, "EvrSetUnivOutMap", Op::Evr,
     [](Call &c) { out_setter(c, EvrSetUnivOutMap, ZF_ER(UnivOutMap), 32); }},
    {121, "EvrSetTBOutMap", Op::Evr,
     [](Call &c) { out_setter(c, EvrSetTBOutMap, ZF_ER(TBOutMap), 64); }},
    {122, "EvrDumpFPOutMap", Op::Evr,
     [](Call &c) { out_dump(c, EvrDumpFPOutMap, ZF_ER(FPOutMap)); }},
    {123, "EvrDumpUnivOutMap", Op::Evr,
     [](Call &c) { out_dump(c, EvrDumpUnivOutMap, ZF_ER(UnivOutMap)); }},
    {124, "EvrDumpTBOutMap", Op::Evr,
     [](Call &c) { out_dump(c, EvrDumpTBOutMap, ZF_ER(TBOutMap)); }},

    // Interrupts. The handler only counts: a handler that touched a board
    // would put its accesses into the call it interrupted.
    {125, "EvrIrqEnable", Op::Evr,
     [](Call &c) {
       const int r = EvrIrqEnable(c.er(), c.arg());
       c.only({ZF_ER(IrqEnable)});
       c.read_back(r, OFF(IrqEnable));
     }},
    {126, "EvrGetIrqFlags", Op::Evr,
     [](Call &c) {
       const int r = EvrGetIrqFlags(c.er());
       c.only({kIrqFlag});
       c.read_back(r, kIrqFlag.begin);
     }},
    {127, "EvrClearIrqFlags", Op::Evr,
     [](Call &c) {
       const int mask = c.arg();
       const int r = EvrClearIrqFlags(c.er(), mask);
       c.only({kIrqFlag});
       c.read_back(r, kIrqFlag.begin);
       const std::vector<sim::Access> &a = c.accesses();
       // Merging the mask with the flags read first would clear too much: with flags 0x9 pending
       // and mask 0x1, the merged write would be 0x9. A mask of -1 must arrive as 0xFFFFFFFF.
       c.expect(a.size() == 2 && a[0].dir == sim::Dir::Write &&
                    a[0].value == static_cast<unsigned>(mask),
                "one plain write of the mask, then the read back");
     }},
    {128, "EvrSetPulseIrqMap", Op::Evr,
     [](Call &c) {
       const int r = EvrSetPulseIrqMap(c.er(), c.arg());
       c.only({ZF_ER(PulseIrqMap)});
       c.expect(r == 0, "EvrSetPulseIrqMap returns 0");
     }},
    {129, "EvrIrqAssignHandler", Op::Evr,
     [](Call &c) {
       // Assigning a handler concerns the descriptor and not the registers, so no access is
       // allowed, be the descriptor the board's or a bad one.
       EvrIrqAssignHandler(c.er(), irq_fd(c), count_sigio);
       c.none();
     }},
    {130, "EvrIrqHandled", Op::Evr,
     [](Call &c) {
       EvrIrqHandled(irq_fd(c));
       c.none();
     }},

    // Data buffer reception.
    {131, "EvrSetDBufMode", Op::Evr,
     [](Call &c) {
       const int r = EvrSetDBufMode(c.er(), c.arg());
       c.only({kDBufCtrl});
       c.read_back(r, kDBufCtrl.begin);
     }},
    {132, "EvrReceiveDBuf", Op::Evr,
     [](Call &c) {
       const int r = EvrReceiveDBuf(c.er(), c.arg());
       c.only({kDBufCtrl});
       c.read_back(r, kDBufCtrl.begin);
     }},
    {133, "EvrGetDBufStatus", Op::Evr,
     [](Call &c) {
       const int r = EvrGetDBufStatus(c.er());
       c.only({kDBufCtrl});
       c.read_back(r, kDBufCtrl.begin);
     }},
    {134, "EvrGetDBuf", Op::Evr, [](Call &c) { get_dbuf_checked(c); }},

    // Input events and diagnostic counters.
    {135, "EvrSetExtEvent", Op::Evr, [](Call &c) { input_editor(c, EvrSetExtEvent); }},
    {136, "EvrSetBackEvent", Op::Evr, [](Call &c) { input_editor(c, EvrSetBackEvent); }},
    {137, "EvrSetBackDBus", Op::Evr,
     [](Call &c) {
       const int ttlin = c.arg(), dbus = c.arg();
       // Both arguments can refuse the call here, unlike in input_editor(): dbus takes 0..255, so
       // 256 fails even with a good ttlin.
       input_checked(c, within(ttlin, kInputs - 1) && within(dbus, 255),
                     EvrSetBackDBus(c.er(), ttlin, dbus), ttlin);
     }},
    {138, "EvrClearDiagCounters", Op::Evr,
     [](Call &c) {
       EvrClearDiagCounters(c.er());
       // The call gives no result, so where it touches the board is all that can be judged.
       c.only({ZF_ER(DiagReset)});
     }},
    {139, "EvrEnableDiagCounters", Op::Evr,
     [](Call &c) {
       EvrEnableDiagCounters(c.er(), c.arg());
       c.only({ZF_ER(DiagCE)});
     }},
    // A counter the board does not have reads as 0, with no access.
    {140, "EvrGetDiagCounter", Op::Evr,
     [](Call &c) {
       const int idx = c.arg();
       const unsigned r = EvrGetDiagCounter(c.er(), idx);
       // Counters 0..31 exist, so idx 32 or -1 must give 0. Returning here also keeps a negative
       // idx away from the cast below.
       if (!within(idx, kDiag - 1)) {
         c.expect(r == 0, "a counter the board does not have reads 0");
         c.none();
         return;
       }
       const Span reg = element(ZF_ER(DiagCounter), kDiag, static_cast<unsigned>(idx));
       c.only({reg});
       // The counter is unsigned but is compared as an int. The cast keeps its 32 bits, so
       // 0xFFFFFFFF goes in as -1.
       c.read_back(static_cast<int>(r), reg.begin);
     }},

    // Universal delay modules.
    {141, "EvrUnivDlyEnable", Op::Evr,
     [](Call &c) {
       const int mod = c.arg(), enable = c.arg();
       // Enabling a module may touch the pin directions as well as the outputs; setting a delay,
       // in the next row, may touch the outputs alone.
       c.setter(within(mod, 1), EvrUnivDlyEnable(c.er(), mod, enable),
                {ZF_ER(GPIODir), ZF_ER(GPIOOut)});
     }},
    {142, "EvrUnivDlySetDelay", Op::Evr,
     [](Call &c) {
       const int mod = c.arg();
       const unsigned d0 = c.word(), d1 = c.word();
       c.setter(within(mod, 1), EvrUnivDlySetDelay(c.er(), mod, d0, d1), {ZF_ER(GPIOOut)});
       // The count expected is the same for all d0 and d1: the delays may change the values
       // written but not how many there are. A second read or one lost write fails.
       if (within(mod, 1)) c.expect(c.accesses().size() == 223, "one read and 222 writes");
     }},
};
// Taken from the array itself, so a new row needs no second edit.
const std::size_t kEvrOpCount = sizeof kEvrOps / sizeof kEvrOps[0];

}  // namespace zfuzz
