#!/usr/bin/env bash
# Compiles the C libraries the engine links (SQLite, cJSON, liblzma) to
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

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc_version=$(emcc -dumpversion)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 6 ]; then jobs=6; fi

# Unpacks a Debian source package (with Debian's patches) into src/ once.
fetch() {
  local package=$1 version=$2 dir="$deps/src/$1-$2"
  if [ -d "$dir" ]; then echo "$dir"; return; fi
  local download="$deps/src/download-$package"
  rm -rf "$download"
  mkdir -p "$download"
  # apt warns that root downloads without its sandbox user; nothing else is said.
  (cd "$download" && apt-get source --download-only -qq "$package=$version" 2>&1 |
    grep -v 'Download is performed unsandboxed' >&2 || true)
  [ -f "$download/${package}_${version}.dsc" ] || {
    echo "web: apt-get source $package=$version failed (is the deb-src entry of scripts/setup web there?)" >&2
    exit 1
  }
  dpkg-source --no-check -x "$download/${package}_${version}.dsc" "$dir.tmp" >/dev/null
  mv "$dir.tmp" "$dir"
  rm -rf "$download"
  echo "$dir"
}

prefix() { echo "$deps/$1-$2-emcc$emcc_version"; }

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

build_sqlite &
sqlite_job=$!
build_cjson
build_lzma
wait "$sqlite_job"

# What the engine's web build reads: one include path and one library path
# per library.
{
  echo "SQLITE=$(prefix sqlite3 "$sqlite_version")"
  echo "CJSON=$(prefix cjson "$cjson_version")"
  echo "LZMA=$(prefix xz-utils "$xz_version")"
} >"$deps/paths.env"
