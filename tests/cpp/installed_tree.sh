#!/bin/sh
# A user's C++ program on an installed tree: built with pkg-config as
#   c++ -std=c++20 app.cpp $(pkg-config --cflags --libs zelt)
# and with CMake's find_package(zelt), then run on the simulated boards with
# the installed simulator preloaded.
set -eu
build=$1 consumer=$2 cxx=$3 cmake=$4
tmp=$(mktemp -d /tmp/zelt-cpp-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
lib=$(dirname "$(find "$prefix" -name libzelt.so.1)")
[ -f "$prefix/include/zelt/zelt.hpp" ] && [ -f "$prefix/include/zelt/open_problem.h" ]
expected="/dev/zelt-sim/evr9: No such file or directory; no such board among the simulated boards of this process
set_fifo_event: code must be 1..255, not 300
0x7D"

export PKG_CONFIG_PATH="$lib/pkgconfig"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -o "$tmp/app" "$consumer/app.cpp" \
  $(pkg-config --cflags --libs zelt)
got=$(LD_LIBRARY_PATH=$lib LD_PRELOAD="$lib/libzelt-sim.so" ZELT_SIM_SYSTEM=private "$tmp/app")
[ "$got" = "$expected" ] || { printf 'pkg-config build printed:\n%s\n' "$got"; exit 1; }

"$cmake" -S "$consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
"$cmake" --build "$tmp/consumer" --target app_cpp >/dev/null
got=$(LD_LIBRARY_PATH=$lib LD_PRELOAD="$lib/libzelt-sim.so" ZELT_SIM_SYSTEM=private "$tmp/consumer/app_cpp")
[ "$got" = "$expected" ] || { printf 'CMake build printed:\n%s\n' "$got"; exit 1; }

# Without the simulator, the reason names the installed one to preload.
if LD_LIBRARY_PATH=$lib "$tmp/app" 2>"$tmp/err"; then exit 1; fi
grep -q "LD_PRELOAD=$lib/libzelt-sim.so" "$tmp/err" || { cat "$tmp/err"; exit 1; }
echo "C++ on the installed tree: ok"
