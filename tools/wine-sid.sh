#!/bin/sh
# Runs the kit's Windows programs here, the 32-bit ones too, although the
# kernel cannot run 32-bit code: Debian sid's wine runs 32-bit programs inside
# a 64-bit process (wine's WoW64 mode). That wine needs a newer C library
# than this system's, so it lives in a Debian sid root of its own, made once
# and kept in a cache folder outside the source tree. Both Windows builds'
# suites run under it, so that they meet one wine.
#
#   tools/wine-sid.sh setup             make the root (once) and its prefix
#   tools/wine-sid.sh run PROG [ARG...] run PROG under the root's wine, in the
#                                       current directory (the emulator of the
#                                       Windows builds' tests)
#   tools/wine-sid.sh suite [PRESET]    setup, then `ctest --preset PRESET`
#                                       (default mingw-i686) with one
#                                       wineserver for the whole run
#   tools/wine-sid.sh remove            delete the root
#
# The root is $KIT_WINE_ROOT, by default ~/.cache/pelmora-kit/wine-sid
# (about 3 GB). Everything here needs root: debootstrap, chroot and mounts.
# The mounts (/proc, /dev, the source tree and the current directory, each at
# its own absolute path, so paths need no translation) are made in a private
# mount namespace of each run: they vanish with it, also when a run fails or
# is interrupted, and the host's mount table never sees them.
set -eu

me=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
cache=${cache:-/var/cache}
root=${KIT_WINE_ROOT:-$cache/pelmora-kit/wine-sid}
prefix=/root/.wine-kit  # the wine prefix, inside the root
xdg=/run/kit-xdg        # wine's XDG_RUNTIME_DIR, inside the root

die() {
  echo "wine-sid: $*" >&2
  exit 1
}

need_root() {
  [ "$(id -u)" = 0 ] || die "needs root (debootstrap, chroot and mounts); run it as root"
  command -v unshare >/dev/null 2>&1 || die "unshare (util-linux) is missing"
}

# The Debian mirror that apt uses on this machine (not the security one).
mirror() {
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { uri = ""; suites = ""
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^URIs:/) { uri = $i; sub(/^URIs:[ \t]*/, "", uri); sub(/[ \t].*/, "", uri) }
               if ($i ~ /^Suites:/) suites = $i
             }
             if (uri != "" && suites !~ /security/) print uri }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n 's/^deb[ \t]\+\(\[[^]]*\][ \t]\+\)\?\([^ \t]\+\)[ \t]\+\([^ \t]\+\).*/\2 \3/p' "$f" |
        awk '$2 !~ /security/ { print $1 }'
    done
  } | head -n 1
}

# Runs "$@" in a private mount namespace with the root's /proc, /dev and the
# bind-mounted trees in place.
in_namespace() {
  exec env KIT_WINE_NAMESPACE=private unshare --mount --propagation private "$me" _mounted "$@"
}

# "$@" in a private mount namespace of its own, waited for.
namespaced() {
  env KIT_WINE_NAMESPACE=private unshare --mount --propagation private "$me" _mounted "$@"
}

mount_all() {
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  for dir in "$source_dir" "$(pwd -P)"; do
    case $dir in /) continue ;; esac
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
  done
}

# wine's own environment inside the root. wine maps a Windows name to a
# Unix one through the locale: without one (a fresh machine, env -i) it
# cannot make a name beyond ASCII, so the locale is one that holds every
# name (C.UTF-8, which Debian has without the locales package).
wine_env() {
  echo "WINEPREFIX=$prefix WINEDEBUG=-all XDG_RUNTIME_DIR=$xdg WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8 LC_ALL=C.UTF-8"
}

wineserver_path() {
  for f in "$root"/usr/lib/wine/wineserver "$root"/usr/lib/wine/wineserver64 \
           "$root"/usr/lib/*/wine/wineserver; do
    [ -x "$f" ] && { echo "${f#"$root"}"; return; }
  done
  die "no wineserver in $root"
}

setup() {
  need_root
  if [ -f "$root/.kit-ready" ]; then
    echo "wine-sid: the root is ready at $root"
    return
  fi
  command -v debootstrap >/dev/null 2>&1 ||
    { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap; } ||
    die "debootstrap is missing and could not be installed"
  url=$(mirror)
  [ -n "$url" ] || die "no Debian mirror in apt's sources (/etc/apt/sources.list*): debootstrap needs one"
  echo "wine-sid: making a Debian sid root at $root from $url (about 2 minutes, 3 GB)"
  rm -rf "$root.part"
  mkdir -p "$(dirname "$root")"
  debootstrap --variant=minbase sid "$root.part" "$url" > "$root.log" 2>&1 ||
    { tail -n 20 "$root.log" >&2; die "debootstrap failed (log: $root.log)"; }
  # sid's Release file may be past its Valid-Until date on a mirror snapshot.
  echo 'Acquire::Check-Valid-Until "false";' > "$root.part/etc/apt/apt.conf.d/99kit-valid-until"
  mv "$root.part" "$root"
  namespaced _install >> "$root.log" 2>&1 ||
    { tail -n 20 "$root.log" >&2; die "installing wine in the root failed (log: $root.log)"; }
  touch "$root/.kit-ready"
  echo "wine-sid: ready"
}

# Inside the namespace: install wine and make the prefix.
install_wine() {
  chroot "$root" apt-get update -q
  chroot "$root" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends wine wine64
  chroot "$root" apt-get clean  # the downloaded packages are not needed again
  chroot "$root" sh -c "mkdir -p -m 0700 $xdg && env $(wine_env) wine wineboot -i" >/dev/null 2>&1 ||
    die "wineboot failed in the root"
  chroot "$root" sh -c "env $(wine_env) wine --version"
}

run() {
  [ $# -ge 1 ] || die "usage: tools/wine-sid.sh run PROGRAM [ARG...]"
  need_root
  [ -f "$root/.kit-ready" ] || die "no root at $root: run 'sh tools/wine-sid.sh setup' first"
  # A server that outlives each program by a minute spares every test the
  # start of wine's own services, then ends by itself.
  [ -n "$(servers)" ] || start_server -p60
  in_namespace _run "$@"
}

# Inside the namespace: run the program in the same directory.
run_mounted() {
  dir=$(pwd -P)
  exec chroot "$root" /usr/bin/env $(wine_env) /bin/sh -c \
    'mkdir -p -m 0700 "$XDG_RUNTIME_DIR" && cd "$1" && shift && exec wine "$@"' sh "$dir" "$@"
}

# The wineservers of this root that are running now.
servers() {
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] || continue
    case $(cat "$p/comm" 2>/dev/null) in wineserver*) echo "${p#/proc/}" ;; esac
  done
}

# Starts a wineserver with the given persistence, then wine's own services
# (with no output streams of a test to hold open), so that no program under
# test starts them and passes its streams on to them.
start_server() {
  namespaced _exec env $(wine_env) "$(wineserver_path)" "$1" </dev/null >/dev/null 2>&1 || true
  (cd / && namespaced _run cmd /c exit) </dev/null >/dev/null 2>&1 || true
}

stop_server() {
  namespaced _exec env $(wine_env) "$(wineserver_path)" -k </dev/null >/dev/null 2>&1 || true
}

suite() {
  preset=${1:-mingw-i686}
  setup
  if [ -z "$(servers)" ]; then
    # One server for the whole run, ended at its end, also when a test fails
    # or the run is interrupted; a server found running is left alone.
    trap 'stop_server' EXIT
    trap 'exit 130' INT TERM
    start_server -p
  fi
  (cd "$source_dir" && ctest --preset "$preset")
}

remove() {
  need_root
  [ -z "$(servers)" ] || die "a wineserver of the root is running; stop it first"
  rm -rf "$root" "$root.part" "$root.log"
  echo "wine-sid: removed $root"
}

case ${1:-} in
  setup) setup ;;
  run) shift; run "$@" ;;
  suite) shift; suite "$@" ;;
  remove) remove ;;
  _mounted)
    # Internal: the rest of a command, inside the private mount namespace
    # (never in the host's, where the mounts would stay).
    [ "${KIT_WINE_NAMESPACE:-}" = private ] || die "_mounted runs only inside unshare"
    shift
    mount_all
    what=$1
    shift
    case $what in
      _install) install_wine ;;
      _run) run_mounted "$@" ;;
      _exec) exec chroot "$root" "$@" ;;
    esac
    ;;
  *) die "usage: tools/wine-sid.sh setup | run PROGRAM [ARG...] | suite [PRESET] | remove" ;;
esac
