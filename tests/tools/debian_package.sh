#!/bin/sh
# Builds the Debian package from the build tree into a scratch folder and
# checks that it carries the library, headers, package files, tools,
# documentation and the Python package, a copyright file and the maintainer
# the build was given.
set -eu
build=$1 cpack=$2
tmp=$(mktemp -d /tmp/zelt-deb-XXXXXX)
trap 'rm -rf "$tmp"' EXIT

maintainer=$(sed -n 's/^ZELT_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
# No maintainer known here: the package's other contents are still checked.
[ -n "$maintainer" ] || set -- -D "CPACK_PACKAGE_CONTACT=zelt test <test@example.invalid>"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp" "$@" >"$tmp/log" 2>&1; then
  cat "$tmp/log"
  echo "cpack failed"
  exit 1
fi
if grep -q "CMake Warning" "$tmp/log"; then cat "$tmp/log"; exit 1; fi
deb=$(ls "$tmp"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
for f in ./usr/lib/libzelt.so.1.0.0 ./usr/lib/libzelt.so.1 ./usr/lib/libzelt.so \
         ./usr/include/zelt/egapi.h ./usr/include/zelt/erapi.h ./usr/lib/pkgconfig/zelt.pc \
         ./usr/lib/cmake/zelt/zeltConfig.cmake ./usr/lib/cmake/zelt/zeltTargets.cmake \
         ./usr/bin/zelt-evg ./usr/bin/zelt-evr ./usr/share/doc/zelt/README.md \
         ./usr/share/doc/zelt/copyright ./usr/share/doc/zelt/docs/tools.md \
         ./usr/share/doc/zelt/docs/reliability.md ./usr/share/doc/zelt/examples/README.md \
         ./usr/share/doc/zelt/changelog.gz ./usr/share/man/man1/zelt-evr.1.gz; do
  grep -qx "$f" "$tmp/files" || { echo "package lacks $f"; exit 1; }
done
if [ -f "$build/sim/libzelt-sim.so" ]; then
  grep -qx ./usr/lib/libzelt-sim.so "$tmp/files" || { echo "package lacks the simulator"; exit 1; }
fi
dpkg-deb -e "$deb" "$tmp/control"
grep -qx "libzelt 1 zelt (= $(dpkg-deb -f "$deb" Version))" "$tmp/control/shlibs" ||
  { echo "shlibs lacks the library"; exit 1; }
if [ -d "$build/python/zelt" ]; then
  for f in __init__.py bits.py _api.py _config.py evr/events.py sim/_api.py; do
    grep -qx "./usr/lib/python3/dist-packages/zelt/$f" "$tmp/files" || { echo "package lacks zelt/$f"; exit 1; }
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/python3/dist-packages/zelt/_config.py |
    grep -qx 'LIBRARY = "../../../libzelt.so.1"' || { echo "the package's zelt does not find the library"; exit 1; }
fi
dpkg-deb -f "$deb" Depends | grep -q libc6
if [ -n "$maintainer" ] && [ "$(dpkg-deb -f "$deb" Maintainer)" != "$maintainer" ]; then
  echo "package Maintainer is '$(dpkg-deb -f "$deb" Maintainer)', not '$maintainer'"
  exit 1
fi
# Debian's checks: no error and no warning that is not overridden on purpose.
if ! lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1; then
  cat "$tmp/lintian"
  echo "lintian finds faults in the package"
  exit 1
fi
echo "package $(basename "$deb"): ok"
