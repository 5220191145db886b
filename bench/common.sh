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
