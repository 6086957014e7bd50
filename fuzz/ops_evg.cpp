// Every generator operation (ids 16 to 79), with the registers it may touch
// and the results it may give.
#include "checks.h"
#include "egbits.h"

namespace zfuzz {

namespace {

// Offset ranges of the generator's registers. The operations below pass them to only() and
// setter() as the registers a call may touch, and use begin as the offset of the word to compare.
constexpr Span kControl = ZF_EG(Control);
constexpr Span kIrqFlag = ZF_EG(IrqFlag);
constexpr Span kSWEvent = ZF_EG(SWEvent);
constexpr Span kDBufCtrl = ZF_EG(DataBufControl);
constexpr Span kMXC = ZF_EG(MXC);
constexpr Span kTriggers = ZF_EG(EventTrigger);
constexpr Span kUnivIn = ZF_EG(UnivInMap);
constexpr Span kSeqCtrl = ZF_EG(SeqRamControl);
constexpr Span kSeqRam = ZF_EG(SeqRam);
// Runs from the control word through the last time register. The end is exclusive, hence the + 4
// for the final 32-bit word.
constexpr Span kEvan = {offsetof(ZeltEgRegs, EvanControl), offsetof(ZeltEgRegs, EvanTimeL) + 4};
constexpr std::uint32_t kEvanControl = offsetof(ZeltEgRegs, EvanControl);

// Callers build this span before any range check has acted on ram, so element() must cope with
// every index: -1 arrives here as 0xFFFFFFFF.
Span seq_ram(int ram) {
  return element(kSeqRam, EVG_SEQRAM_COUNT, static_cast<std::uint32_t>(ram));
}
Span seq_ctrl(int ram) { return element(kSeqCtrl, 4, static_cast<std::uint32_t>(ram)); }
// The dumps show the first counters, triggers and inputs only.
Span first(Span all, std::uint32_t n, std::uint32_t shown) {
  // n is the number of elements in the whole span, shown the number a dump prints. With shown 3
  // the result ends where element 2 ends. shown must be at least 1, since 0 - 1 wraps around.
  return {all.begin, element(all, n, shown - 1).end};
}

}  // namespace

// Each row takes its arguments from the input, makes the call and then checks the result and the
// recorded accesses. Ids and the order in which arguments are read form the input format, so
// changing either gives existing inputs another meaning.
const Op kEvgOps[] = {
    // Data buffer transmitter.
    {16, "EvgGetDBufStatus", Op::Evg,
     [](Call &c) {
       const int r = EvgGetDBufStatus(c.eg());
       c.only({kDBufCtrl});
       c.read_back(r, kDBufCtrl.begin);
     }},
    {17, "EvgSetDBufMode", Op::Evg,
     [](Call &c) {
       const int r = EvgSetDBufMode(c.eg(), c.arg());
       c.only({kDBufCtrl});
       c.read_back(r, kDBufCtrl.begin);
     }},
    {18, "EvgSendDBuf", Op::Evg,
     [](Call &c) {
       // send_checked takes a plain function pointer with a void register pointer, so that it is
       // not tied to one board's type. The lambda therefore captures nothing and casts the pointer
       // back.
       send_checked(c, kDBufCtrl.begin, offsetof(ZeltEgRegs, Databuf),
                    [](void *regs, const char *b, int n) {
                      return EvgSendDBuf(static_cast<volatile ZeltEgRegs *>(regs), b, n);
                    });
     }},

    // Control and software events.
    {19, "EvgEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgEnable(c.eg(), c.arg());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVG_CONTROL_MASTEREN);
     }},
    {20, "EvgGetEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgGetEnable(c.eg());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVG_CONTROL_MASTEREN);
     }},
    {21, "EvgRxEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgRxEnable(c.eg(), c.arg());
       c.only({kControl});
       // RXDIS is a disable bit: the receiver is enabled when it is clear. The last argument asks
       // for this inverted sense.
       c.bit_read_back(r, kControl.begin, EVG_CONTROL_RXDIS, true);
     }},
    {22, "EvgRxGetEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgRxGetEnable(c.eg());
       c.only({kControl});
       c.bit_read_back(r, kControl.begin, EVG_CONTROL_RXDIS, true);
     }},
    {23, "EvgGetViolation", Op::Evg,
     [](Call &c) {
       const int clear = c.arg();
       const int r = EvgGetViolation(c.eg(), clear);
       c.only({kIrqFlag});
       c.expect(r == 0 || r == 1, "the violation flag reads 0 or 1");
       // Only a nonzero clear together with a set flag allows a second access; clear 1 with r 0
       // must stay at one read.
       c.expect(c.accesses().size() == (clear && r ? 2u : 1u), "a write only to clear a set flag");
     }},
    {24, "EvgSWEventEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgSWEventEnable(c.eg(), c.arg());
       c.only({kSWEvent});
       c.bit_read_back(r, kSWEvent.begin, EVG_SWEVENT_SWENA);
     }},
    {25, "EvgGetSWEventEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgGetSWEventEnable(c.eg());
       c.only({kSWEvent});
       c.bit_read_back(r, kSWEvent.begin, EVG_SWEVENT_SWENA);
     }},
    {26, "EvgSendSWEvent", Op::Evg,
     [](Call &c) {
       const int code = c.arg();
       const int r = EvgSendSWEvent(c.eg(), code);
       c.only({kSWEvent});
       c.read_back(r, kSWEvent.begin);
       const std::vector<sim::Access> &a = c.accesses();
       // No code is refused here: 0x17D must go out as 0x7D, and -1 as 0xFF.
       c.expect(a.size() == 3 && a[1].dir == sim::Dir::Write &&
                    (a[1].value & EVG_SWEVENT_CODE) == (static_cast<unsigned>(code) & 0xFF),
                "one read, one write of the low 8 bits of code, one read back");
     }},

    // Clocking and AC input.
    {27, "EvgSetRFInput", Op::Evg,
     [](Call &c) {
       // Read in a statement of its own because C++ does not fix the order in which function
       // arguments are evaluated. Two c.arg() calls in one argument list could swap the input's
       // values between compilers.
       const int use = c.arg();
       const int r = EvgSetRFInput(c.eg(), use, c.arg());
       c.only({ZF_EG(ClockControl)});
       c.expect(r == 0, "EvgSetRFInput returns 0");
     }},
    {28, "EvgSetFracDiv", Op::Evg,
     [](Call &c) {
       const int r = EvgSetFracDiv(c.eg(), c.arg());
       c.only({ZF_EG(FracDiv)});
       c.read_back(r, offsetof(ZeltEgRegs, FracDiv));
     }},
    {29, "EvgSetACInput", Op::Evg,
     [](Call &c) {
       // Declarators in one declaration are initialised from left to right, so these four reads
       // keep the input's order.
       const int bypass = c.arg(), sync = c.arg(), div = c.arg(), delay = c.arg();
       const int r = EvgSetACInput(c.eg(), bypass, sync, div, delay);
       c.only({ZF_EG(ACControl)});
       c.expect(r == 0, "EvgSetACInput returns 0");
     }},
    {30, "EvgSetACMap", Op::Evg,
     [](Call &c) {
       const int map = c.arg();
       // Only the upper bound counts, so a negative map is expected to be accepted. The call sits
       // in setter's argument list and is complete before setter looks at the accesses.
       c.setter(map <= EVG_ACMAP_LAST, EvgSetACMap(c.eg(), map), {ZF_EG(ACMap)});
     }},
    {31, "EvgACDump", Op::Evg,
     [](Call &c) {
       EvgACDump(c.eg());
       c.only({ZF_EG(ACControl)});
     }},

    // MXC counters.
    {32, "EvgSetMXCPrescaler", Op::Evg,
     [](Call &c) {
       const int mxc = c.arg();
       const int r = EvgSetMXCPrescaler(c.eg(), mxc, c.word());
       c.setter(within(mxc, EVG_MXC_COUNT - 1), r,
                {element(kMXC, EVG_MXC_COUNT, static_cast<unsigned>(mxc))});
     }},
    {33, "EvgSetMxcTrigMap", Op::Evg,
     [](Call &c) {
       const int mxc = c.arg(), map = c.arg();
       const int r = EvgSetMxcTrigMap(c.eg(), mxc, map);
       // A map of -1 is a valid argument, while -2 and EVG_TRIGGER_EVENTS must be refused.
       c.setter(within(mxc, EVG_MXC_COUNT - 1) && map >= -1 && map < EVG_TRIGGER_EVENTS, r,
                {element(kMXC, EVG_MXC_COUNT, static_cast<unsigned>(mxc))});
     }},
    {34, "EvgSyncMxc", Op::Evg,
     [](Call &c) {
       EvgSyncMxc(c.eg());
       // The sync goes through the control register; the counters' own registers must not be
       // touched.
       c.only({kControl});
     }},
    {35, "EvgMXCDump", Op::Evg,
     [](Call &c) {
       EvgMXCDump(c.eg());
       c.only({first(kMXC, EVG_MXC_COUNT, EVG_MXC_DUMPED)});
     }},

    // Trigger events, input and output mapping. An out-of-range trigger is
    // refused with -1 rather than reported as a success.
    {36, "EvgSetTriggerEvent", Op::Evg,
     [](Call &c) {
       const int trigger = c.arg(), code = c.arg(), enable = c.arg();
       const int r = EvgSetTriggerEvent(c.eg(), trigger, code, enable);
       // Only the trigger number decides between success and refusal; code and enable may hold any
       // value. The 16 is the number of elements in the register span, not the limit for trigger.
       c.setter(within(trigger, EVG_TRIGGER_SETTABLE - 1), r,
                {element(kTriggers, 16, static_cast<unsigned>(trigger))});
     }},
    {37, "EvgTriggerEventDump", Op::Evg,
     [](Call &c) {
       EvgTriggerEventDump(c.eg());
       c.only({first(kTriggers, 16, EVG_TRIGGER_SETTABLE)});
     }},
    {38, "EvgSetUnivinMap", Op::Evg,
     [](Call &c) {
       const int univ = c.arg(), trig = c.arg(), dbus = c.arg();
       const int r = EvgSetUnivinMap(c.eg(), univ, trig, dbus);
       // trig and dbus have no lower bound, so negative values are accepted, whereas univ is
       // checked at both ends.
       c.setter(
           within(univ, EVG_UNIVIN_COUNT - 1) && trig < EVG_TRIGGER_EVENTS && dbus < EVG_DBUS_BITS,
           r, {element(kUnivIn, EVG_UNIVIN_COUNT, static_cast<unsigned>(univ))});
     }},
    {39, "EvgUnivinDump", Op::Evg,
     [](Call &c) {
       EvgUnivinDump(c.eg());
       c.only({first(kUnivIn, EVG_UNIVIN_COUNT, EVG_UNIVIN_DUMPED)});
     }},
    {40, "EvgSetDBusMap", Op::Evg,
     [](Call &c) {
       const int bit = c.arg(), map = c.arg();
       c.setter(within(bit, EVG_DBUS_BITS - 1) && within(map, EVG_DBUSMAP_SOURCE),
                EvgSetDBusMap(c.eg(), bit, map), {ZF_EG(DBusMap)});
     }},
    {41, "EvgDBusDump", Op::Evg,
     [](Call &c) {
       EvgDBusDump(c.eg());
       c.only({ZF_EG(DBusMap)});
     }},
    {42, "EvgSetUnivOutMap", Op::Evg,
     [](Call &c) {
       const int output = c.arg(), map = c.arg();
       const int r = EvgSetUnivOutMap(c.eg(), output, map);
       c.setter(within(output, EVG_UNIVOUT_COUNT - 1), r,
                {element(ZF_EG(UnivOutMap), EVG_UNIVOUT_COUNT, static_cast<unsigned>(output))});
     }},

    // Sequence RAMs.
    {43, "EvgSetSeqRamEvent", Op::Evg,
     [](Call &c) {
       const int ram = c.arg(), pos = c.arg();
       const unsigned ts = c.word();
       const int code = c.arg();
       const int r = EvgSetSeqRamEvent(c.eg(), ram, pos, ts, code);
       // All three ranges must hold for the write to be accepted. Code 0 is within range, as it is
       // the entry that ends a run.
       const bool ok = within(ram, EVG_SEQRAM_COUNT - 1) && within(pos, EVG_SEQRAM_ENTRIES - 1) &&
                       within(code, EVG_CODE_LAST);
       // The inner span selects the RAM and the outer one a single entry in it, so an access to a
       // neighbouring entry falls outside the permitted range.
       c.setter(ok, r, {element(seq_ram(ram), EVG_SEQRAM_ENTRIES, static_cast<unsigned>(pos))});
     }},
    {44, "EvgSeqRamControl", Op::Evg,
     [](Call &c) {
       const int ram = c.arg(), enable = c.arg(), single = c.arg(), recycle = c.arg(),
                 reset = c.arg(), trigsel = c.arg();
       const int r = EvgSeqRamControl(c.eg(), ram, enable, single, recycle, reset, trigsel);
       // Only ram can cause a refusal. The other arguments may hold any value, including a trigsel
       // of -1, which leaves the trigger selection as it is.
       c.setter(within(ram, EVG_SEQRAM_COUNT - 1), r, {seq_ctrl(ram)});
     }},
    {45, "EvgSeqRamSWTrig", Op::Evg,
     [](Call &c) {
       const int ram = c.arg();
       c.setter(within(ram, EVG_SEQRAM_COUNT - 1), EvgSeqRamSWTrig(c.eg(), ram), {seq_ctrl(ram)});
     }},
    {46, "EvgSeqRamStatus", Op::Evg,
     [](Call &c) {
       const int ram = c.arg();
       EvgSeqRamStatus(c.eg(), ram);
       // The call's result is not used here, so a refusal can be seen only in the accesses: a RAM
       // number out of range must cause none.
       if (!within(ram, EVG_SEQRAM_COUNT - 1)) c.none();
       c.only({seq_ctrl(ram)});
     }},
    {47, "EvgSeqRamDump", Op::Evg,
     [](Call &c) {
       const int ram = c.arg();
       EvgSeqRamDump(c.eg(), ram);
       if (!within(ram, EVG_SEQRAM_COUNT - 1)) c.none();
       c.only({seq_ram(ram)});
     }},

    // Evan event capture.
    {48, "EvgEvanEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgEvanEnable(c.eg(), c.arg());
       c.only({ZF_EG(EvanControl)});
       c.bit_read_back(r, kEvanControl, EVG_EVANCONTROL_EVANENA);
     }},
    {49, "EvgEvanGetEnable", Op::Evg,
     [](Call &c) {
       const int r = EvgEvanGetEnable(c.eg());
       c.only({ZF_EG(EvanControl)});
       c.bit_read_back(r, kEvanControl, EVG_EVANCONTROL_EVANENA);
     }},
    {50, "EvgEvanReset", Op::Evg,
     [](Call &c) {
       EvgEvanReset(c.eg());
       // The reset is allowed the whole capture block, unlike the count reset below, which must
       // stay within the control word.
       c.only({kEvan});
     }},
    {51, "EvgEvanResetCount", Op::Evg,
     [](Call &c) {
       EvgEvanResetCount(c.eg());
       c.only({ZF_EG(EvanControl)});
       c.expect(c.accesses().size() == 2, "one read-modify-write");
     }},
    {52, "EvgEvanGetEvent", Op::Evg,
     [](Call &c) {
       volatile ZeltEgRegs *eg = c.eg();
       // EVANRST in the control word serves as the flag that a record is waiting: if it reads
       // clear, the call must return -1 and leave the record alone. Code, high time and low time
       // are given in the order they must be read. Here the callable is a template parameter, so
       // the lambda may capture eg.
       record_checked<EvanStruct>(
           c,
           {kEvanControl, EVG_EVANCONTROL_EVANRST, offsetof(ZeltEgRegs, EvanCode),
            offsetof(ZeltEgRegs, EvanTimeH), offsetof(ZeltEgRegs, EvanTimeL)},
           [eg](EvanStruct *e) { return EvgEvanGetEvent(eg, e); });
     }},
};
const std::size_t kEvgOpCount = sizeof kEvgOps / sizeof kEvgOps[0];

}  // namespace zfuzz
