#!/usr/bin/env bash
# Install what is missing, build, and start Kovanta.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/kovanta"
