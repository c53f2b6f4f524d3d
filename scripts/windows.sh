#!/usr/bin/env bash
# Builds the Windows program on Debian 12 with Debian's packages only: cross-builds Qt's
# qtbase, pugixml and OpenSSL's libcrypto from Debian's own source packages into a cache outside the checkout
# (reused by later runs), cross-builds the program and its tests with MinGW-w64, lays out
# the folder that the body hands out and packs it into dist/. Then runs the tests under
# Wine: every CTest suite (offscreen) and the smoke test of the unpacked zip (Xvfb).
#
#   scripts/windows.sh            build, pack, test
#   scripts/windows.sh --no-tests build and pack only
#
# QUIRAVEL_WINDOWS_CACHE: the cache folder (default ~/.cache/quiravel-windows).
# WINDOWS_BUILD_DIR: the program's build folder (default build-windows).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cache="${QUIRAVEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quiravel-windows}"
build="${WINDOWS_BUILD_DIR:-$here/build-windows}"
dist="$here/dist"
jobs="$(nproc)"
run_tests=1
[ "${1:-}" = "--no-tests" ] && run_tests=0
started=$SECONDS
step() { printf '== [%4ds] %s\n' "$((SECONDS - started))" "$*"; }

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# --- packages -------------------------------------------------------------------------
step "packages"
"$here/scripts/deps.sh"
pkgs=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev locales xvfb xauth xdotool x11-utils imagemagick zip unzip
      fonts-liberation fonts-dejavu-core qt6-translations-l10n)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
mingw_gcc_dir="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
mingw_lib_dir=/usr/x86_64-w64-mingw32/lib
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$cache"
# Two runs on one cache would delete each other's builds: the second waits.
exec 8>"$cache/.lock"
if ! flock -n 8; then
  step "waiting for another run that uses $cache"
  flock 8
fi

# --- Debian's source packages ---------------------------------------------------------
# The source entries are those the machine is configured with, as deb-src, in a private
# apt state under the cache, so that the system's own apt state is left alone.
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
pugi_version="$(dpkg-query -W -f='${Version}' libpugixml-dev)"
aptdir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$aptdir/sources"
          -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache" -o "APT::Sandbox::User=$(id -un)")
source_lists() {
  if [ ! -f "$aptdir/.updated" ]; then
    step "deb-src entries from the machine's Debian sources"
    rm -rf "$aptdir"
    mkdir -p "$aptdir/sources" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
      sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$aptdir/sources/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >"$aptdir/sources/$(basename "$f")"
    done
    shopt -u nullglob
    apt-get -q "${apt_opts[@]}" update
    touch "$aptdir/.updated"
  fi
}
fetch_source() {  # name version folder
  local name=$1 version=$2 dst=$3
  [ -f "$dst/.extracted-$version" ] && return 0
  source_lists
  step "source package $name $version"
  local dl="$cache/src/download-$name"
  rm -rf "$dl" "$dst"
  mkdir -p "$dl"
  (cd "$dl" && apt-get -q "${apt_opts[@]}" source --download-only "$name=$version")
  dpkg-source -x "$dl"/*.dsc "$dst" >/dev/null
  rm -rf "$dl"
  touch "$dst/.extracted-$version"
}

# --- Qt (qtbase) for Windows ----------------------------------------------------------
# Only what the program and its tests use; the host tools (moc, rcc, uic) are Debian's.
qt="$cache/qt6-mingw64"
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF
  # Debian's source lacks src/3rdparty/wintab.
  -DFEATURE_tabletevent=OFF
  # The Windows platform plugin of 6.4.2 does not compile without OpenGL.
  -DFEATURE_opengl=ON -DINPUT_opengl=desktop
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
)
qt_stamp="$qt_version $(printf '%s ' "${qt_options[@]}" | md5sum | cut -c1-12)"
if [ "$(cat "$qt/.built" 2>/dev/null)" != "$qt_stamp" ]; then
  fetch_source qt6-base "$qt_version" "$cache/src/qt6-base"
  step "configuring Qt $qt_version for Windows"
  rm -rf "$qt" "$cache/qt-build"
  cmake -S "$cache/src/qt6-base" -B "$cache/qt-build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt" "${qt_options[@]}" >"$cache/qt-configure.log" 2>&1 \
    || { tail -n 40 "$cache/qt-configure.log"; exit 1; }
  step "building Qt ($jobs jobs; log in $cache/qt-build.log)"
  cmake --build "$cache/qt-build" --parallel "$jobs" >"$cache/qt-build.log" 2>&1 \
    || { grep -B2 -A12 "FAILED" "$cache/qt-build.log" | head -n 60; exit 1; }
  cmake --install "$cache/qt-build" >/dev/null
  # Qt's own texts in Portuguese: the translation files are the same on every platform.
  mkdir -p "$qt/translations"
  cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$qt/translations/"
  rm -rf "$cache/qt-build" "$cache/src/qt6-base"
  echo "$qt_stamp" >"$qt/.built"
fi

# --- pugixml for Windows --------------------------------------------------------------
pugi="$cache/pugixml-mingw64"
if [ "$(cat "$pugi/.built" 2>/dev/null)" != "$pugi_version" ]; then
  fetch_source pugixml "$pugi_version" "$cache/src/pugixml"
  step "building pugixml $pugi_version for Windows"
  rm -rf "$pugi" "$cache/pugixml-build"
  cmake -S "$cache/src/pugixml" -B "$cache/pugixml-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$pugi" >/dev/null
  cmake --build "$cache/pugixml-build" --parallel "$jobs" >/dev/null
  cmake --install "$cache/pugixml-build" >/dev/null
  rm -rf "$cache/pugixml-build" "$cache/src/pugixml"
  echo "$pugi_version" >"$pugi/.built"
fi

# --- zlib, minizip and libxlsxwriter for Windows -------------------------------------
# The spreadsheet libraries, from Debian's source packages of the versions the Linux build
# uses, compiled as static libraries into the program: no further DLL in the folder.
zlib_version="$(dpkg-query -W -f='${source:Version}' zlib1g-dev)"
minizip_version="$(dpkg-query -W -f='${source:Version}' libminizip-dev)"
xlsx_version="$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev)"
sheetlibs="$cache/sheetlibs-mingw64"
sheet_stamp="$zlib_version $minizip_version $xlsx_version utf8-names"
if [ "$(cat "$sheetlibs/.built" 2>/dev/null)" != "$sheet_stamp" ]; then
  fetch_source zlib "$zlib_version" "$cache/src/zlib"
  fetch_source minizip "$minizip_version" "$cache/src/minizip"
  fetch_source libxlsxwriter "$xlsx_version" "$cache/src/libxlsxwriter"
  step "building zlib, minizip and libxlsxwriter for Windows"
  # Under MinGW the library turns its own Windows file code off and opens the workbook with
  # fopen, in the ANSI code page; with those two guards gone it takes the names as UTF-8 and
  # opens them as UTF-16 (minizip's iowin32, _wfopen), so any folder name works.
  for f in src/packager.c src/utility.c; do
    sed -i '/^#ifdef __MINGW32__$/{N;N;s/^#ifdef __MINGW32__\n#undef _WIN32\n#endif$//}' "$cache/src/libxlsxwriter/$f"
    if grep -q '^#undef _WIN32$' "$cache/src/libxlsxwriter/$f"; then
      echo "libxlsxwriter: the MinGW guard of $f has changed; see scripts/windows.sh" >&2
      exit 1
    fi
  done
  rm -rf "$sheetlibs" "$cache/sheetlibs-build"
  mkdir -p "$sheetlibs/lib/pkgconfig" "$sheetlibs/include/minizip" "$cache/sheetlibs-build"
  cc=(x86_64-w64-mingw32-gcc-posix -O2 -w)
  compile_lib() {  # library, flags..., -- sources...
    local lib=$1; shift
    local flags=() objs=()
    while [ "$1" != "--" ]; do flags+=("$1"); shift; done
    shift
    local o="$cache/sheetlibs-build/$lib"
    mkdir -p "$o"
    for src in "$@"; do
      "${cc[@]}" "${flags[@]}" -c "$src" -o "$o/$(basename "${src%.c}").o" &
      objs+=("$o/$(basename "${src%.c}").o")
      [ "$(jobs -r | wc -l)" -ge "$jobs" ] && wait -n
    done
    wait
    x86_64-w64-mingw32-ar rcs "$sheetlibs/lib/lib$lib.a" "${objs[@]}"
  }
  z="$cache/src/zlib"
  compile_lib z -I"$z" -- "$z"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
  cp "$z/zlib.h" "$z/zconf.h" "$sheetlibs/include/"
  m="$cache/src/minizip"
  compile_lib minizip -I"$sheetlibs/include" -- "$m"/{ioapi,unzip,zip,iowin32}.c
  cp "$m"/{ioapi,unzip,zip,iowin32,crypt}.h "$sheetlibs/include/minizip/"
  x="$cache/src/libxlsxwriter"
  compile_lib xlsxwriter -I"$x/include" -I"$sheetlibs/include" -DUSE_SYSTEM_MINIZIP -DUSE_FILE32API -- \
    "$x"/src/*.c "$x/third_party/tmpfileplus/tmpfileplus.c" "$x/third_party/md5/md5.c"
  cp -r "$x/include/xlsxwriter.h" "$x/include/xlsxwriter" "$sheetlibs/include/"
  rm -rf "$cache/sheetlibs-build" "$cache/src/zlib" "$cache/src/minizip" "$cache/src/libxlsxwriter"
  echo "$sheet_stamp" >"$sheetlibs/.built"
fi
# How the program's build finds them.
mkdir -p "$sheetlibs/lib/pkgconfig"
printf 'Name: minizip\nDescription: zip\nVersion: 1.1\nCflags: -I%s/include/minizip -I%s/include\nLibs: -L%s/lib -lminizip -lz\n' \
  "$sheetlibs" "$sheetlibs" "$sheetlibs" >"$sheetlibs/lib/pkgconfig/minizip.pc"
printf 'Name: xlsxwriter\nDescription: xlsx\nVersion: %s\nCflags: -I%s/include\nLibs: -L%s/lib -lxlsxwriter -lminizip -lz\n' \
  "${xlsx_version%%-*}" "$sheetlibs" "$sheetlibs" >"$sheetlibs/lib/pkgconfig/xlsxwriter.pc"

# --- OpenSSL's libcrypto for Windows -------------------------------------------------
# Only the static libcrypto (PKCS#12, X.509, CMS), with the legacy ciphers of older A1
# files built in: no apps, tests, docs, engines or TLS. The source is the version installed
# for Linux where the machine's sources still hold it, else the newest they hold.
ossl_installed="$(dpkg-query -W -f='${source:Version}' libssl-dev)"
source_lists
ossl_versions="$(apt-cache "${apt_opts[@]}" showsrc openssl 2>/dev/null | sed -n 's/^Version: //p')"
if grep -qxF "$ossl_installed" <<<"$ossl_versions"; then
  ossl_version="$ossl_installed"
else
  ossl_version="$(sort -V <<<"$ossl_versions" | tail -n 1)"
fi
[ -n "$ossl_version" ] || { echo "no openssl source package in the machine's sources" >&2; exit 1; }
ossl="$cache/openssl-mingw64"
# (3.0's Configure has no no-apps or no-docs: only the libcrypto.a target is built.)
ossl_options=(mingw64 no-shared no-module no-engine no-tests no-ui-console no-ssl no-tls no-dtls)
ossl_stamp="$ossl_version $(printf '%s ' "${ossl_options[@]}" | md5sum | cut -c1-12) md5-renamed"
if [ "$(cat "$ossl/.built" 2>/dev/null)" != "$ossl_stamp" ]; then
  fetch_source openssl "$ossl_version" "$cache/src/openssl"
  step "building libcrypto of OpenSSL $ossl_version for Windows ($jobs jobs)"
  rm -rf "$ossl"
  (cd "$cache/src/openssl" \
    && CC=gcc-posix ./Configure "${ossl_options[@]}" --cross-compile-prefix=x86_64-w64-mingw32- \
         --prefix="$ossl" --libdir=lib >"$cache/openssl-configure.log" 2>&1 \
    && make -j"$jobs" build_generated >"$cache/openssl-build.log" 2>&1 \
    && make -j"$jobs" libcrypto.a >>"$cache/openssl-build.log" 2>&1) \
    || { tail -n 40 "$cache/openssl-configure.log" "$cache/openssl-build.log" 2>/dev/null; exit 1; }
  mkdir -p "$ossl/lib" "$ossl/include"
  # libxlsxwriter carries its own MD5_Init, MD5_Update and MD5_Final: libcrypto's are renamed
  # inside the archive (definitions and uses alike), so that both link into one program.
  x86_64-w64-mingw32-objcopy --redefine-sym MD5_Init=ossl_MD5_Init --redefine-sym MD5_Update=ossl_MD5_Update \
    --redefine-sym MD5_Final=ossl_MD5_Final --redefine-sym MD5_Transform=ossl_MD5_Transform \
    --redefine-sym MD5=ossl_MD5 "$cache/src/openssl/libcrypto.a" "$ossl/lib/libcrypto.a"
  cp -r "$cache/src/openssl/include/openssl" "$ossl/include/"
  rm -rf "$cache/src/openssl"
  echo "$ossl_stamp" >"$ossl/.built"
fi

# --- the program ----------------------------------------------------------------------
step "configuring the program for Windows in $build"
# The "windows" preset of CMakePresets.json, on the Qt and pugixml built above.
QUIRAVEL_WINDOWS_QT="$qt" QUIRAVEL_WINDOWS_PUGIXML="$pugi" \
PKG_CONFIG_LIBDIR="$sheetlibs/lib/pkgconfig" PKG_CONFIG_PATH="" \
cmake -S "$here" --preset windows -B "$build" \
  -DOPENSSL_ROOT_DIR="$ossl" -DOPENSSL_USE_STATIC_LIBS=ON -DOPENSSL_CRYPTO_LIBRARY="$ossl/lib/libcrypto.a" \
  -DOPENSSL_INCLUDE_DIR="$ossl/include" -DLIB_EAY="$ossl/lib/libcrypto.a" >/dev/null
step "building the program and its tests"
cmake --build "$build" --parallel "$jobs" | tail -n 3

# --- the folder and the zips ----------------------------------------------------------
step "laying out the folder"
stage="$build/pasta"
folder="$stage/Quiravel"
rm -rf "$stage"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/translations"
cp "$build/src/Quiravel.exe" "$folder/"
for m in Core Gui Widgets PrintSupport; do cp "$qt/bin/Qt6$m.dll" "$folder/"; done
cp "$pugi/bin/libpugixml.dll" "$folder/"
cp "$mingw_gcc_dir/libgcc_s_seh-1.dll" "$mingw_gcc_dir/libstdc++-6.dll" "$mingw_lib_dir/libwinpthread-1.dll" "$folder/"
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
cp "$qt/translations/qtbase_pt_BR.qm" "$folder/translations/"
find "$folder" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# --- Wine ------------------------------------------------------------------------------
export WINEPREFIX="$cache/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "Wine prefix in $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi

step "checking every DLL the folder imports"
"$here/scripts/windows-imports.sh" "$folder" "$WINEPREFIX/drive_c/windows/system32"

step "packing"
mkdir -p "$dist"
zip_plain="$dist/Quiravel-windows-x64.zip"
zip_examples="$dist/Quiravel-windows-x64-exemplo.zip"
rm -f "$zip_plain" "$zip_examples"
(cd "$stage" && zip -q -X -r -9 "$zip_plain" Quiravel)
cp "$here/examples/Comercial.xml" "$here/examples/Tecnica.xml" "$folder/"
(cd "$stage" && zip -q -X -r -9 "$zip_examples" Quiravel)
ls -l "$zip_plain" "$zip_examples" | awk '{printf "   %s  %d bytes\n", $NF, $5}'

if [ "$run_tests" = 0 ]; then
  step "done (tests skipped)"
  exit 0
fi

# --- tests under Wine ------------------------------------------------------------------
# The offscreen platform of Windows reads fonts from one folder only: the metric twins
# of Arial and Times New Roman that the Linux tests use, and DejaVu.
fonts="$cache/fonts"
mkdir -p "$fonts"
cp -u /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf "$fonts/"
winpath() { local p; p="$(cd "$1" && pwd)"; printf 'Z:%s' "${p//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath "$pugi/bin");$(winpath "$mingw_gcc_dir");$(winpath "$mingw_lib_dir")"
export QT_QPA_FONTDIR="$(winpath "$fonts")"
# A pt_BR UTF-8 locale for Wine's code page of file names and for the regional settings.
export LOCPATH="$cache/locale"
for loc in pt_BR en_US; do
  if [ ! -f "$LOCPATH/$loc.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "$loc" -f UTF-8 "$LOCPATH/$loc.UTF-8" >/dev/null 2>&1 || true  # warnings give a status
    [ -f "$LOCPATH/$loc.UTF-8/LC_CTYPE" ] || { echo "localedef could not make $loc.UTF-8" >&2; exit 1; }
  fi
done
# One Wine server for all test processes, ended when this script ends.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# Wine's services start with the first program of a server and keep its output open;
# started here, they do not hold a test's output, which CTest would wait for.
"$wine" wineboot </dev/null >/dev/null 2>&1

step "CTest suites under Wine (offscreen)"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900

step "our reader built for Linux, to read back what the smoke test types"
linux_build="${BUILD_DIR:-$here/build}"
[ -f "$linux_build/build.ninja" ] || cmake -S "$here" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux_build" --target readpacket | tail -n 1
step "smoke test of the unpacked zip under Xvfb (screenshots in $build/smoke)"
# The program must run from its folder alone: none of the test environment.
env -u WINEPATH -u QT_QPA_FONTDIR "$here/scripts/windows-smoke.sh" "$zip_examples" "$linux_build/tools/readpacket" "$build/smoke"
step "done"
