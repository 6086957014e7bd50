#!/bin/sh
# A register field's mask is checked when the code is compiled: a good one
# builds, and zero, a mask with a hole and one wider than the register do not.
set -eu
cxx=$1 lib=$2
tmp=$(mktemp -d /tmp/zelt-masks-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
compiles() {
  printf '#include "field.h"\nconstexpr auto v = zelt::field_prep(%s, 1);\n' "$1" >"$tmp/m.cpp"
  "$cxx" -std=c++20 -fsyntax-only -I "$lib" "$tmp/m.cpp" 2>"$tmp/err"
}
compiles 0x00000F00u || { cat "$tmp/err"; exit 1; }
for bad in 0u 0x00000F0Fu 0x100000000ull; do
  if compiles "$bad"; then echo "mask $bad compiled"; exit 1; fi
  grep -q a_field_mask_is_one_run_of_bits_within_32 "$tmp/err" || { cat "$tmp/err"; exit 1; }
done
