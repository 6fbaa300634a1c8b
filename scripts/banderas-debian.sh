# shellcheck shell=bash
# Sourced: sets banderas_debian to the cmake options that give Debian's compiler and linker
# flags, with every hardening feature (fortified functions, stack protector, read-only
# relocations bound at start, PIE). The package and the test build use the same, so a warning
# those flags reveal (say, an unchecked result of a fortified call) fails the tests first. The
# sources are C++ only, so CFLAGS has nothing to apply to.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
banderas_debian=(
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
)
