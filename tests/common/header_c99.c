/* Both public headers, included together from C99: the records work as
 * `struct Name` and as `Name`. */
#include "egapi.h"
#include "erapi.h"

struct ZeltEgRegs *c99_eg;
ZeltEgRegs *c99_eg2;
struct SeqRamItemStruct c99_seq;
MXCStruct c99_mxc;
struct EvanStruct c99_evan;
EvanStruct c99_evan2;
struct ZeltErRegs *c99_er;
ZeltErRegs *c99_er2;
struct PulseStruct c99_pulse;
CMLStruct c99_cml;
struct MapRamItemStruct c99_map;
FIFOEvent c99_fe;
struct FIFOEvent c99_fe2;

unsigned int c99_debug(void) { return erapiDebug + (unsigned int)EVR_IRQ_HANDLED; }
