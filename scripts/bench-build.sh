# Sourced by the benchmark scripts, from the top of the tree: installs what is
# missing and builds one benchmark target with the library (Release, in
# $BUILD_DIR or build-bench), leaving the build folder in $build.
bench_build() {
    bash scripts/install-deps.sh test
    build=${BUILD_DIR:-build-bench}
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    cmake --build "$build" -j"$(nproc)" --target "$1"
}
