# Sourced by the bench scripts that run the app. Makes a scratch folder `work` with a home and a
# runtime folder for the app (`appEnv`: env with HOME and XDG_* pointing there; the script adds
# the platform), and on exit ends the app (`appPid`) and every pid the script put in `started`,
# then removes the folder.
#
#   source "$here/../scratch-app.sh" <name of the folder, after orvalis->
work=$(mktemp -d "/var/tmp/orvalis-$1.XXXXXX")
started=()
appPid=

cleanup() {
    if [[ -n $appPid ]]; then kill "$appPid" 2>/dev/null || true; wait "$appPid" 2>/dev/null || true; fi
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
appEnv=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
        XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run")
