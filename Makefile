# Thin wrapper over CMake. `make demo` builds and starts the editor on a demo
# game folder; `make test` builds with the sanitizers and runs every test;
# `make install` installs under PREFIX, `make package` builds a Debian package.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all demo test deps install package clean

all: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/deps.sh

demo: all
	@tools/demo.sh $(BUILD)

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRELKIT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: all
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
