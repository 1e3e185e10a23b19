#!/usr/bin/env bash
# Installs the packages the game needs to build and run, builds the game alone, without its
# tests (./build.sh --game), and installs it so a player can start it from a desktop menu or
# as `quillfen`: the program, its desktop entry, icons, AppStream metadata and manual page.
# Safe to run again.
#   ./setup.sh            as root or through sudo: for everyone, under /usr/local;
#                         a user without either: for that user alone, under ~/.local
#   ./setup.sh --user     for this user alone, under ~/.local, even with sudo at hand
#   ./setup.sh --remove   removes what the last install from this build put in place
# It ends with an error, and says why, whenever `quillfen` would not start afterwards.
set -euo pipefail
cd "$(dirname "$0")"

say() { echo "setup.sh: $*"; }
die() { echo "setup.sh: $*" >&2; exit 1; }

mode=auto
case "${1:-}" in
  "") ;;
  --user) mode=user ;;
  --remove) mode=remove ;;
  *) die "unknown option '$1' (use --user, --remove or nothing)" ;;
esac

manifest=build/install_manifest.txt

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup.sh: this needs root, and there is no sudo here" >&2
    return 1
  fi
}

if [ "$mode" = remove ]; then
  [ -f "$manifest" ] || die "nothing to remove: no install was made from ./build (there is no $manifest)"
  bin=$(grep -m1 '/bin/quillfen$' "$manifest" || true)
  [ -n "$bin" ] || die "$manifest does not list the program; remove the files it lists by hand"
  prefix=${bin%/bin/quillfen}
  remove=(cmake -DMANIFEST="$PWD/$manifest" -DBINDIR=bin -P tools/uninstall.cmake)
  if [ -w "$prefix/bin" ]; then "${remove[@]}" >/dev/null; else as_root "${remove[@]}" >/dev/null; fi
  rm -f "$manifest"
  say "removed the game from $prefix"
  exit 0
fi

./build.sh --game

# Where to install: for everyone when we are root or sudo lets us, else for this user.
if [ "$mode" = auto ]; then
  if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; then mode=system; else mode=user; fi
fi
if [ "$mode" = system ]; then
  prefix=/usr/local
  if as_root cmake --install build --prefix "$prefix" >/dev/null; then
    # The manifest belongs to whoever built, so a later install or --remove can rewrite it.
    [ "$(id -u)" -eq 0 ] || sudo chown "$(id -u):$(id -g)" "$manifest"
  else
    say "the install for everyone under $prefix did not work (see above); installing for you alone instead"
    mode=user
  fi
fi
if [ "$mode" = user ]; then
  [ -n "${HOME:-}" ] && [ -d "$HOME" ] || die "HOME is not set to a folder, so there is nowhere to install for you"
  prefix=$HOME/.local
  cmake --install build --prefix "$prefix" >/dev/null \
    || die "the install under $prefix did not work (see above); the game is built in ./build/quillfen"
  # A desktop menu may start with a PATH that lacks ~/.local/bin: the entry names the program
  # by its full path where that path needs no quoting.
  entry=$prefix/share/applications/org.example.quillfen.desktop
  if [[ "$prefix" =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    sed -i "s|^Exec=quillfen\$|Exec=$prefix/bin/quillfen|" "$entry"
  fi
fi

installed=$prefix/bin/quillfen
[ -x "$installed" ] || die "the install did not put the program at $installed"
if [ "$mode" = system ]; then
  say "installed for everyone under $prefix: $installed, its desktop entry, icons, metadata and manual page"
else
  say "installed for you alone under $prefix: $installed, its desktop entry, icons, metadata and manual page"
fi

# `quillfen` must now start this program.
found=$(command -v quillfen || true)
if [ "$found" != "$installed" ]; then
  if [ -z "$found" ]; then
    echo "setup.sh: $prefix/bin is not on your PATH, so the command quillfen is not found yet." >&2
    if [ "$mode" = user ]; then
      echo "setup.sh: Debian's ~/.profile puts ~/.local/bin on PATH at login once the folder exists," >&2
      echo "setup.sh: so it is there after you log out and in again.  To put it there now (the first" >&2
      echo "setup.sh: line) and in every new shell (the second):" >&2
      echo "setup.sh:     export PATH=\"\$HOME/.local/bin:\$PATH\"" >&2
      echo "setup.sh:     echo 'export PATH=\"\$HOME/.local/bin:\$PATH\"' >> ~/.bashrc" >&2
    else
      echo "setup.sh: add it for this shell with:  export PATH=\"$prefix/bin:\$PATH\"" >&2
    fi
    echo "setup.sh: until then start the game as $installed" >&2
  else
    echo "setup.sh: the command quillfen starts $found, which comes before $installed on your PATH;" >&2
    echo "setup.sh: remove that one, or start the game as $installed" >&2
  fi
  exit 1
fi
