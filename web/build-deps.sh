#!/usr/bin/env bash
# Compiles the C libraries the engine and the IMDF importer link (SQLite,
# cJSON, liblzma, zlib, libzip) to
# WebAssembly from Debian's own source packages, pinned to the versions below.
# Each library is installed under DEPS/<package>-<version>-emcc<emcc version>/
# (include/ and lib/); a directory that is already complete is used as it is,
# so the libraries are compiled once per machine and version.
#
#   web/build-deps.sh DEPS
#
# Needs the deb-src entries that `scripts/setup web` adds (apt-get source).
set -euo pipefail

deps=$(realpath -m "$1")
mkdir -p "$deps/src"

# The versions of Debian 12 the native build links; keep them in step with
# docs/web.md.
sqlite_version=3.40.1-2+deb12u2
cjson_version=1.7.15-1+deb12u4
xz_version=5.4.1-1+deb12u1
# zlib and libzip: the IMDF importer reads .zip archives of venues with
# libzip, and libzip inflates with zlib.
zlib_version=1:1.2.13.dfsg-1
libzip_version=1.7.3-1

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc_version=$(emcc -dumpversion)
# Every script builds on every core unless IM_JOBS says how many.
jobs=${IM_JOBS:-$(nproc 2>/dev/null || echo 2)}

# A version without its epoch ("1:"), as file and directory names carry it.
plain() { echo "${1#*:}"; }

# Unpacks a Debian source package (with Debian's patches) into src/ once.
fetch() {
  local package=$1 version=$2 dir
  dir="$deps/src/$1-$(plain "$2")"
  if [ -d "$dir" ]; then echo "$dir"; return; fi
  local download="$deps/src/download-$package"
  rm -rf "$download"
  mkdir -p "$download"
  # apt warns that root downloads without its sandbox user; nothing else is said.
  (cd "$download" && apt-get source --download-only -qq "$package=$version" 2>&1 |
    grep -v 'Download is performed unsandboxed' >&2 || true)
  [ -f "$download/${package}_$(plain "$version").dsc" ] || {
    echo "web: apt-get source $package=$version failed (is the deb-src entry of scripts/setup web there?)" >&2
    exit 1
  }
  dpkg-source --no-check -x "$download/${package}_$(plain "$version").dsc" "$dir.tmp" >/dev/null
  mv "$dir.tmp" "$dir"
  rm -rf "$download"
  echo "$dir"
}

prefix() { echo "$deps/$1-$(plain "$2")-emcc$emcc_version"; }

# SQLite: the amalgamation is generated natively from the full tree, then
# compiled with the options the engine's search needs (FTS3 with its
# tokenizer interface) and without what a page cannot use.
build_sqlite() {
  local out
  out=$(prefix sqlite3 "$sqlite_version")
  [ -f "$out/lib/libsqlite3.a" ] && return
  echo "web: compiling SQLite $sqlite_version (once per machine)"
  local src
  src=$(fetch sqlite3 "$sqlite_version")
  local work="$deps/src/sqlite3-amalgamation-$sqlite_version"
  if [ ! -f "$work/sqlite3.c" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    (cd "$work" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  fi
  mkdir -p "$out/include" "$out/lib"
  emcc -Os -c "$work/sqlite3.c" -o "$work/sqlite3.o" \
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
  emar rcs "$out/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$out/include/"
}

# cJSON: one source file; the engine includes it as <cjson/cJSON.h>, the
# tools as <cJSON.h>.
build_cjson() {
  local out
  out=$(prefix cjson "$cjson_version")
  [ -f "$out/lib/libcjson.a" ] && return
  echo "web: compiling cJSON $cjson_version"
  local src
  src=$(fetch cjson "$cjson_version")
  mkdir -p "$out/include/cjson" "$out/lib"
  emcc -Os -c "$src/cJSON.c" -o "$out/lib/cJSON.o"
  emar rcs "$out/lib/libcjson.a" "$out/lib/cJSON.o"
  rm -f "$out/lib/cJSON.o"
  cp "$src/cJSON.h" "$out/include/cjson/"
  cp "$src/cJSON.h" "$out/include/"
}

# liblzma: its own CMake build, library only. CMake cannot run a test
# program to find the byte order under emscripten, so it is given.
build_lzma() {
  local out
  out=$(prefix xz-utils "$xz_version")
  [ -f "$out/lib/liblzma.a" ] && return
  echo "web: compiling liblzma $xz_version"
  local src
  src=$(fetch xz-utils "$xz_version")
  local work="$deps/src/xz-build-$xz_version-emcc$emcc_version"
  emcmake cmake -S "$src" -B "$work" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$out" >/dev/null
  cmake --build "$work" -j "$jobs" --target liblzma >/dev/null
  mkdir -p "$out/include" "$out/lib"
  cp "$work/liblzma.a" "$out/lib/"
  cp -r "$src/src/liblzma/api/lzma.h" "$src/src/liblzma/api/lzma" "$out/include/"
}

# zlib: its library sources compiled as they are; the one setting zlib's
# configure would make (unistd.h is there) is made in the installed zconf.h,
# as configure makes it, so users of the library see the same types.
build_zlib() {
  local out
  out=$(prefix zlib "$zlib_version")
  [ -f "$out/lib/libz.a" ] && return
  echo "web: compiling zlib $zlib_version"
  local src
  src=$(fetch zlib "$zlib_version")
  local work="$deps/src/zlib-objects-$(plain "$zlib_version")-emcc$emcc_version"
  mkdir -p "$work" "$out/include" "$out/lib"
  local objects=()
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
    emcc -Os -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$src/$name.c" -o "$work/$name.o"
    objects+=("$work/$name.o")
  done
  emar rcs "$out/lib/libz.a" "${objects[@]}"
  cp "$src/zlib.h" "$out/include/"
  sed -e 's/^#ifdef HAVE_UNISTD_H.*/#if 1/' -e 's/^#ifdef HAVE_STDARG_H.*/#if 1/' \
    "$src/zconf.h" >"$out/include/zconf.h"
}

# libzip: compiled without its CMake project, whose hundred configure checks
# take minutes with emcc (and read type sizes out of test programs, which
# fails for WebAssembly). What they find for emscripten is written below
# (config.h, zipconf.h); the sources are those of lib/CMakeLists.txt's
# add_library(zip ...) and its Unix branch, the error table is generated by
# libzip's own CMake code (cmake -P). No encryption, only deflate.
build_libzip() {
  local out
  out=$(prefix libzip "$libzip_version")
  [ -f "$out/lib/libzip.a" ] && return
  echo "web: compiling libzip $libzip_version"
  local src zlib
  src=$(fetch libzip "$libzip_version")
  zlib=$(prefix zlib "$zlib_version")
  local work="$deps/src/libzip-objects-$(plain "$libzip_version")-emcc$emcc_version"
  rm -rf "$work"
  mkdir -p "$work/gen" "$out/include" "$out/lib"
  cat >"$work/gen/config.h" <<'CONFIG'
#ifndef HAD_CONFIG_H
#define HAD_CONFIG_H
#ifndef _HAD_ZIPCONF_H
#include "zipconf.h"
#endif
#define HAVE_FILENO
#define HAVE_FSEEKO
#define HAVE_FTELLO
#define HAVE_LOCALTIME_R
#define HAVE_NULLABLE
#define HAVE_SNPRINTF
#define HAVE_STRCASECMP
#define HAVE_STRDUP
#define HAVE_STRTOLL
#define HAVE_STRTOULL
#define HAVE_STDBOOL_H
#define HAVE_STRINGS_H
#define HAVE_UNISTD_H
#define SIZEOF_OFF_T 8
#define SIZEOF_SIZE_T 4
#define PACKAGE "libzip"
#define VERSION "1.7.3"
#endif
CONFIG
  cat >"$work/gen/zipconf.h" <<'ZIPCONF'
#ifndef _HAD_ZIPCONF_H
#define _HAD_ZIPCONF_H
#define LIBZIP_VERSION "1.7.3"
#define LIBZIP_VERSION_MAJOR 1
#define LIBZIP_VERSION_MINOR 7
#define LIBZIP_VERSION_MICRO 3
#define ZIP_STATIC
#if !defined(__STDC_FORMAT_MACROS)
#define __STDC_FORMAT_MACROS 1
#endif
#include <inttypes.h>
typedef int8_t zip_int8_t;
typedef uint8_t zip_uint8_t;
typedef int16_t zip_int16_t;
typedef uint16_t zip_uint16_t;
typedef int32_t zip_int32_t;
typedef uint32_t zip_uint32_t;
typedef int64_t zip_int64_t;
typedef uint64_t zip_uint64_t;
#define ZIP_INT8_MIN (-ZIP_INT8_MAX - 1)
#define ZIP_INT8_MAX 0x7f
#define ZIP_UINT8_MAX 0xff
#define ZIP_INT16_MIN (-ZIP_INT16_MAX - 1)
#define ZIP_INT16_MAX 0x7fff
#define ZIP_UINT16_MAX 0xffff
#define ZIP_INT32_MIN (-ZIP_INT32_MAX - 1L)
#define ZIP_INT32_MAX 0x7fffffffL
#define ZIP_UINT32_MAX 0xffffffffLU
#define ZIP_INT64_MIN (-ZIP_INT64_MAX - 1LL)
#define ZIP_INT64_MAX 0x7fffffffffffffffLL
#define ZIP_UINT64_MAX 0xffffffffffffffffULL
#endif
ZIPCONF
  sed -n '/^# create zip_err_str.h from zip.h/,/^file(WRITE .*zip_err_str.c/p' "$src/lib/CMakeLists.txt" \
    >"$work/gen/err_str.cmake"
  # In script mode CMAKE_BINARY_DIR is the working directory.
  (cd "$work/gen" && cmake -DPROJECT_SOURCE_DIR="$src" -P err_str.cmake)
  local sources
  sources=$(sed -n '/^add_library(zip$/,/^  )$/p' "$src/lib/CMakeLists.txt" | grep -v '\$' |
    grep -o 'zip_[a-z0-9_-]*\.c')
  sources="$sources zip_mkstempm.c zip_source_file_stdio_named.c zip_random_unix.c"
  local objects=() name
  for name in $sources; do objects+=("$work/${name%.c}.o"); done
  objects+=("$work/zip_err_str.o")
  # Compiled in parallel: emcc starts slowly, the files are small.
  printf '%s\n' $sources | xargs -P "$jobs" -I{} sh -c \
    'emcc -Os -w -I"$1/gen" -I"$2/lib" -isystem "$3/include" -c "$2/lib/$4" -o "$1/$(basename "$4" .c).o"' \
    _ "$work" "$src" "$zlib" {}
  emcc -Os -w -I"$work/gen" -I"$src/lib" -c "$work/gen/zip_err_str.c" -o "$work/zip_err_str.o"
  emar rcs "$out/lib/libzip.a" "${objects[@]}"
  cp "$src/lib/zip.h" "$work/gen/zipconf.h" "$out/include/"
}

# SQLite's amalgamation and libzip take longest; they run beside the others
# unless IM_JOBS allows one job only.
if [ "$jobs" -gt 1 ]; then
  build_sqlite &
  sqlite_job=$!
  build_zlib
  build_libzip &
  libzip_job=$!
  build_cjson
  build_lzma
  wait "$sqlite_job"
  wait "$libzip_job"
else
  build_sqlite
  build_zlib
  build_libzip
  build_cjson
  build_lzma
fi

# What the engine's web build reads: one include path and one library path
# per library.
{
  echo "SQLITE=$(prefix sqlite3 "$sqlite_version")"
  echo "CJSON=$(prefix cjson "$cjson_version")"
  echo "LZMA=$(prefix xz-utils "$xz_version")"
  echo "ZLIB=$(prefix zlib "$zlib_version")"
  echo "LIBZIP=$(prefix libzip "$libzip_version")"
} >"$deps/paths.env"
