// zelt.hpp in a second unit of one program (everything in it is inline),
// built with the conversion and cast warnings a strict user turns on.
#include <zelt/zelt.hpp>

std::optional<zelt::Event> take_in_second_unit(zelt::Receiver &r) { return r.next_event(); }
