#!/usr/bin/env bash
# Builds the decoder fuzzers with clang and libFuzzer and runs each for a short while.
# Not part of the main build or CI.   usage: tests/fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
cxx=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$cxx" ]; then
    echo "clang++ not found; fuzzers not built" >&2
    exit 0
fi
out=build/fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)
qt=$(pkg-config --cflags --libs Qt6Core)

"$cxx" "${flags[@]}" tests/fuzz/UsageBlobFuzzer.cpp Helper/Shared/Rusage/RusageSample.cpp -o "$out/usage_blob"
"$cxx" "${flags[@]}" tests/fuzz/HelperWireFuzzer.cpp Helper/Shared/Wire/HelperWire.cpp \
    Helper/Shared/Rusage/RusageService.cpp Helper/Shared/Rusage/RusageSample.cpp \
    Helper/Shared/Rusage/LinuxUsageReader.cpp Helper/Shared/Rusage/ProcDir.cpp \
    Helper/Shared/Rusage/ProcStat.cpp -o "$out/helper_wire"
"$cxx" "${flags[@]}" tests/fuzz/RequestFrameReaderFuzzer.cpp Helper/Daemon/RequestFrameReader.cpp \
    Helper/Shared/Wire/HelperWire.cpp Helper/Shared/Rusage/RusageService.cpp Helper/Shared/Rusage/RusageSample.cpp \
    Helper/Shared/Rusage/LinuxUsageReader.cpp Helper/Shared/Rusage/ProcDir.cpp \
    Helper/Shared/Rusage/ProcStat.cpp -o "$out/request_frames"
# shellcheck disable=SC2086
"$cxx" "${flags[@]}" -fPIC tests/fuzz/WidgetJsonFuzzer.cpp Shared/Widget/WidgetSnapshot.cpp $qt -o "$out/widget_json"

status=0
for target in usage_blob helper_wire request_frames widget_json; do
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    echo "== $target (${seconds}s)"
    if ! "$out/$target" -max_total_time="$seconds" -max_len=65536 -artifact_prefix="$out/$target-" \
        "$corpus" "tests/fuzz/seeds/$target" 2>"$out/$target.log"; then
        status=1
        echo "   found a failure; see $out/$target.log"
    fi
    grep -E '^#[0-9]+.*DONE|^Done' "$out/$target.log" | tail -1 || true
done
exit $status
