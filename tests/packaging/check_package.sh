#!/usr/bin/env bash
# Builds the Debian package of a built tree with CPack and checks it: control fields and
# dependencies, the exact set of installed files, a stripped binary, and the desktop entry,
# AppStream metainfo and shared-mime-info definition through their own validators.
# Everything is written to a temporary folder; the build folder is left as it was.
# Usage: check_package.sh <build-dir> <version> [cpack]
set -euo pipefail

build="$(cd "${1:?usage: check_package.sh <build-dir> <version> [cpack]}" && pwd)"
version="${2:?usage: check_package.sh <build-dir> <version> [cpack]}"
cpack="${3:-cpack}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

tmp="$(mktemp -d)"
# CPack runs the install script, which always writes install_manifest.txt into the build folder:
# keep whatever was there before.
manifest="$build/install_manifest.txt"
had_manifest=0
if [ -e "$manifest" ]; then
    had_manifest=1
    cp -p "$manifest" "$tmp/install_manifest.keep"
fi
cleanup() {
    if [ "$had_manifest" = 1 ]; then
        cp -p "$tmp/install_manifest.keep" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack could not build the package"
fi
if grep -qi 'warning' "$tmp/cpack.log"; then
    cat "$tmp/cpack.log" >&2
    fail "cpack warned (a missing dpkg-shlibdeps or file drops the library dependencies)"
fi
deb="$tmp/out/kovanta_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$tmp/out")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kovanta ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ -n "$(field Section)" ] || fail "no Section"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "no long description"
depends="$(field Depends)"
echo "Depends: $depends"
# Versioned: the Qt entries come from the libraries' symbols files through dpkg-shlibdeps;
# libxlsxwriter, opened only when a workbook is exported, is named by the package itself.
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libxlsxwriter4; do
    [[ ", $depends," == *", $lib (>= "* ]] || fail "Depends lacks a versioned $lib"
done
for pkg in libc6 libstdc++6 qt6-qpa-plugins fonts-ipafont-gothic fonts-ipafont-mincho \
    qt6-translations-l10n; do
    [[ ", $depends," == *", $pkg,"* || ", $depends," == *", $pkg ("* ]] ||
        fail "Depends lacks $pkg"
done

# Exactly these files, everything under /usr.
dpkg-deb -c "$deb" >"$tmp/contents"
outside="$(awk '{print $6}' "$tmp/contents" | grep -v -E '^\./(usr/.*)?$' || true)"
[ -z "$outside" ] || fail "installs outside /usr: $outside"
metainfo="$(awk '{print $6}' "$tmp/contents" | grep -E '^\./usr/share/metainfo/[^/]+\.metainfo\.xml$' || true)"
[ "$(printf '%s\n' "$metainfo" | grep -c .)" = 1 ] || fail "expected one metainfo file: $metainfo"
app_id="$(basename "$metainfo" .metainfo.xml)"
expected="./usr/bin/kovanta
./usr/share/applications/kovanta.desktop
./usr/share/icons/hicolor/scalable/apps/kovanta.svg
./usr/share/metainfo/$app_id.metainfo.xml
./usr/share/mime/packages/kovanta.xml"
actual="$(awk '$1 !~ /^d/ {print $6}' "$tmp/contents" | sort)"
if [ "$actual" != "$(sort <<<"$expected")" ]; then
    diff <(sort <<<"$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from the expected set (< expected, > packaged)"
fi
grep -q -E '^-rwxr-xr-x root/root .* \./usr/bin/kovanta$' "$tmp/contents" ||
    fail "usr/bin/kovanta is not an executable owned by root"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
description="$(file -b "$root/usr/bin/kovanta")"
[[ "$description" == ELF*executable* || "$description" == ELF*shared\ object* ]] ||
    fail "usr/bin/kovanta: $description"
[[ "$description" == *", stripped"* ]] || fail "usr/bin/kovanta is not stripped: $description"

# Desktop entry: valid, starts the installed binary with the one file it is given, names the
# installed icon.
desktop="$share/applications/kovanta.desktop"
if ! desktop-file-validate "$desktop" >"$tmp/desktop.log" 2>&1 || [ -s "$tmp/desktop.log" ]; then
    cat "$tmp/desktop.log" >&2
    fail "desktop-file-validate objects to kovanta.desktop"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = "kovanta %f" ] || fail "Exec is '$(entry Exec)', not 'kovanta %f'"
[ "$(entry Icon)" = kovanta ] || fail "Icon is '$(entry Icon)'"
[ "$(entry Name)" = Kovanta ] || fail "Name is '$(entry Name)'"
[ -n "$(entry 'Comment\[ja\]')" ] || fail "no Japanese comment"
grep -q '<svg' "$share/icons/hicolor/scalable/apps/kovanta.svg" || fail "the icon is not SVG"

# AppStream: valid on its own and against the tree (the launchable must be the desktop entry),
# with the release of this version.
appstreamcli validate --no-net --strict "$share/metainfo/$app_id.metainfo.xml" ||
    fail "appstreamcli rejects $app_id.metainfo.xml"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli rejects the tree"
grep -q "<id>$app_id</id>" "$share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo id is not $app_id"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" \
    "$share/metainfo/$app_id.metainfo.xml" || fail "the metainfo lacks the release $version"

# shared-mime-info: compiles, and both the *.ldb pattern and a content match lead to the type.
mkdir -p "$tmp/mime/packages"
cp "$share/mime/packages/kovanta.xml" "$tmp/mime/packages/"
update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || true
if grep -q -i -E 'error|fail|invalid' "$tmp/mime.log"; then
    cat "$tmp/mime.log" >&2
    fail "update-mime-database rejects kovanta.xml"
fi
type="$(sed -n 's/^[0-9]*:\([^:]*\):\*\.ldb$/\1/p' "$tmp/mime/globs2")"
[ -n "$type" ] || fail "no type for *.ldb in the compiled database"
[ -f "$tmp/mime/$type.xml" ] || fail "$type was not compiled"
grep -q -F "[50:$type]" "$tmp/mime/magic" || fail "$type has no content match"

# The file manager's association: the desktop entry declares the package's own type, and the
# desktop database built from it hands that type to kovanta.desktop.
[[ ";$(entry MimeType)" == *";$type;"* ]] ||
    fail "the desktop entry's MimeType '$(entry MimeType)' lacks $type"
mkdir -p "$tmp/applications"
cp "$desktop" "$tmp/applications/"
update-desktop-database "$tmp/applications" >"$tmp/desktopdb.log" 2>&1 ||
    { cat "$tmp/desktopdb.log" >&2; fail "update-desktop-database failed"; }
grep -q -x -F "$type=kovanta.desktop;" "$tmp/applications/mimeinfo.cache" ||
    fail "the desktop database does not open $type with kovanta.desktop"

echo "OK: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB), $app_id, $type"
