# make run: set up, build and start the title screen.  make test: set up, build, run every test.
FUZZ_SECONDS ?= 300
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: setup setup-test setup-package setup-web dev release run test bench fuzz fuzz-build \
	install package web web-test-tools web-figures docs clean

# What building and running need; the tests' tools come on top only for the targets that use them.
setup:
	@bash scripts/setup.sh run

setup-test:
	@bash scripts/setup.sh run test

setup-package:
	@bash scripts/setup.sh run package

setup-web:
	@bash scripts/setup.sh web

dev: setup-test
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

release: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: release
	./build/release/bin/karvellon $(ARGS)

test: dev fuzz-build web web-test-tools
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

# The pictures of docs/, drawn again by the release build's karvellon-draw.
docs: release
	bash docs/pictures.sh build/release/bin docs/pictures

# A Debian package in build/release/.
package: setup-package release
	cd build/release && cpack -G DEB

# The show as a web page in build/web (Emscripten; its tools want Debian's Node modules).
web: setup-web
	@for p in giflib libspng zlib; do bash scripts/debian_source.sh $$p build/sources; done
	@NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-cmake -G Ninja \
	  -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
	@NODE_PATH=/usr/share/nodejs cmake --build build/web-cmake -j $(JOBS)

# Figures of the web page: its size, its time to the first picture, its processor time.
web-figures: web web-test-tools
	node tests/web/measure.mjs

# The browser tests' driver, exactly as the lockfile has it.
web-test-tools: setup-test
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error

clean:
	rm -rf build
