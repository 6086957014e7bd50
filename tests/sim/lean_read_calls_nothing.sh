#!/bin/sh
# The lean read runs before the trampoline saves any vector register: its
# object may call no function (a call could use them) and name no vector or
# mask register. OBJECT: host/access/lean_read.cpp's object file.
set -eu
object=$1
code=$(objdump -dr --no-show-raw-insn "$object")
found=$(printf '%s\n' "$code" | grep -E 'call|R_X86_64_PLT32|%[xyz]mm[0-9]|%k[0-7]' || true)
if [ -n "$found" ]; then
  echo "the lean read calls a function or uses vector registers:"
  printf '%s\n' "$found"
  exit 1
fi
printf '%s\n' "$code" | grep -q '<_ZN4zelt3sim4lean4read' || { echo "no lean read in $object"; exit 1; }
