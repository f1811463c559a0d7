#!/bin/sh
# What a launcher costs when it is a shell script.
exec "$(dirname "$(readlink -f "$0")")/vorn" "$@"
