#!/bin/sh
# Runs a checking tool and fails when it fails or says anything at all, as groff and mandoc do not
# fail on a warning. Usage: says_nothing.sh DEBIAN-PACKAGE TOOL [ARGUMENT...]. Where the tool is
# missing, the check is skipped (status 77) and names the package that brings it.
package=$1
shift
if ! command -v "$1" >/dev/null; then
  echo "skipped: no $1 here: apt-get install $package"
  exit 77
fi
said=$("$@" 2>&1) && [ -z "$said" ] && exit 0
printf '%s\n' "$said"
exit 1
