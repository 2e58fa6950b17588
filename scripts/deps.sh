# Installs the Debian packages the build needs when any is missing (as root, or through sudo).
# Sourced by ./run and ./test. fonts-liberation2 holds the faces the program draws with (loaded
# by file); poppler-utils reads the printed reports back in the tests.
veltrix_packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
                  libbenchmark-dev tzdata qt6-base-dev qtkeychain-qt6-dev libcli11-dev
                  qt6-multimedia-dev hyperfine fonts-liberation2 poppler-utils)

veltrix_install_deps() {
  local missing=()
  local pkg
  for pkg in "${veltrix_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds one build folder: veltrix_build DIR [cmake options...]
veltrix_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir"
}
