#!/usr/bin/env bash
# The game as a desktop citizen: installs the build into a temporary DESTDIR and checks that
# every file lies where the freedesktop and Debian conventions put it and nothing else is
# installed; validates the desktop entry (desktop-file-validate), the AppStream metadata
# (appstreamcli, offline, strict) and the manual page (installed as it is, compressed in the package; groff with every warning on, and the
# NAME line man's index reads); removes the install again with the uninstall script and
# checks nothing of it is left; then makes the Debian package with cpack and checks its name,
# its dependencies worked out from the program, its files, and lintian's verdict (no error,
# no warning).
#   tests/package/package_test.sh SOURCE_DIR BUILD_DIR APP_ID VERSION
set -euo pipefail
src=$1 build=$2 id=$3 version=$4
sizes=(16 32 48 64 128 256)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
need() {
    command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (./build.sh installs it from $2)" >&2; exit 1; }
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base
need lintian lintian
need dpkg-shlibdeps dpkg-dev
need cpack cmake

tmp=$(mktemp -d)
manifest=$build/install_manifest.txt
# The install below writes the build's manifest: the player's own (from setup.sh) is put back.
[ -e "$manifest" ] && cp -p "$manifest" "$tmp/manifest.kept"
cleanup() {
    if [ -e "$tmp/manifest.kept" ]; then cp -p "$tmp/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# PNG width and height from the header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }

# ---- an install into DESTDIR, the way a package is staged ----
prefix=/usr
root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$manifest" "$tmp/manifest.test"
p=$root$prefix
expected=(
    "bin/quillfen"
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/man/man6/quillfen.6"
    "share/doc/quillfen/copyright"
    "share/doc/quillfen/changelog.gz"
)
for n in "${sizes[@]}"; do expected+=("share/icons/hicolor/${n}x${n}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$p" && find . -type f -o -type l | sed 's|^\./||' | sort) \
    || fail "the install holds other files than the expected ones (left: expected, right: installed)"
[ -x "$p/bin/quillfen" ] || fail "bin/quillfen is not executable"
outside=$(find "$root" -mindepth 1 -path "$p" -prune -o -print | while read -r f; do
    case "$p" in "$f"/*) ;; *) echo "$f" ;; esac
done)
[ -z "$outside" ] || fail "the install wrote outside its prefix: $outside"
for n in "${sizes[@]}"; do
    icon=$p/share/icons/hicolor/${n}x${n}/apps/$id.png
    [ -f "$icon" ] || continue
    [ "$(png_size "$icon")" = "${n}x${n}" ] || fail "the ${n}x${n} icon is $(png_size "$icon")"
    cmp -s "$icon" "$build/assets/icons/${n}x${n}.png" || fail "the ${n}x${n} icon is not the generator's"
done
grep -qx "$prefix/bin/quillfen" "$tmp/manifest.test" || fail "the manifest does not list the program"

# ---- the desktop entry ----
entry=$p/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = quillfen ] || fail "Exec is '$(key Exec)', not the installed program"
[ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)', not the installed icon $id"
# SDL names the window's class after the program's file name (checked on the real window:
# xprop WM_CLASS gives "quillfen", "quillfen").
[ "$(key StartupWMClass)" = quillfen ] || fail "StartupWMClass is '$(key StartupWMClass)'"

# ---- the AppStream metadata ----
meta=$p/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net --strict "$meta" || fail "appstreamcli finds fault with the metadata"
grep -q "<id>$id</id>" "$meta" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "the metadata does not launch $id.desktop"
grep -q "<binary>quillfen</binary>" "$meta" || fail "the metadata does not provide the program"
grep -q "<release version=\"$version\"" "$meta" || fail "the metadata has no release entry for version $version"
# The whole tree as a software centre sees it: the metadata with the desktop entry it launches.
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli finds fault with the installed tree"

# ---- the manual page ----
page=$tmp/quillfen.6
cp "$p/share/man/man6/quillfen.6" "$page"
cmp -s "$page" "$src/data/quillfen.6" || fail "the installed manual page is not data/quillfen.6"
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -Tutf8 -z "$page" 2>&1) || fail "groff fails on the manual page"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
grep -q '^\.TH QUILLFEN 6 ' "$page" || fail "the manual page is not in section 6"
if command -v lexgrog >/dev/null; then
    lexgrog "$page" | grep -q 'quillfen - ' || fail "man's index cannot read the page's NAME line"
fi
rendered=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION KEYS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -qx "$section" <<<"$rendered" || fail "the manual page has no $section section"
done
for word in HOME SDL_VIDEODRIVER QuillfenSettings.dat QuillfenSettings.dat.damaged 255; do
    grep -q -- "$word" <<<"$rendered" || fail "the manual page does not mention $word"
done

# ---- removing the install ----
DESTDIR=$root cmake -DMANIFEST="$tmp/manifest.test" -DBINDIR=bin -P "$src/tools/uninstall.cmake" >/dev/null
left=$(cd "$p" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$left" = "bin share share/man " ] || fail "the uninstall left more than the prefix's own folders: $left"

# ---- the Debian package ----
arch=$(dpkg --print-architecture)
(cd "$tmp" && cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack fails"
deb=$tmp/pkg/quillfen_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    fail "cpack did not make quillfen_${version}_${arch}.deb: $(ls "$tmp/pkg")"
else
    [ "$(dpkg-deb -f "$deb" Package)" = quillfen ] || fail "the package is not named quillfen"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libsdl2-2.0-0 libpng16-16 libvorbisfile3 libc6; do
        grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib (Depends: $depends)"
    done
    debfiles=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -v '/$' | sed 's|^\./usr/||' | sort)
    # The package holds the same files, the program in games/ and the manual page compressed.
    want=$(printf '%s\n' "${expected[@]}" | sed -e 's|^bin/|games/|' -e 's|\.6$|.6.gz|' | sort)
    diff <(echo "$want") <(echo "$debfiles") || fail "the package holds other files than the install (left: expected)"
    report=$(lintian --fail-on none "$deb" 2>&1 | grep -v 'running with root privileges' || true)
    if grep -E '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package: the install, the desktop entry, the metadata, the manual page, the uninstall and the package are sound"
