# Sourced by the stage scripts: the project root as working directory, the job count, and the
# installation of missing Debian packages (as root only).
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=$PWD
# KORVANE_JOBS sets the job count of builds and test runs (.ci/run halves it for a build that
# runs beside another).
jobs=${KORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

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
  # Stages may run side by side: wait for another's apt-get instead of failing on its lock.
  local wait=(-o DPkg::Lock::Timeout=600)
  DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq --no-install-recommends \
    "${need[@]}"
}

# pip install, quietly; packages' byte code is compiled when they are first imported, not at
# install time (most of a large package's modules are never imported here).
pip_install() {
  local python=$1
  shift
  "$python" -m pip install -q --disable-pip-version-check --no-compile "$@"
}
