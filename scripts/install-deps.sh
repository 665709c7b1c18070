#!/bin/sh
# Installs every Debian package the build, the tests, the benchmarks, the demo and the Debian
# package (dpkg-shlibdeps, file) need.
# Idempotent and quiet: packages already present are skipped, apt-get update runs at most once.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git clang-format dpkg-dev file ccache \
  libmariadb-dev mariadb-server mariadb-client \
  libpcre2-dev libssh-dev nettle-dev libfmt-dev nlohmann-json3-dev libssl-dev openssl \
  qt6-base-dev libgl-dev qt6-qpa-plugins fonts-dejavu-core xvfb xauth \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  openssh-server locales xdg-utils procps time cron"

missing=""
for pkg in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

if [ -n "$missing" ]; then
  echo "install-deps: installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  # The packaged server must not start as a system service: tests run their own instances.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod 755 /usr/sbin/policy-rc.d
    REMOVE_POLICY=1
  fi
  $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
  if [ "${REMOVE_POLICY:-0}" = "1" ]; then $SUDO rm -f /usr/sbin/policy-rc.d; fi
fi

# Locales used by the locale-dependent tests.
for loc in de_DE.UTF-8 en_US.UTF-8; do
  if ! locale -a 2>/dev/null | grep -qi "^$(echo "$loc" | sed 's/UTF-8/utf8/')$"; then
    $SUDO sed -i "s/^# *\($loc UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc UTF-8" /etc/locale.gen || echo "$loc UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    NEED_LOCALE_GEN=1
  fi
done
if [ "${NEED_LOCALE_GEN:-0}" = "1" ]; then $SUDO locale-gen >/dev/null; fi
echo "install-deps: all packages present"
