#!/usr/bin/env bash
# Unpacks the Debian source package PACKAGE (patches applied) in DIR/PACKAGE, for a library the
# browser build compiles itself since Debian ships it for this machine only:
#   scripts/debian_source.sh PACKAGE DIR
# The package comes from this release's Debian archive through apt, which checks its files
# against the archive's signed index as for any package (so dpkg-source need not check again,
# which would want the keyring of every maintainer); the index is kept in DIR/.apt, apart from
# the system's.
# Does nothing when DIR/PACKAGE already holds it.
set -euo pipefail
[[ $# -eq 2 ]] || { echo "usage: debian_source.sh PACKAGE DIR" >&2; exit 2; }
package=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
[[ -f $dir/$package/.unpacked ]] && exit 0

. /etc/os-release
apt_dir=$dir/.apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/download"
cat > "$apt_dir/sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt=(apt-get -qq -o "Dir::Etc::SourceList=$apt_dir/sources.sources" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root)
echo "debian_source: fetching the source of $package"
"${apt[@]}" update
(cd "$apt_dir/download" && rm -f ./* && "${apt[@]}" source --download-only "$package" >/dev/null)
rm -rf "$dir/$package.new" "$dir/$package"
dpkg-source --no-check -x "$apt_dir/download/"*.dsc "$dir/$package.new" >/dev/null
touch "$dir/$package.new/.unpacked"
mv "$dir/$package.new" "$dir/$package"
