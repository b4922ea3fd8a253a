# Thin wrapper over CMake. `make demo` builds and starts the editor on a demo
# game folder; `make test` builds with the sanitizers and runs every test;
# `make install` installs under PREFIX, `make package` builds a Debian package.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

INSTALL_BUILD ?= build-install

.PHONY: all demo test deps install-build install package clean

all: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, without tests and benchmarks: installing as root must
# not install the test tool chain (deps) nor need it.
install-build:
	cmake -S . -B $(INSTALL_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DRELKIT_TESTS=OFF -DRELKIT_BENCH=OFF
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target relkit

deps:
	@tools/deps.sh

demo: all
	@tools/demo.sh $(BUILD)

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRELKIT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

install: install-build
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX) --strip

package: install-build
	cd $(INSTALL_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(INSTALL_BUILD)
