#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and packs it into
# build/deb/tarvo-studio_<version>_<arch>.deb, which `apt install ./build/deb/...` installs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A package left from an earlier version would be mistaken for this one.
rm -f build/deb/tarvo-studio_*.deb
cmake --workflow --preset deb
deb=$(ls build/deb/tarvo-studio_*.deb)
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "$deb"
