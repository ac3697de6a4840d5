#!/usr/bin/env bash
# Checks what an installed TEZRA gives its users, from the default preset's
# build (scripts/test.sh makes it): `cmake --install` into a prefix with a
# space in it, run with the build tree out of the way; the example frame
# built against that prefix alone, with the CMake package and with tezra.pc;
# then the Debian package, installed with apt-get, run from /usr/bin under a
# temporary HOME, and removed again. Needs root for the package.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/default
work=$(mktemp -d)
hidden=$build.hidden
restore() {
  [[ -d $hidden ]] && mv "$hidden" "$build"
  rm -rf "$work"
}
trap restore EXIT
export QT_QPA_PLATFORM=offscreen

# Runs an installed host offscreen until it has saved a picture of the menu.
screenshot() {
  local host=$1 home
  home=$(mktemp -d "$work/home.XXXX")
  HOME=$home XDG_CONFIG_HOME='' XDG_DATA_HOME='' timeout 60 "$host" --screenshot "$home/menu.png" \
    --journal "$home/journal.jsonl" >/dev/null
  [[ -s $home/menu.png ]] || { echo "package-check: $host saved no picture" >&2; return 1; }
  head -n1 "$home/journal.jsonl" | grep -q "\"version\":\"$version\"" ||
    { echo "package-check: the journal's first line does not name $version" >&2; return 1; }
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
prefix="$work/an install/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
mv "$build" "$hidden"
[[ $("$prefix/bin/tezra-host" --version) == "tezra-host $version" ]]
[[ $("$prefix/bin/koblib-admin" --version) == "koblib-admin $version" ]]
for file in "$prefix"/lib/tezra/*.so "$prefix"/bin/*; do
  [[ $(readelf -n "$file") == *"\"version\":\"$version\""* ]] ||
    { echo "package-check: $file does not name $version" >&2; exit 1; }
done
screenshot "$prefix/bin/tezra-host"

cmake -S examples/menu-frame -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/menu-frame"
export PKG_CONFIG_PATH="$prefix/share/pkgconfig"
[[ $(pkg-config --modversion tezra) == "$version" ]]
# pkg-config writes a blank in a path as "\ ", which read takes back.
# shellcheck disable=SC2162
read -a flags <<<"$(pkg-config --cflags --libs tezra)"
module=$(pkg-config --variable=module tezra)
images=$(pkg-config --variable=images tezra)
module=${module//\\ / } images=${images//\\ / }
g++ -std=c++20 -fPIC examples/menu-frame/main.cpp -o "$work/menu-frame-pc" "${flags[@]}" -ldl \
  -DTEZRA_MODULE="\"$module\"" -DTEZRA_IMAGES="\"$images\""
"$work/menu-frame-pc"
mv "$hidden" "$build"

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$work/deb/tezra_${version}_amd64.deb
dpkg-deb --field "$deb" Depends
apt-get install -y -qq "$deb" >/dev/null
[[ $(HOME=$work /usr/bin/koblib-admin --version) == "koblib-admin $version" ]]
screenshot /usr/bin/tezra-host
[[ -s /usr/share/man/man1/tezra-host.1 && -s /usr/share/man/man1/koblib-admin.1 ]]
apt-get remove -y -qq tezra >/dev/null
[[ ! -e /usr/lib/tezra ]]
echo "package-check: the install, the example and the Debian package work"
