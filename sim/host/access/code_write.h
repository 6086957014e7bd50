// Writing the program's code in memory. Pages are made writable (and stay
// executable) only while bytes are written. An instruction that other
// threads may be running is rewritten as debuggers do: an int3 on its first
// byte, every core synchronised (membarrier), the rest, synchronised, then
// the first byte; a thread that meets the int3 in between is sent on by
// the SIGTRAP handler (host/patch.cpp). Where the system refuses writable
// code or core synchronisation, nothing is written: a notice says so once.
#ifndef ZELT_SIM_CODE_WRITE_H
#define ZELT_SIM_CODE_WRITE_H

#include <cstddef>
#include <cstdint>

namespace zelt::sim::code_write {

// The filler of code no thread may run: a thread that does traps.
constexpr std::uint8_t kInt3 = 0xCC;

// The lengths of a jmp rel8 and of a jmp rel32.
constexpr std::size_t kJump8 = 2, kJump32 = 5;

// A jmp at `at` to `to`, which lies within its reach, in out: rel8 (kJump8
// bytes) or rel32 (kJump32 bytes).
void encode_jump(std::uint8_t *out, std::uintptr_t at, std::uintptr_t to, bool rel8);

// Registers the process for core synchronisation; false if refused.
bool prepare();
// Bytes that no thread runs yet (padding, a new stub); the pages get prot
// back afterwards.
bool write_unreached(std::uintptr_t at, const std::uint8_t *bytes, std::size_t n, int prot);
// An instruction other threads may be running.
bool rewrite(std::uintptr_t at, const std::uint8_t *bytes, std::size_t n, int prot);
// Whether the system has refused once: then nothing is written again.
bool refused();

}  // namespace zelt::sim::code_write

#endif
