# make run: set up, build and start the title screen.  make test: set up, build, run every test.
# `make` alone (or `make help`) lists the targets: each one's "## " line above it.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: help setup setup-test setup-package setup-web dev release run test plain-builds bench fuzz \
	fuzz-build install package web web-build-tools web-test-tools web-figures web-audit docs clean
.DEFAULT_GOAL := help

## List these targets.
help:
	@echo "make TARGET, where TARGET is one of:"
	@awk '/^## / { text = substr($$0, 4); next } \
	  /^[a-z][a-z-]*:/ && text != "" { sub(/:.*/, ""); printf "  %-15s %s\n", $$0, text } \
	  { text = "" }' $(firstword $(MAKEFILE_LIST))
	@echo "Variables: ARGS (options for make run), JOBS, FUZZ_SECONDS, PREFIX, DESTDIR."

# What building and running need; the tests' tools come on top only for the targets that use them.
## Install the Debian packages that building and running need.
setup:
	@bash scripts/setup.sh run

## ... and those the tests need.
setup-test:
	@bash scripts/setup.sh run test

## ... and those making the Debian package needs.
setup-package:
	@bash scripts/setup.sh run package

## Install what the web build needs (Emscripten).
setup-web:
	@bash scripts/setup.sh web

## Build with sanitizers into build/dev/bin (what the tests use).
dev: setup-test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

## Build the optimised, hardened programs into build/release/bin.
release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

## Build and start the window program (options in ARGS).
run: release
	./build/release/bin/karvellon $(ARGS)

## Build everything (the release programs too) and run every test and a 60 s fuzz run.
test: dev release fuzz-build web web-test-tools
	KARVELLON_PACKAGE_BUILD=$(CURDIR)/build/release ctest --preset dev
	bash scripts/fuzz.sh build/fuzz/bin 60

# A user's own build prints no warning: these builds make every warning an error.
## Build as a plain Release build does, with GCC and Clang, and run its tests.
plain-builds: setup-test
	@for cxx in g++ clang++; do \
	  cmake -S . -B build/plain-$$cxx -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_COMPILER=$$cxx -DKARVELLON_WERROR=ON >/dev/null && \
	  cmake --build build/plain-$$cxx -j $(JOBS) && \
	  ctest --test-dir build/plain-$$cxx -j $(JOBS) --output-on-failure -LE web \
	    -E 'e2e[.](package|install)_test' || exit 1; \
	done

## Build and run the benchmarks (bench/ratios.py for ratios).
bench: setup-test release
	./build/release/bin/karvellon-bench

## Build the fuzz targets into build/fuzz/bin.
fuzz-build: setup-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

## Fuzz for FUZZ_SECONDS seconds in all.
fuzz: fuzz-build
	bash scripts/fuzz.sh build/fuzz/bin $(FUZZ_SECONDS)

# The programs, their manual pages, the desktop entry, the icons and the documents under
# $(DESTDIR)$(PREFIX).
## Install under $(DESTDIR)$(PREFIX) (default /usr/local).
install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip

# The pictures of docs/, drawn again by the release build's karvellon-draw, and the web pages'
# preview picture and app icons, by karvellon-capture and karvellon-icon.
## Draw the pictures of docs/ and the web pages' pictures again.
docs: release
	bash docs/pictures.sh build/release/bin docs/pictures
	bash scripts/web-pictures.sh build/release/bin src/platform/web/page

# A Debian package in build/release/.
## Make a Debian package in build/release/.
package: setup-package release
	cd build/release && cpack -G DEB

# The show as a web page in build/web (Emscripten; its tools want Debian's Node modules).
## Build the web pages into build/web.
web: setup-web web-build-tools
	@for p in giflib libspng zlib; do bash scripts/debian_source.sh $$p build/sources; done
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-cmake -G Ninja \
	  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web-cmake -j $(JOBS)

# Figures of the web page: its size, its time to the first picture, its processor time.
## Measure the web page: size, first picture, processor time.
web-figures: web web-test-tools
	node tests/web/measure.mjs

# Lighthouse on both pages (served gzipped from 127.0.0.1), mobile and desktop presets: the
# four scores and the layout shift of each.
## Audit both web pages with Lighthouse.
web-audit: web web-test-tools
	node tests/web/audit.mjs

# The pages' bundler and linter, exactly as the lockfile has them.
## Install the web pages' bundler and linter from npm.
web-build-tools: setup-web
	@cd tools/web && npm ci --no-audit --no-fund --loglevel=error

# The browser tests' driver, exactly as the lockfile has it.
## Install the browser tests' driver from npm.
web-test-tools: setup-test
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error

## Remove every build.
clean:
	rm -rf build
