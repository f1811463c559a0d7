#!/bin/sh
# run_fuzzer.sh FUZZER FOUND_DIRECTORY CORPUS SECONDS
# Runs FUZZER from CORPUS for VORN_CLI_FUZZ_SECONDS, when the environment sets it, or else for
# SECONDS, the cache variable of the same name. What it finds goes to FOUND_DIRECTORY, emptied
# first, never back into the corpus.
set -eu
seconds=${VORN_CLI_FUZZ_SECONDS:-$4}
case $seconds in
'' | *[!0-9]* | 0)
    echo "VORN_CLI_FUZZ_SECONDS must be a whole number of seconds above 0, not '$seconds'" >&2
    exit 2
    ;;
esac
echo "fuzzing ${1##*/} for $seconds seconds"
rm -rf "$2"
mkdir -p "$2"
exec "$1" -max_total_time="$seconds" -print_final_stats=1 "$2" "$3"
