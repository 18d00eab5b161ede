#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the test servers need.
# The one list of packages: add new ones here, nowhere else.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git lld
  libfmt-dev nettle-dev libpcre2-dev
  libsqlite3-dev sqlite3 libpq-dev libmariadb-dev firebird-dev libfbclient2
  unixodbc-dev unixodbc libsqliteodbc tdsodbc odbc-mdbtools
  libssh-dev
  libgtest-dev libgmock-dev
  # sanitizer and fuzz builds
  clang libclang-rt-14-dev
  # desktop
  qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev xvfb xauth
  qt6-image-formats-plugins libqt6svg6
  # test servers and their clients
  postgresql-15 postgresql-client-15 mariadb-server mariadb-client
  firebird3.0-server firebird3.0-utils openssh-server openssh-client iproute2 procps
  openssl
  # independent readers used by tests and benchmarks
  python3-dbf time unrtf
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
# Firebird's package asks for a SYSDBA password; our tests run their own server.
echo "firebird3.0-server shared/firebird/enabled boolean false" | $SUDO debconf-set-selections 2>/dev/null || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
