#!/bin/sh
# Runs a checking tool and fails when it fails or says anything at all, as groff and mandoc do not
# fail on a warning. Usage: says_nothing.sh TOOL [ARGUMENT...].
said=$("$@" 2>&1) && [ -z "$said" ] && exit 0
printf '%s\n' "$said"
exit 1
