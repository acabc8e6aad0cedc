#!/usr/bin/env bash
# Run from the repository root after a build.
set -euo pipefail
mkdir -p out
# Checks the description and says what is wrong, with its JSON path.
build/tools/imb-pack/imb-pack --check data/sample/building.json
# Writes the blob an app hands to jniParseBuildingData.
build/tools/imb-pack/imb-pack data/sample/building.json out/my-mall.imb
# Reads it back with the engine's decoder: building, floors, first shops.
build/tools/imb-info/imb-info --shops 2 out/my-mall.imb
