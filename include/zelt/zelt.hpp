/**
 * @file zelt.hpp
 * @brief The C++ interface: the boards as objects over the C operations (C++20, header only).
 *
 * zelt::Generator and zelt::Receiver own an open board from their constructor to their
 * destructor; each operation is a method named as in Python's zelt package; refused arguments
 * throw std::invalid_argument and a failed Open throws zelt::OpenError (a std::system_error);
 * events are values (zelt::Event); data buffers are std::span; the registers' bit names are
 * typed constants (zelt::bits). See @ref cpp "the C++ interface".
 *
 * @code
 * #include <zelt/zelt.hpp>
 *
 * zelt::Generator g("/dev/zelt-sim/evg0");
 * zelt::Receiver r("/dev/zelt-sim/evr0");
 * r.enable(true);
 * r.set_fifo_event(0, 0x7D, true);
 * r.map_ram_enable(0, true);
 * r.enable_fifo(true);
 * g.enable(true);
 * g.sw_event_enable(true);
 * g.send_sw_event(0x7D);
 * std::optional<zelt::Event> e = r.next_event(std::chrono::seconds(1));
 * @endcode
 */
#ifndef ZELT_ZELT_HPP
#define ZELT_ZELT_HPP

#include <zelt/cpp/args.hpp>
#include <zelt/cpp/bits.hpp>
#include <zelt/cpp/board.hpp>
#include <zelt/cpp/generator.hpp>
#include <zelt/cpp/receiver.hpp>
#include <zelt/cpp/records.hpp>

/** The boards of zelt in C++. */
namespace zelt {}

#endif  // ZELT_ZELT_HPP
