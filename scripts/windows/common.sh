# Shared by the Windows scripts: the packages they need, the toolchain cache's folder and progress
# lines. Sourced, not run.

# MinGW-w64 with posix threads, Wine, NSIS for the installer; m4 and tcl for building GMP and
# SQLite's amalgamation; dpkg-dev for apt-get source; libwine-dev for the tablet headers Debian's
# Qt source leaves out; python3 writes the program's .ico.
windows_packages=(
  g++-mingw-w64-x86-64-posix wine64 wine nsis m4 tcl ninja-build dpkg-dev libwine-dev xz-utils
  googletest python3
)

# Bump when the recipe in toolchain.sh changes in a way that needs a rebuild.
windows_recipe=2

windows_cache_root() {
  echo "${PENNARO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pennaro-windows}"
}

# Versions of the Debian packages the toolchain is made from, one a line.
windows_versions() {
  echo "recipe $windows_recipe"
  local p
  for p in qt6-base-dev libgmp-dev libsqlite3-dev libsqlitecpp-dev zlib1g-dev libminizip-dev googletest \
           g++-mingw-w64-x86-64-posix; do
    echo "$p $(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo missing)"
  done
}

# The cache folder for the versions on this machine.
windows_prefix() {
  echo "$(windows_cache_root)/$(windows_versions | sha256sum | cut -c1-12)"
}

# Configures build-windows/ in the clone ROOT against the toolchain in PREFIX.
windows_configure() {
  local root="$1" prefix="$2"
  cmake -S "$root" -B "$root/build-windows" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64.cmake" \
    -DPENNARO_WINDOWS_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DPENNARO_BENCH=OFF >/dev/null
}

# The folders of MinGW's runtime DLLs (libgcc_s, libstdc++, libwinpthread), one a line.
windows_runtime_dirs() {
  dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)"
  dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)"
}

windows_wine() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
}

fmt_time() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
step() { printf '\n==> %s\n' "$*"; }
done_step() { printf '==> %s: done in %s\n' "$1" "$(fmt_time "$2")"; }
