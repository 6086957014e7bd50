#!/bin/sh
# libzelt.so exports exactly the operations its headers declare, and erapiDebug.
set -eu
lib=$1; shift
declared=$(cat "$@" | grep -oE '\b(Ev[gr][A-Za-z0-9]+)\(' | tr -d '(' | sort -u)
declared=$(printf '%s\nerapiDebug\n' "$declared" | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
if [ "$declared" != "$exported" ]; then
  echo "declared but not exported:"; printf '%s\n' "$declared" | grep -vxF "$exported" || true
  echo "exported but not declared:"; printf '%s\n' "$exported" | grep -vxF "$declared" || true
  exit 1
fi
echo "$(printf '%s\n' "$exported" | wc -l) symbols exported, all declared"
