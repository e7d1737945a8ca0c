#!/usr/bin/env bash
# Fails when an include points up a layer or into the Linux backend from outside the places
# allowed to choose it, or when code above the platform calls what only the backend defines.
# Layers, bottom to top:
#   Helper/Shared → platform → core (app/Core, app/Sensors, app/Audio, Shared) → app/Model
#   → app/UI → app/App (the composition root)
set -uo pipefail
root="${1:?usage: check-layers.sh SOURCE_ROOT}"
cd "$root" || exit 2

failures=0
# forbid FOLDERS... -- PATTERN WHY
forbid() {
    local folders=() pattern why
    while [ "$1" != "--" ]; do folders+=("$1"); shift; done
    shift
    pattern="$1" why="$2"
    local existing=()
    for folder in "${folders[@]}"; do [ -e "$folder" ] && existing+=("$folder"); done
    [ ${#existing[@]} -eq 0 ] && return
    local found
    found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "${existing[@]}" || true)
    if [ -n "$found" ]; then
        echo "$why:"
        echo "$found"
        failures=$((failures + 1))
    fi
}

core=(app/Core app/Sensors app/Audio Shared)

forbid Helper/Shared -- '#include ["<](platform/|app/|Shared/|Q)' \
    "the helper's shared code is plain C++ below every other layer"
forbid platform/*.h platform/*.cpp platform/runtime platform/fake -- '#include "(app/|Shared/|platform/linux/)' \
    "the platform interfaces and fakes know no layer above them and no backend"
forbid platform/linux -- '#include "(app/|Shared/|platform/fake/)' \
    "the Linux backend knows no layer above the platform"
forbid platform/linux/kernelfiles -- '#include "platform/linux/[^k]' \
    "the /proc and /sys file readers stand below every other backend folder"
forbid platform/linux/sysfs -- '#include "platform/linux/machine/' \
    "the sysfs inventories stand below the machine readers that use them"
forbid "${core[@]}" -- '#include "(platform/linux/|platform/fake/|app/Model/|app/UI/|app/App/)' \
    "the core reaches the machine only through platform interfaces"
forbid "${core[@]}" app/Model -- '#include <Q(Widget|Dialog|Label|PushButton|Painter|Menu|SystemTrayIcon)' \
    "the core and the models do not draw"
forbid app/Model -- '#include "(platform/linux/|platform/fake/|app/UI/|app/App/)' \
    "the models read the core and platform interfaces only"
forbid app/UI -- '#include "(platform/linux/|platform/fake/|app/App/)' \
    "views read the models; the composition root chooses the machine's parts"
forbid OrvalisWidget/Components OrvalisWidget/Views OrvalisWidget/Provider -- \
    '#include "(app/Model/|app/App/|app/UI/[^K]|app/Sensors/|app/Audio/|app/Core/[^V]|app/Core/Values/[^L]|platform/linux/|platform/fake/)' \
    "the widget's views draw from the snapshot alone: the painting kit and the texts, no app core or model"

# Members of the platform interfaces that only the Linux backend defines (a system() accessor,
# say): calling one links the backend in without including any of its headers, so only the
# composition root may.
interfaces=$(sed -nE 's/^(class|struct|namespace) ([A-Z][A-Za-z0-9]*)( final)?( *[:{].*)?$/\2/p' platform/*.h | sort -u)
linux_only=$(grep -rhE '^[A-Za-z][^=;(]*[^A-Za-z0-9_:][A-Z][A-Za-z0-9]*::[A-Za-z0-9_]+\([^;]*$' platform/linux \
                 --include='*.cpp' | grep -oE '[A-Z][A-Za-z0-9]*::[A-Za-z0-9_]+\(' | tr -d '(' | sort -u |
             while IFS= read -r member; do
                 grep -qx "${member%%::*}" <<<"$interfaces" && echo "$member"
             done | paste -sd'|')
if [ -n "$linux_only" ]; then
    found=$(grep -rnE --include='*.h' --include='*.cpp' "[^A-Za-z0-9_](${linux_only})\(" \
                "${core[@]}" app/Model app/UI 2>/dev/null || true)
    if [ -n "$found" ]; then
        echo "the core, the models and the views are handed their machine services by app/App/Wiring:"
        echo "$found"
        failures=$((failures + 1))
    fi
fi

if [ $failures -gt 0 ]; then
    echo "$failures layer rule(s) broken"
    exit 1
fi
echo "layers: every include points down"
