# Sourced by the benchmark scripts (which set $here to the bench folder first): the clean clone
# each one builds from, and medians.

# clean_clone <folder>: makes <folder>/src a clean clone of this repository's HEAD, so that a
# benchmark measures what is committed and builds it in Release, apart from the working tree.
clean_clone() {
    repo=$(cd "$here/.." && git rev-parse --show-toplevel)
    mkdir -p "$1"
    if [ -d "$1/src/.git" ]; then
        git -C "$1/src" fetch --quiet "$repo" HEAD
        git -C "$1/src" reset --quiet --hard FETCH_HEAD
    else
        rm -rf "$1/src"
        git clone --quiet "$repo" "$1/src"
    fi
}

# median: the median of the numbers on standard input, one a line (the mean of the middle two
# for an even count).
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# build_driver <project name> <CMake lines> <target...>: builds the named targets in Release in
# $cache/build, from a project of its own around the clean clone in $cache/src, so a driver
# links a library with everything it needs; the lines add the driver's executables.
build_driver() {
    name=$1 lines=$2
    shift 2
    mkdir -p "$cache/project"
    cat >"$cache/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project($name LANGUAGES C CXX)
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
set(CMAKE_CXX_STANDARD 20)
add_subdirectory("$cache/src" tolvane)
$lines
CMAKE
    cmake -S "$cache/project" -B "$cache/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOLVANE_SANITIZE=OFF >/dev/null
    cmake --build "$cache/build" --target "$@" -j3 >/dev/null
}
