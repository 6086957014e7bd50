#!/bin/sh
# libzelt.so exports exactly the operations its headers declare, and
# erapiDebug, each in the version node ZELT_1.0.
set -eu
lib=$1; shift
declared=$(cat "$@" | grep -oE '\b(Ev[gr][A-Za-z0-9]+)\(' | tr -d '(' | sort -u)
declared=$(printf '%s\nerapiDebug\n' "$declared" | sort -u)
symbols=$(nm -D --defined-only "$lib" | awk '$2 != "A" {print $3}')
unversioned=$(printf '%s\n' "$symbols" | grep -v '@@ZELT_1\.0$' || true)
if [ -n "$unversioned" ]; then
  echo "exported outside ZELT_1.0:"; printf '%s\n' "$unversioned"
  exit 1
fi
exported=$(printf '%s\n' "$symbols" | sed 's/@@ZELT_1\.0$//' | sort -u)
if [ "$declared" != "$exported" ]; then
  echo "declared but not exported:"; printf '%s\n' "$declared" | grep -vxF "$exported" || true
  echo "exported but not declared:"; printf '%s\n' "$exported" | grep -vxF "$declared" || true
  exit 1
fi
echo "$(printf '%s\n' "$exported" | wc -l) symbols exported in ZELT_1.0, all declared"
