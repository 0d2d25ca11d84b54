#!/usr/bin/env bash
# Builds the Windows libraries Pennaro links into the toolchain cache (see scripts/windows-build),
# each part once: a part whose stamp exists is skipped. Sources come from Debian's source packages
# of the same versions as the Linux packages on this machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/windows/common.sh"

prefix="$(windows_prefix)"
work="$prefix.work"
toolchain_file="$root/cmake/windows/mingw-w64.cmake"
triple=x86_64-w64-mingw32
jobs="$(nproc)"
mkdir -p "$prefix" "$work"
windows_versions >"$prefix/versions.txt"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# apt-get source needs deb-src entries: made from the machine's own deb entries when there are none.
ensure_deb_src() {
  if apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then return; fi
  echo "Adding deb-src entries beside the machine's deb entries"
  local list
  list="$(mktemp)"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         { if ($0 ~ /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/) { sub(/Types:[^\n]*/, "Types: deb-src"); print } }' "$f"
  done >"$list.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done >"$list.list"
  [ -s "$list.sources" ] && "${sudo_cmd[@]}" install -m 644 "$list.sources" /etc/apt/sources.list.d/pennaro-deb-src.sources
  [ -s "$list.list" ] && "${sudo_cmd[@]}" install -m 644 "$list.list" /etc/apt/sources.list.d/pennaro-deb-src.list
  rm -f "$list" "$list.sources" "$list.list"
  "${sudo_cmd[@]}" apt-get update -qq
}

# Unpacks the source package that built the installed binary package $1 into $work/$2.
unpack_source() {
  local binary="$1" dest="$2"
  local src ver
  src="$(dpkg-query -W -f='${source:Package}' "$binary")"
  ver="$(dpkg-query -W -f='${source:Version}' "$binary")"
  rm -rf "${work:?}/$dest" "$work/dl-$dest"
  mkdir -p "$work/dl-$dest"
  (cd "$work/dl-$dest" && apt-get source -qq --download-only "$src=$ver" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
  dpkg-source -x "$work/dl-$dest"/*.dsc "$work/$dest" >/dev/null
  rm -rf "$work/dl-$dest"
}

part() {
  local name="$1"
  if [ -e "$prefix/.done-$name" ]; then
    echo "==> $name: in the cache"
    return 1
  fi
  step "Building $name for Windows"
  part_started=$SECONDS
  return 0
}
part_done() {
  touch "$prefix/.done-$1"
  done_step "$1" $((SECONDS - part_started))
}

cross_cmake() {
  cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
        -DPENNARO_WINDOWS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

echo "Windows toolchain cache: $prefix"
all_started=$SECONDS
ensure_deb_src

if part gmp; then
  unpack_source libgmp-dev gmp
  cd "$work/gmp"
  # Debian's source leaves out doc/ but its configure still expects it.
  sed -i 's# doc/Makefile##g' configure
  sed -i -E 's/^(SUBDIRS = .*) doc$/\1/' Makefile.in
  ./configure --host=$triple --prefix="$prefix" --enable-cxx --enable-shared --disable-static \
    CC=$triple-gcc-posix CXX=$triple-g++-posix >configure.log
  make -j"$jobs" >make.log
  make install >/dev/null
  part_done gmp
fi

if part sqlite; then
  unpack_source libsqlite3-dev sqlite
  mkdir -p "$work/sqlite/native" && cd "$work/sqlite/native"
  ../configure >/dev/null
  make sqlite3.c >/dev/null
  # The options Debian builds its libsqlite3 with that the program can notice.
  $triple-gcc-posix -O2 -shared -o sqlite3.dll sqlite3.c \
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE \
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_SECURE_DELETE \
    -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 -DSQLITE_THREADSAFE=1 \
    -Wl,--out-implib,libsqlite3.dll.a
  mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
  cp sqlite3.dll "$prefix/bin/"
  cp libsqlite3.dll.a "$prefix/lib/"
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  part_done sqlite
fi

if part sqlitecpp; then
  unpack_source libsqlitecpp-dev sqlitecpp
  cross_cmake -S "$work/sqlitecpp" -B "$work/sqlitecpp/build" -DSQLITECPP_INTERNAL_SQLITE=OFF \
    -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF -DSQLITECPP_BUILD_TESTS=OFF \
    -DSQLITECPP_BUILD_EXAMPLES=OFF -DSQLite3_INCLUDE_DIR="$prefix/include" \
    -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" >/dev/null
  cmake --build "$work/sqlitecpp/build" >/dev/null
  cmake --install "$work/sqlitecpp/build" >/dev/null
  part_done sqlitecpp
fi

# zlib and minizip, which read the .xlsx workbooks, as static libraries compiled from their sources
# (Debian's zlib source has no Windows makefile).
if part zlib; then
  unpack_source zlib1g-dev zlib
  mkdir -p "$work/zlib/objects" "$prefix/lib" "$prefix/include"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    $triple-gcc-posix -O2 -c "$work/zlib/$f.c" -o "$work/zlib/objects/$f.o"
  done
  $triple-gcc-ar-posix rcs "$prefix/lib/libz.a" "$work/zlib/objects/"*.o
  cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
  part_done zlib
fi

if part minizip; then
  unpack_source libminizip-dev minizip
  mkdir -p "$work/minizip/objects" "$prefix/include/minizip"
  for f in ioapi unzip zip; do
    $triple-gcc-posix -O2 -w -I"$prefix/include" -c "$work/minizip/$f.c" -o "$work/minizip/objects/$f.o"
  done
  $triple-gcc-ar-posix rcs "$prefix/lib/libminizip.a" "$work/minizip/objects/"*.o
  cp "$work/minizip/"{ioapi,unzip,zip,crypt,mztools}.h "$prefix/include/minizip/"
  part_done minizip
fi

if part googletest; then
  rm -rf "$work/googletest"
  cross_cmake -S /usr/src/googletest -B "$work/googletest" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/googletest" >/dev/null
  cmake --install "$work/googletest" >/dev/null
  part_done googletest
fi

if part qt; then
  qt_src="$work/qtbase"
  # A build stopped part-way goes on where it stopped.
  if [ ! -e "$qt_src/build/build.ninja" ]; then
    unpack_source qt6-base-dev qtbase
    # Debian's source leaves out the tablet headers the windows platform plugin includes. Wine's
    # declare the same interface, through two Wine-only type macros and without the API calling
    # convention that the plugin's own code uses; a small header supplies those.
    mkdir -p "$qt_src/src/3rdparty/wintab"
    cp /usr/include/wine/wine/windows/wintab.h "$qt_src/src/3rdparty/wintab/wine_wintab.h"
    cp /usr/include/wine/wine/windows/pktdef.h "$qt_src/src/3rdparty/wintab/"
    cp "$root/scripts/windows/wintab.h" "$qt_src/src/3rdparty/wintab/"
    # Qt keeps the regular-expression JIT's per-thread stack in a thread_local with a destructor.
    # MinGW's emulated thread-local storage may free that storage before the destructor runs, which
    # then frees whatever lies there: every thread that had matched a pattern (a folder listed with a
    # name filter is one) could crash as it ended, the program most often at exit. Without the JIT the
    # stack is never touched; the program's patterns are few and short.
    printf '\nqt_internal_extend_target(BundledPcre2 DEFINES PCRE2_DISABLE_JIT)\n' \
      >>"$qt_src/src/3rdparty/pcre2/CMakeLists.txt"
    # Debian's moc, rcc and uic serve as the host tools.
    cross_cmake -S "$qt_src" -B "$qt_src/build" -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_dbus=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
      -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_system_freetype=OFF -DFEATURE_freetype=ON -DFEATURE_system_png=OFF \
      -DFEATURE_system_jpeg=OFF >"$work/qt-configure.log"
  fi
  # Progress every hundred steps; errors as they come.
  cmake --build "$qt_src/build" -j"$jobs" |
    awk '/^\[[0-9]+\/[0-9]+\]/ { n++; if (n % 100 == 0) { print "  " $1; fflush() } }
         / error: |^FAILED/ { print; fflush() }'
  cmake --install "$qt_src/build" >/dev/null
  part_done qt
fi

if part translations; then
  # Qt's own texts (dialog buttons, pickers) in Traditional Chinese: the .qm files are the same on
  # every platform, so Debian's serve.
  mkdir -p "$prefix/qt/translations"
  cp /usr/share/qt6/translations/qtbase_zh_TW.qm "$prefix/qt/translations/"
  part_done translations
fi

rm -rf "$work"
touch "$prefix/.complete"
echo "==> Windows toolchain ready in $(fmt_time $((SECONDS - all_started))): $(du -sh "$prefix" | cut -f1) in $prefix"
