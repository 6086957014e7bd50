#!/bin/sh
# scripts/waveform-picture explains itself and refuses what it does not know,
# without building anything or writing into the source tree.
set -eu
script=$1
tmp=$(mktemp -d /tmp/zelt-wave-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$script" --help >help.txt
grep -q -- "--output FILE" help.txt
if "$script" --no-such-option 2>err.txt; then exit 1; else [ $? -eq 2 ]; fi
grep -q "unrecognized arguments" err.txt
[ "$(ls)" = "err.txt
help.txt" ]
