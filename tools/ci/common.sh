# Sourced by the stage scripts: the project root as working directory, the job count, the Debian
# packages of each stage and their installation (as root only), and the venvs' packages.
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

# The Debian packages, by what needs them. tools/ci/system_packages.sh installs them all before
# .ci/run compiles anything (an install can upgrade libc6-dev under a running compile); a stage
# run on its own installs what it needs if it is missing.
deb_required=(g++ make libgtest-dev faketime clang-format)
deb_clang=(clang-16 libclang-rt-16-dev)  # the fuzzers' compiler, when find_clang finds none
deb_valgrind=(valgrind)                  # tools/ci/valgrind.sh; skipped without it
deb_node=(nodejs)                        # pyright's runtime (tools/ci/typing.sh); skipped without

# Prints the clang++ that builds the fuzzers, or returns 1: libFuzzer and std::source_location
# together need clang 15 or later, with its libFuzzer runtime.
find_clang() {
  local v
  for v in 19 18 17 16 15; do
    if command -v "clang++-$v" >/dev/null 2>&1 &&
       [ -n "$(find "/usr/lib/llvm-$v/lib/clang" -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null)" ]; then
      echo "clang++-$v"
      return 0
    fi
  done
  return 1
}

# pip install, quietly; packages' byte code is compiled when they are first imported, not at
# install time (most of a large package's modules are never imported here). Wheels only: the
# installs run beside apt-get, and a package built from source would compile beside it.
pip_install() {
  local python=$1
  shift
  "$python" -m pip install -q --disable-pip-version-check --no-compile --only-binary=:all: "$@"
}

# The venvs of the CI run, each with its requirements file: NAME -> directory and file.
# build/venv, the test venv (the plain module, every test suite, style and docs tools);
# build/venv-asan, the same packages for the instrumented modules (tools/ci/sanitize.sh);
# build/venv-wheel, the wheel of tools/ci/packaging.sh with the type checkers and the extras.
venv_dir() {
  case "$1" in
    test) echo "$root/build/venv" ;;
    asan) echo "$root/build/venv-asan" ;;
    wheel) echo "$root/build/venv-wheel" ;;
    *) echo "unknown venv '$1' (test, asan or wheel)" >&2; return 2 ;;
  esac
}
venv_requirements() {
  case "$1" in
    test | asan) echo "$root/tests/requirements.txt" ;;
    wheel) echo "$root/tools/ci/wheel_requirements.txt" ;;
    *) echo "unknown venv '$1' (test, asan or wheel)" >&2; return 2 ;;
  esac
}
# A venv records the requirements it was filled from; a stage whose venv already holds them
# installs nothing.
venv_stamp() { echo "$(venv_dir "$1")/korvane-requirements.txt"; }
venv_ready() {
  local stamp
  stamp=$(venv_stamp "$1") || return 2
  [ -x "$(venv_dir "$1")/bin/python" ] && cmp -s "$stamp" "$(venv_requirements "$1")"
}
# ensure_venv NAME...: makes and fills the venvs that are not ready (tools/ci/python_env.sh).
ensure_venv() {
  local name missing=()
  for name in "$@"; do venv_ready "$name" || missing+=("$name"); done
  ((${#missing[@]} == 0)) || "$root/tools/ci/python_env.sh" "${missing[@]}"
}
