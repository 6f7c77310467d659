# Shared by the Windows build scripts: where the cache is, how sources are fetched, how builds run.
# shellcheck shell=bash
cache="${SORNELA_WINDOWS_CACHE:-/var/cache/sornela-windows}"
target=x86_64-w64-mingw32
toolchain_file="$source_dir/cmake/windows/mingw-w64.cmake"
deps_prefix="$cache/deps"
mkdir -p "$cache"

# Qt for Windows: its folder in the cache is named after the version, the options and our patch.
qt_version=6.4.2
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF
    # Debian's source has no src/3rdparty/wintab.
    -DFEATURE_tabletevent=OFF
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_pkg_config=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_testlib=ON
)
patch_file="$source_dir/tools/windows/qt-directwrite-needs-direct2d.patch"
options_hash="$( (printf '%s\n' "${qt_options[@]}"; cat "$patch_file") | sha256sum | cut -c1-12)"
qt_dir="$cache/qt-$qt_version-$options_hash"
qt_prefix="$qt_dir/install"

# Every build here runs at the lowest priority: the machine is shared.
low() {
    nice -n 19 ionice -c3 "$@"
}

# Fetches a Debian source package into the cache's source folder through a private apt configuration
# that knows Debian's deb-src entries, leaving the system's own sources as they are.
fetch_source() {
    local package="$1" into="$2"
    [ -d "$into" ] && return 0
    local apt_dir="$cache/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$cache/src"
    cat >"$apt_dir/sources.list" <<'SOURCES'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
SOURCES
    local apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
                       -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
                       -o "APT::Sandbox::User=root")
    compgen -G "$apt_dir/lists/*_Sources*" >/dev/null || apt-get "${apt_options[@]}" update
    local work
    work="$(mktemp -d "$cache/src/fetch.XXXXXX")"
    (cd "$work" && apt-get "${apt_options[@]}" source "$package")
    local unpacked
    unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    mv "$unpacked" "$into"
    rm -rf "$work"
}

