#!/bin/sh
# Installs the build into a fresh prefix and uses it as a user would: a C
# program built with pkg-config (finding the library through LD_LIBRARY_PATH
# or its run path), a CMake project with find_package(zelt), the installed
# examples' sources, the installed tools, which find the library on their
# own, and the Python package with nothing but its folder on the Python path.
set -eu
build=$1 consumer=$2 cc=$3 cmake=$4
tmp=$(mktemp -d /tmp/zelt-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
lib=$(dirname "$(find "$prefix" -name libzelt.so.1)")
[ -f "$prefix/include/zelt/erapi.h" ] && [ -f "$prefix/include/zelt/egapi.h" ]
[ "$(readlink "$lib/libzelt.so")" = libzelt.so.1 ]
[ "$(readlink "$lib/libzelt.so.1")" = libzelt.so.1.0.0 ]

export PKG_CONFIG_PATH="$lib/pkgconfig"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -o "$tmp/app" "$consumer/app.c" $(pkg-config --cflags --libs zelt)
# The bit names: C11 for _Static_assert; the headers stay C99 (tests/common).
# shellcheck disable=SC2046
"$cc" -std=c11 -pedantic -Wall -Wextra -Werror -o "$tmp/bits" "$consumer/bits.c" $(pkg-config --cflags zelt)
LD_LIBRARY_PATH=$lib "$tmp/app"
if [ -f "$lib/libzelt-sim.so" ]; then
  LD_LIBRARY_PATH=$lib LD_PRELOAD="$lib/libzelt-sim.so" "$tmp/app" /dev/zelt-sim/evr0
fi
# shellcheck disable=SC2046
"$cc" -std=c99 -o "$tmp/app_rpath" "$consumer/app.c" $(pkg-config --cflags --libs zelt) \
  -Wl,-rpath,"$(pkg-config --variable=libdir zelt)"
env -u LD_LIBRARY_PATH "$tmp/app_rpath"
# zelt.pc finds its prefix from where it lies: a moved tree builds as well.
mv "$prefix" "$tmp/moved"
moved_pc="$tmp/moved/${lib#"$prefix"/}/pkgconfig"
# shellcheck disable=SC2046
"$cc" -std=c99 -o "$tmp/app_moved" "$consumer/app.c" \
  $(PKG_CONFIG_PATH=$moved_pc pkg-config --cflags --libs zelt)
mv "$tmp/moved" "$prefix"

# The simulated boards through their own pkg-config file.
if [ -f "$lib/libzelt-sim.so" ]; then
  # shellcheck disable=SC2046
  c++ -std=c++17 -o "$tmp/sim_app_pc" "$consumer/sim_app.cpp" $(pkg-config --cflags --libs zelt-sim)
  LD_LIBRARY_PATH=$lib "$tmp/sim_app_pc"
fi

"$cmake" -S "$consumer" -B "$tmp/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$tmp/consumer" >/dev/null
LD_LIBRARY_PATH=$lib "$tmp/consumer/app_c"
if [ -f "$lib/libzelt-sim.so" ]; then
  LD_LIBRARY_PATH=$lib "$tmp/consumer/sim_app"
  LD_LIBRARY_PATH=$lib ZELT_SIM_SYSTEM=private "$tmp/consumer/app_c_sim" /dev/zelt-sim/evr0

  # The installed examples name the installed simulator.
  ex=$prefix/share/doc/zelt/examples
  # shellcheck disable=SC2046
  "$cc" -std=c99 -o "$tmp/road" "$ex/road.c" "$ex/boards.c" "$ex/receiver.c" \
    $(pkg-config --cflags --libs zelt)
  if LD_LIBRARY_PATH=$lib "$tmp/road" 2>"$tmp/road.err"; then exit 1; fi
  grep -q "LD_PRELOAD=$lib/libzelt-sim.so\$" "$tmp/road.err" || { cat "$tmp/road.err"; exit 1; }
fi

for tool in zelt-evg zelt-evr; do
  env -u LD_LIBRARY_PATH "$prefix/bin/$tool" --help >/dev/null
done
if [ -f "$lib/libzelt-sim.so" ]; then
  env -u LD_LIBRARY_PATH LD_PRELOAD="$lib/libzelt-sim.so" "$prefix/bin/zelt-evr" /dev/zelt-sim/evr0 \
    enable on + enable | grep -qx on
  # Without it, the tool names the installed simulator to preload.
  if env -u LD_LIBRARY_PATH "$prefix/bin/zelt-evr" /dev/zelt-sim/evr0 status 2>"$tmp/evr.err"; then exit 1; fi
  grep -q "LD_PRELOAD=$lib/libzelt-sim.so\$" "$tmp/evr.err" || { cat "$tmp/evr.err"; exit 1; }
fi
init=$(find "$prefix" -path '*/zelt/__init__.py')
if [ -n "$init" ]; then
  export PYTHONPATH="${init%/zelt/__init__.py}"
  env -u LD_LIBRARY_PATH LD_PRELOAD= python3 -m zelt | grep -q "library $lib/libzelt.so.1"
  if [ -f "$lib/libzelt-sim.so" ]; then
    got=$(env -u LD_LIBRARY_PATH LD_PRELOAD="$lib/libzelt-sim.so" python3 -c '
import zelt
with zelt.Generator("/dev/zelt-sim/evg0") as g, zelt.Receiver("/dev/zelt-sim/evr0") as r:
    r.enable(True); g.enable(True); r.set_fifo_event(0, 0x7D, True); r.map_ram_enable(0, True)
    r.enable_fifo(True); g.sw_event_enable(True); g.send_sw_event(0x7D)
    print(hex(next(r.events(timeout=1.0)).code))
    try:
        r.set_fifo_event(2, 0x7D, True)
    except ValueError as e:
        print(e)
')
    [ "$got" = "$(printf '0x7d\nram must be 0..1, not 2')" ] || { echo "python: $got"; exit 1; }
  fi
fi
echo "installed tree: ok"
