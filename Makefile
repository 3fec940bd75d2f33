# make run: set up, build and start the title screen.  make test: set up, build, run every test.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: setup setup-test setup-package dev release run test bench fuzz fuzz-build install package \
	clean

# What building and running need; the tests' tools come on top only for the targets that use them.
setup:
	@bash scripts/setup.sh run

setup-test:
	@bash scripts/setup.sh run test

setup-package:
	@bash scripts/setup.sh run package

dev: setup-test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: release
	./build/release/bin/karvellon $(ARGS)

test: dev fuzz-build
	ctest --preset dev
	bash scripts/fuzz.sh build/fuzz/bin 60

bench: setup-test release
	./build/release/bin/karvellon-bench

fuzz-build: setup-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

# The programs, their manual pages, the desktop entry, the icons and the documents under
# $(DESTDIR)$(PREFIX).
install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

# A Debian package in build/release/.
package: setup-package release
	cd build/release && cpack -G DEB

clean:
	rm -rf build
