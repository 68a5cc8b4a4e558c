#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are missing: those of
# the sections named as arguments (run, test, bench), or of every section
# without arguments. Run by run.sh and test.sh; exits non-zero naming what
# failed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list="$here/packages.txt"
wanted=" $* "

pkgs=()
section=""
while IFS= read -r line; do
  pkg=${line%%#*}
  pkg=${pkg//[[:space:]]/}
  [ -n "$pkg" ] || continue
  if [[ $pkg == \[*\] ]]; then
    section=${pkg:1:-1}
    continue
  fi
  if [ $# -eq 0 ] || [[ $wanted == *" $section "* ]]; then
    pkgs+=("$pkg")
  fi
done < "$list"

# One query for all: the installed ones are listed as "name ok".
installed=" $({ dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${pkgs[@]}" 2>/dev/null || true; } |
              awk '$2 ~ /^ii/ {print $1}' | tr '\n' ' ') "
missing=()
for pkg in "${pkgs[@]}"; do
  [[ $installed == *" $pkg "* ]] || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get update -qq; then
  echo "apt-get update failed; cannot install: ${missing[*]}" >&2
  exit 1
fi
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "could not install: ${missing[*]}" >&2
  exit 1
fi
