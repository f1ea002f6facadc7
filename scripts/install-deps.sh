#!/usr/bin/env bash
# Installs what building and testing trund needs on Debian, when missing.
set -euo pipefail
packages=(cmake g++ make pkg-config dpkg-dev libgtest-dev libzip-dev libdeflate-dev python3 python3-pyte tmux
  unzip zip pigz strace faketime lintian clang-14 libclang-rt-14-dev
  g++-multilib dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
