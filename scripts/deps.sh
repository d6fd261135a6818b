# Sourced by the build scripts: makes sure the Debian packages they need are
# installed, installing them with apt-get when running as root.
zj_need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        echo "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || {
            echo "could not install: ${missing[*]}" >&2
            return 1
        }
    else
        echo "missing Debian packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
}

ZJ_BUILD_PACKAGES=(cmake ninja-build g++ libncurses-dev libgtest-dev)
ZJ_TEST_PACKAGES=(tmux binutils)
# clang with its libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# runtimes (libclang-rt-14-dev, only recommended by clang), for the fuzz targets.
ZJ_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
