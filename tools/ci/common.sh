# Sourced by the stage scripts: the project root as working directory, the job count, and the
# installation of missing Debian packages (as root only).
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

# Installs the Debian packages among "$@" that are missing. Returns 1 if some are missing and
# this is no root shell.
apt_install() {
  local need=() pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
  ((${#need[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing Debian packages: ${need[*]} (run as root to install them)" >&2
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
}
