#!/usr/bin/env bash
# The browser benchmark rows: page load to first frame and to settled labels
# for the sample and for the synthetic building of 10 floors of 2,000 shops
# (imb-pack --generate 1), against the native path in the same run, and the
# module's compressed size. Builds the page (scripts/web) and uses the native
# build in IM_NATIVE_BUILD (default build-release, which scripts/bench
# builds). Writes out/bench/web.txt and out/bench/web.json.
#
#   bench/web/run.sh [ROUNDS]      (default 5 rounds of each)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

native=${IM_NATIVE_BUILD:-build-release}
rounds=${1:-5}
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" -j 4 --target im_web_reference imb-pack >/dev/null
IM_NATIVE_BUILD=$native scripts/web >/dev/null

mkdir -p out/bench out/web/bench
cp out/web/data/sample.imb out/web/bench/sample.imb
if [ ! -s out/web/bench/large.imb ]; then
  "$native/tools/imb-pack/imb-pack" --generate 1 out/web/bench/large.imb
fi
# llvmpipe starts a thread per CPU unless told otherwise (as scripts/bench).
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
node bench/web/page-bench.js out/web "$native/bench/web/im_web_reference" data/sample "$rounds" \
  sample=out/web/bench/sample.imb large=out/web/bench/large.imb \
  2> >(tail -n 1 >out/bench/web.json) | tee out/bench/web.txt
