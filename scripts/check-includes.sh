#!/usr/bin/env bash
# Checks who includes whom, by the rules in docs/CONTRIBUTING.md:
# - the core library from the bottom up: platform/ → models/ → catalog/ and
#   device/ → install/; a folder includes its own files and folders below it;
# - the widgets: theme/ includes only theme/; widgets/ only theme/ and widgets/;
#   a feature (catalog/, pen/, transfer/, help/, frame/) never includes page/.
# Prints each include that breaks a rule and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import pathlib, re, sys

core_rank = {"platform": 0, "models": 1, "catalog": 2, "device": 2, "install": 3}
features = {"catalog", "pen", "transfer", "help", "frame"}
ui_allowed = {"theme": {"theme"}, "widgets": {"theme", "widgets"}}
include = re.compile(r'^#include "([a-z_]+)/([a-z_/]+\.h)"', re.M)
broken = []

def allowed(layer, folder, target):
    if layer == "core":
        return target == folder or core_rank[target] < core_rank[folder]
    if target not in ui_allowed.get(folder, {target}):
        return False
    return not (folder in features and target == "page")

for layer, root in (("core", "zuvo_core/src"), ("ui", "app/ui")):
    for path in sorted(pathlib.Path(root).rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == pathlib.Path(root):
            continue
        folder = path.relative_to(root).parts[0]
        for top, rest in include.findall(path.read_text()):
            target = rest.split("/")[0] if layer == "ui" and top == "ui" else top
            if layer == "ui" and top != "ui":
                continue
            if layer == "core" and target not in core_rank:
                continue
            if not allowed(layer, folder, target):
                broken.append(f"{path}: includes {top}/{rest}")

for line in broken:
    print(line)
print(f"check-includes: {len(broken)} include(s) against the rules")
sys.exit(1 if broken else 0)
PY
