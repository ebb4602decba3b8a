#!/usr/bin/env bash
# Each layer of src/ includes only itself and the layers below it:
#   core < formats < models < ui < screens < app
# Prints every include that reaches upwards and fails if there is one.
set -euo pipefail
src="${1:?usage: check_layers.sh SRC_DIR}"
declare -A rank=([core]=0 [formats]=1 [models]=2 [ui]=3 [screens]=4 [app]=5)
bad=0
for layer in core formats models ui screens app; do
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
# The model and the formats are Qt Core only; the item models know Qt Gui (colours, fonts) but
# no widget.
gui='#\s*include\s+<Q(Widget|Application|Painter|Printer|Font|Color|Label|Dialog|Gui|tWidgets|tGui)'
widgets='#\s*include\s+<Q(Widget|Application|Label|Dialog|PushButton|LineEdit|TableView|tWidgets)\b'
for layer in core formats; do
  if grep -rnE "$gui" "$src/$layer"; then
    echo "$layer includes a GUI header"
    bad=1
  fi
done
if [ -d "$src/models" ] && grep -rnE "$widgets" "$src/models"; then
  echo "models includes a widget header"
  bad=1
fi
exit $bad
