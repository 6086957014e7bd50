/* The installed bit names as a user's C program takes them: from both
 * board headers and both bit headers, checked at compile time, usable in
 * #if. */
#include <zelt/egapi.h>
#include <zelt/egbits.h>
#include <zelt/erapi.h>
#include <zelt/erbits.h>

_Static_assert(EVR_CONTROL_MSEN == 0x80000000u, "MSEN");
_Static_assert(EVR_CONTROL_MAPENA == 0x200u, "MAPENA");
_Static_assert(EVR_IRQFLAG_VIO == 1u && EVR_IRQFLAG_FF == 2u && EVR_IRQFLAG_EVENT == 8u, "IrqFlag");
_Static_assert(EVG_CONTROL_MASTEREN == 0x80000000u, "MASTEREN");
_Static_assert(EVG_IRQFLAG_VIOFLAG == 1u, "VIOFLAG");
_Static_assert(sizeof(ZeltErRegs) == EVR_BLOCK_SIZE && sizeof(ZeltEgRegs) == EVG_WINDOW_SIZE,
               "blocks");

#if EVR_CONTROL_FIFORST != 0x8u
#error "FIFORST"
#endif

int main(void) { return 0; }
