#!/usr/bin/env bash
# Each layer of src/ includes only itself and the layers below it:
#   core < ui < screens < app
# Prints every include that reaches upwards and fails if there is one.
set -euo pipefail
src="${1:?usage: check_layers.sh SRC_DIR}"
declare -A rank=([core]=0 [ui]=1 [screens]=2 [app]=3)
bad=0
for layer in core ui screens app; do
  [ -d "$src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$text")
    [ -n "${rank[$target]+x}" ] || continue
    if [ "${rank[$target]}" -gt "${rank[$layer]}" ]; then
      echo "$file:$line: $layer includes $target: $text"
      bad=1
    fi
  done < <(grep -rnE '^\s*#\s*include\s+"[a-z]+/' "$src/$layer" || true)
done
# The core library is Qt Core only.
if grep -rnE '#\s*include\s+<Q(Widget|Application|Painter|Printer|Font|Color|Label|Dialog|Gui)' "$src/core"; then
  echo "core includes a GUI header"
  bad=1
fi
exit $bad
