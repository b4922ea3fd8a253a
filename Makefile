# Thin wrapper over CMake. `make demo` builds the program alone and starts it
# on a demo game folder; `make test` builds everything with the sanitizers and
# runs every test; `make` builds everything (benchmarks included) in release;
# `make bench` builds the program and its benchmarks alone in release and runs
# every benchmark, printing each one's table;
# `make install` installs under PREFIX, `make package` builds a Debian package.
BUILD ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

INSTALL_BUILD ?= build-install

.PHONY: all demo test bench install-build install package clean

all:
	@tools/deps.sh test
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELKIT_TESTS=ON -DRELKIT_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The program and the demo generator only: a compiler, CMake, Ninja,
# pkg-config and ncurses are all it needs.
demo:
	@tools/deps.sh demo
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELKIT_TESTS=OFF -DRELKIT_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target relkit makedemo
	@tools/demo.sh $(BUILD)

test:
	@tools/deps.sh test
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRELKIT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The program and its benchmarks in release, without the tests (so it needs
# only what the benchmarks need), then every benchmark one after the other
# (the build's run_benchmarks target, so only those of this tree run).
bench:
	@tools/deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRELKIT_TESTS=OFF -DRELKIT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target run_benchmarks

# The program alone, without tests and benchmarks: installing needs what the
# demo needs and installs no packages. The binary holds no path of this
# folder, so the package has the same bytes wherever it is built.
install-build:
	@tools/deps.sh demo
	cmake -S . -B $(INSTALL_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRELKIT_TESTS=OFF -DRELKIT_BENCH=OFF -DRELKIT_REPRODUCIBLE=ON
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target relkit relkit_docs

install: install-build
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX) --strip

# What the package needs beyond the program (dpkg-shlibdeps for its Depends)
# is asked for before anything is built.
package:
	@tools/deps.sh package
	$(MAKE) install-build
	cd $(INSTALL_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(INSTALL_BUILD)
