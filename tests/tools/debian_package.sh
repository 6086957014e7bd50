#!/bin/sh
# Builds the Debian package from the build tree into a scratch folder and
# checks that it carries the library, headers, package files, tools and the
# Python package.
set -eu
build=$1 cpack=$2
tmp=$(mktemp -d /tmp/zelt-deb-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp" >/dev/null
deb=$(ls "$tmp"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for f in ./usr/lib/libzelt.so.1.0.0 ./usr/lib/libzelt.so.1 ./usr/lib/libzelt.so \
         ./usr/include/zelt/egapi.h ./usr/include/zelt/erapi.h ./usr/lib/pkgconfig/zelt.pc \
         ./usr/lib/cmake/zelt/zeltConfig.cmake ./usr/lib/cmake/zelt/zeltTargets.cmake \
         ./usr/bin/zelt-evg ./usr/bin/zelt-evr ./usr/share/doc/zelt/README.md; do
  grep -qx "$f" "$tmp/files" || { echo "package lacks $f"; exit 1; }
done
if [ -f "$build/sim/libzelt-sim.so" ]; then
  grep -qx ./usr/lib/libzelt-sim.so "$tmp/files" || { echo "package lacks the simulator"; exit 1; }
fi
if [ -d "$build/python/zelt" ]; then
  for f in __init__.py bits.py _api.py _config.py evr/events.py sim/_api.py; do
    grep -qx "./usr/lib/python3/dist-packages/zelt/$f" "$tmp/files" || { echo "package lacks zelt/$f"; exit 1; }
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/python3/dist-packages/zelt/_config.py |
    grep -qx 'LIBRARY = "../../../libzelt.so.1"' || { echo "the package's zelt does not find the library"; exit 1; }
fi
dpkg-deb -f "$deb" Depends | grep -q libc6
echo "package $(basename "$deb"): ok"
