/*
 * Answers two questions about a code address: which loaded executable segment holds it, by walking
 * every object's program headers, and where its function starts, by the dynamic symbols.
 */
#include "host/access/objects.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>

namespace zelt::sim::objects {

namespace {

struct Walk {
  std::uintptr_t addr;
  Segment *out;
  bool found;
};

int visit(dl_phdr_info *info, std::size_t, void *data) {
  auto &w = *static_cast<Walk *>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    const Segment s = {
        info->dlpi_addr, info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz,
        ((ph.p_flags & PF_R) ? PROT_READ : 0) | ((ph.p_flags & PF_W) ? PROT_WRITE : 0) | PROT_EXEC};
    if (w.addr < s.start || w.addr >= s.end) continue;
    *w.out = s;
    w.found = true;
    // A nonzero return ends dl_iterate_phdr's walk at the first match.
    return 1;
  }
  return 0;
}

}  // namespace

// When no segment holds addr, out is left unwritten.
bool segment_of(std::uintptr_t addr, Segment &out) {
  Walk w = {addr, &out, false};
  dl_iterate_phdr(visit, &w);
  return w.found;
}

std::uintptr_t function_start(std::uintptr_t addr) {
  Dl_info info;
  void *extra = nullptr;
  if (!dladdr1(reinterpret_cast<void *>(addr), &info, &extra, RTLD_DL_SYMENT)) return 0;
  const auto *sym = static_cast<const ElfW(Sym) *>(extra);
  if (!sym || ELF64_ST_TYPE(sym->st_info) != STT_FUNC || !info.dli_saddr) return 0;
  const auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  // The size check rejects addresses past the symbol's end: with start 0x1000 and st_size 0x20,
  // 0x101f gives 0x1000 but 0x1020 gives 0.
  return addr - start < sym->st_size ? start : 0;
}

}  // namespace zelt::sim::objects
