#!/usr/bin/env bash
# Fetches earcut's header (include/mapbox/earcut.hpp, ISC licence), the
# triangulation benchmark's baseline, from Debian's source package
# python-mapbox-earcut, pinned to the version below, into
# DEST/earcut-<version>/include, and prints that directory. A directory that
# already holds the header is used as it is, so it is fetched once per build
# folder. The header is never part of the repository.
#
#   bench/triangulation/fetch-earcut.sh DEST
#
# Needs the deb-src entries that `scripts/setup bench` (or `web`) adds.
set -euo pipefail

version=1.0.1-2
dest=$(realpath -m "$1")
dir="$dest/earcut-$version"
if [ -f "$dir/include/mapbox/earcut.hpp" ]; then
  echo "$dir/include"
  exit 0
fi
mkdir -p "$dest"
work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt warns that root downloads without its sandbox user; nothing else is said.
(cd "$work" && apt-get source --download-only -qq "python-mapbox-earcut=$version" 2>&1 |
  grep -v 'Download is performed unsandboxed' >&2 || true)
dsc="$work/python-mapbox-earcut_$version.dsc"
if [ ! -f "$dsc" ]; then
  echo "fetch-earcut: apt-get source python-mapbox-earcut=$version failed (is the deb-src entry of scripts/setup bench there?)" >&2
  exit 1
fi
dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null
header="$work/src/include/mapbox/earcut.hpp"
if [ ! -f "$header" ]; then
  echo "fetch-earcut: the source package holds no include/mapbox/earcut.hpp" >&2
  exit 1
fi
mkdir -p "$dir/include/mapbox"
cp "$header" "$dir/include/mapbox/earcut.hpp"
# Its copyright and licence travel with it.
cp "$work/src/debian/copyright" "$dir/copyright"
echo "$dir/include"
