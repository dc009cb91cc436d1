#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree in a scratch
# folder, checks it with lintian (an error fails) and unpacks it into a
# scratch root to check that the program and its desktop files are in it.
# The .deb is left in $OSTREL_PACKAGE_OUT when that names a folder.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"

# The build's own needs, then what makes and checks a package.
"$src/scripts/install-deps.sh" debhelper lintian dpkg-dev fakeroot build-essential

version="$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ostrel-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
tree="$work/ostrel-$version"
mkdir "$tree"
# The tree as it stands, without builds or git's own files.
tar -C "$src" --exclude='./build*' --exclude='./.git' --exclude='./shot*.png' -cf - . |
  tar -C "$tree" -xf -

echo "package: building ostrel $version in $work"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=4 nocheck" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
  tail -50 "$work/build.log"
  echo "package: dpkg-buildpackage failed" >&2
  exit 1
}
deb="$(ls "$work"/ostrel_"$version"_*.deb)"

echo "package: lintian"
lintian --fail-on error "$work"/*.changes

# Every file a user of the desktop needs, in the package itself.
root="$work/root"
dpkg -x "$deb" "$root"
missing=0
for file in \
  usr/bin/ostrel \
  usr/share/man/man1/ostrel.1.gz \
  usr/share/applications/ostrel.desktop \
  usr/share/mime/packages/ostrel.xml \
  usr/share/metainfo/org.ostrel.Ostrel.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/ostrel.png \
  usr/share/icons/hicolor/256x256/apps/ostrel.png \
  usr/share/icons/hicolor/scalable/apps/ostrel.svg \
  usr/share/kio/servicemenus/ostrel-extract.desktop \
  usr/share/nemo/actions/ostrel-compress.nemo_action \
  usr/share/doc/ostrel/copyright; do
  if [ ! -e "$root/$file" ]; then
    echo "package: $file is missing from $(basename "$deb")" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ]
got="$("$root/usr/bin/ostrel" --version)"
[ "$got" = "ostrel $version" ] || {
  echo "package: the packaged ostrel says '$got'" >&2
  exit 1
}
zcat "$root/usr/share/man/man1/ostrel.1.gz" | groff -man -Tutf8 -ww -z

if [ -n "${OSTREL_PACKAGE_OUT:-}" ]; then
  cp "$deb" "$OSTREL_PACKAGE_OUT/"
fi
echo "package: $(basename "$deb") built, clean under lintian, and holds its files"
